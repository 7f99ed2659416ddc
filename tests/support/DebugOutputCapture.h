#pragma once

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace qktest
{
/** Collects what JUCE's debug output (std::cerr) prints while it lives: its assertions write there in a debug
    build. Any thread may write while a test reads: it keeps no buffer of the stream's own, so every character
    reaches it under its lock. Make it before the threads that write start and let it go after they end: the
    stream is switched to it and back without a lock. */
class DebugOutputCapture : private std::streambuf
{
public:
    DebugOutputCapture()
        : previous (std::cerr.rdbuf (this)) {}
    ~DebugOutputCapture() override { std::cerr.rdbuf (previous); }

    bool sawAssertion() const { return output().find ("JUCE Assertion failure") != std::string::npos; }

    std::string output() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return captured;
    }

private:
    int_type overflow (int_type c) override
    {
        if (!traits_type::eq_int_type (c, traits_type::eof()))
        {
            const std::lock_guard<std::mutex> lock (mutex);
            captured += traits_type::to_char_type (c);
        }

        return traits_type::not_eof (c);
    }

    std::streamsize xsputn (const char* text, std::streamsize count) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        captured.append (text, (size_t) count);
        return count;
    }

    std::streambuf* const previous;
    mutable std::mutex mutex;
    std::string captured;
};
} // namespace qktest
