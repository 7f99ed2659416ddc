#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace qktest
{
/** Collects what JUCE's debug output prints while it lives: its assertions write there in a debug build. */
struct DebugOutputCapture
{
    DebugOutputCapture()
        : previous (std::cerr.rdbuf (text.rdbuf())) {}
    ~DebugOutputCapture() { std::cerr.rdbuf (previous); }

    bool sawAssertion() const { return text.str().find ("JUCE Assertion failure") != std::string::npos; }
    std::string output() const { return text.str(); }

    std::ostringstream text;
    std::streambuf* previous;
};
} // namespace qktest
