#pragma once

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace qkhost
{
/** Loads the built bundle the way a DAW does and plays the host's part: processes blocks so that
    parameter changes reach the plug-in, and records the values and gestures the plug-in reports. */
class PluginHost : private juce::AudioProcessorListener
{
public:
    PluginHost()
    {
        formatManager.addDefaultFormats();

        juce::OwnedArray<juce::PluginDescription> found;
        juce::VST3PluginFormat format;
        format.findAllTypesForFile (found, QK_VST3_BUNDLE);

        if (found.isEmpty())
            return;

        juce::String error;
        instance = formatManager.createPluginInstance (*found[0], sampleRate, blockSize, error);

        if (instance == nullptr)
            return;

        instance->addListener (this);
        instance->prepareToPlay (sampleRate, blockSize);
    }

    ~PluginHost() override
    {
        if (instance != nullptr)
        {
            instance->removeListener (this);
            instance->releaseResources();
        }
    }

    juce::AudioPluginInstance* operator->() const { return instance.get(); }
    explicit operator bool() const { return instance != nullptr; }

    juce::AudioProcessorParameter& param (int index) const { return *instance->getParameters()[index]; }

    /** Processes blocks and runs the host's message loop for a while, so that host writes reach the
        plug-in and the plug-in's reports come back. */
    void run (int milliseconds = 150)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    /** Processes blocks and runs the host's message loop until the condition holds, for at most timeoutMs
        (many times what the plug-in needs on a quiet machine); when it gives up, the result names what was
        awaited. */
    ::testing::AssertionResult runUntil (const std::function<bool()>& condition, const std::string& awaited, int timeoutMs = 20000)
    {
        const auto start = juce::Time::getMillisecondCounter();

        while (!condition())
        {
            if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
            {
                if (condition())
                    break;

                return ::testing::AssertionFailure() << "gave up after " << (juce::Time::getMillisecondCounter() - start)
                                                     << " ms waiting for " << awaited;
            }

            run (5);
        }

        return ::testing::AssertionSuccess();
    }

    /** A host automation write: the value goes to the plug-in with the next blocks. */
    void automate (int index, float normalised)
    {
        param (index).setValue (normalised);
        run();
    }

    int gestureBegins (int index)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return begins[index];
    }

    int gestureEnds (int index)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return ends[index];
    }

    void clearGestures()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        begins.clear();
        ends.clear();
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

private:
    // Called on the plug-in's threads.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++begins[index];
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++ends[index];
    }

    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::mutex mutex;
    std::map<int, int> begins, ends;
};
} // namespace qkhost
