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
} // namespace
