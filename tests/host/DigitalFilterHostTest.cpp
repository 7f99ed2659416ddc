#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Host parameter indices of the first channel's digital high-pass.
constexpr int hpfFrequencyIndex = 21;
constexpr int hpfSlopeIndex = 23;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 800; // one period of 60 Hz

std::unique_ptr<juce::AudioPluginInstance> loadBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, QK_VST3_BUNDLE);

    if (types.isEmpty())
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

/** Feeds 60 Hz through the plug-in, a block at a time, until the condition on the output level of the first
    channel holds or about three seconds have passed; returns the last level. Host writes reach the plug-in's
    model on its message thread, so this keeps processing while they travel. */
float processUntil (juce::AudioPluginInstance& plugin, const std::function<bool (float)>& condition)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float level = 0.0f;

    for (int attempt = 0; attempt < 300; ++attempt)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 60.0 * i / sampleRate));

        plugin.processBlock (buffer, midi);
        level = buffer.getRMSLevel (0, 0, blockSize);

        if (attempt > 4 && condition (level))
            break;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return level;
}

// With the high-pass switched to 24 dB/oct (both slopes start off), automating its frequency from 20 Hz
// to 500 Hz takes 60 Hz from passing to well below -60 dB.
TEST (DigitalFilterHost, AutomatingTheHighPassFrequencyMovesTheResponse)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    plugin->prepareToPlay (sampleRate, blockSize);
    auto params = plugin->getParameters();
    ASSERT_GT (params.size(), hpfSlopeIndex);
    EXPECT_EQ (params[hpfSlopeIndex]->getValue(), 0.0f);

    const float input = 0.5f / std::sqrt (2.0f);
    params[hpfSlopeIndex]->setValueNotifyingHost (1.0f);
    params[hpfFrequencyIndex]->setValueNotifyingHost (0.0f);
    EXPECT_NEAR (processUntil (*plugin, [input] (float level)
                               { return level > input * 0.97f; }),
                 input,
                 input * 0.02f);

    params[hpfFrequencyIndex]->setValueNotifyingHost (1.0f);
    EXPECT_LT (processUntil (*plugin, [input] (float level)
                             { return level < input * 0.001f; }),
               input * 0.001f);

    params[hpfFrequencyIndex]->setValueNotifyingHost (0.0f);
    EXPECT_NEAR (processUntil (*plugin, [input] (float level)
                               { return level > input * 0.97f; }),
                 input,
                 input * 0.02f);

    plugin->releaseResources();
}

// An offline render runs far ahead of the plug-in's message thread, and nothing here runs a message loop:
// each step of the automated high-pass frequency reaches the filter at the block that carries it. In that
// block the cut-off already glides (20 ms) towards the new frequency, and from two blocks on the response
// has settled.
TEST (DigitalFilterHost, OfflineAutomationReachesTheFilterAtItsBlock)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    plugin->setNonRealtime (true);
    plugin->prepareToPlay (sampleRate, blockSize);
    auto params = plugin->getParameters();
    params[hpfSlopeIndex]->setValue (1.0f); // 24 dB/oct, with the first block

    constexpr int numBlocks = (int) (10.0 * sampleRate) / blockSize;
    constexpr int blocksPerStep = 15; // a quarter of a second
    const float input = 0.5f / std::sqrt (2.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    bool high = false;
    int late = 0;
    juce::String firstLate;

    for (int block = 0; block < numBlocks; ++block)
    {
        const int sinceStep = block % blocksPerStep;

        if (sinceStep == 0)
        {
            high = (block / blocksPerStep) % 2 == 1;
            params[hpfFrequencyIndex]->setValue (high ? 1.0f : 0.0f); // 500 Hz or 20 Hz
        }

        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 60.0 * (block * blockSize + i) / sampleRate));

        plugin->processBlock (buffer, midi);
        const auto level = buffer.getRMSLevel (0, 0, blockSize) / input;

        // Where the filter stays still for a block, 60 Hz passes at 1 (20 Hz) or at 0.0002 (500 Hz); while the
        // cut-off glides from one to the other, the level of the block lies well between.
        bool inTime = true;

        if (sinceStep == 0 && block > 0)
            inTime = high ? level < 0.8f : level > 0.05f;
        else if (sinceStep >= 2)
            inTime = high ? level < 0.01f : level > 0.95f;

        if (!inTime && late++ == 0)
            firstLate << "block " << block << (high ? " (500 Hz)" : " (20 Hz)") << ": level " << level;
    }

    EXPECT_EQ (late, 0) << "first: " << firstLate;
    plugin->releaseResources();
}
} // namespace
