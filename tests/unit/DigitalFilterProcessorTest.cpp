#include <gtest/gtest.h>

#include "plugin/Main.h"
#include "support/AllocationCounter.h"
#include "support/DspEqTestSupport.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <limits>
#include <thread>

using namespace ParamData;

namespace
{
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double rate, int& phase)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * phase / rate)));
}

/** Processes 128-sample blocks of a 1 kHz sine on a thread of its own, as a host's audio thread would,
    until running goes false; counts the blocks when asked and notes any sample that is not finite. After every
    32 blocks it waits a moment, as a device's callback waits for the next buffer, so that it never holds a
    processor for long while the test's other threads need it on a small or busy machine. */
std::thread startAudioThread (ZVEqPluginInstance& processor, std::atomic<bool>& running, std::atomic<bool>& finite, std::atomic<int>* blocks = nullptr)
{
    return std::thread ([&processor, &running, &finite, blocks]
                        {
                            juce::ScopedNoDenormals noDenormals;
                            juce::AudioBuffer<float> buffer (2, 128);
                            juce::MidiBuffer midi;
                            int phase = 0;

                            for (int block = 1; running.load(); ++block)
                            {
                                fillSine (buffer, 1000.0, 48000.0, phase);
                                processor.processBlock (buffer, midi);

                                if (blocks != nullptr)
                                    ++*blocks;

                                if (! qktest::allFinite (buffer))
                                    finite = false;

                                if (block % 32 == 0)
                                    std::this_thread::sleep_for (std::chrono::microseconds (50));
                            } });
}

/** The processor's own processBlock, with its filters driven through the parameter model. */
class DigitalFilterProcessor : public ::testing::Test
{
protected:
    void set (int id, float value) { params.setParamValue (nullptr, id, value); }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& params = *processor.paramsManager;
    juce::MidiBuffer midi;
};

TEST_F (DigitalFilterProcessor, TheParametersFilterTheAudio)
{
    processor.prepareToPlay (48000.0, 800);
    set (DSP_HPF_SLOPE_CH1, 24.0f);
    set (DSP_HPF_SLOPE_CH2, 24.0f);
    set (DSP_HPF_FREQUENCY_CH1, 500.0f);
    set (DSP_HPF_FREQUENCY_CH2, 20.0f);

    juce::AudioBuffer<float> buffer (2, 800); // one period of 60 Hz
    int phase = 0;

    for (int i = 0; i < 10; ++i)
    {
        fillSine (buffer, 60.0, 48000.0, phase);
        processor.processBlock (buffer, midi);
    }

    // 60 Hz is three octaves below 500 Hz at 24 dB/oct; at three times 20 Hz each of the two sections
    // passes 1 / (1 + 3^-4) of the power.
    const float rms = 0.5f / std::sqrt (2.0f);
    EXPECT_LT (buffer.getRMSLevel (0, 0, 800), rms * 0.001f);
    EXPECT_NEAR (buffer.getRMSLevel (1, 0, 800), rms / (1.0f + 1.0f / 81.0f), 0.0005f);
}

TEST_F (DigitalFilterProcessor, ProcessBlockAllocatesNothing)
{
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> stereo (2, 256), longBlock (2, 1024), mono (1, 256), quad (4, 256), withNaN (2, 256);
    int phase = 0;

    // Every kind of change the audio thread consumes: glides, slope changes, a mute, a longer block, and a
    // block that brings a NaN.
    std::vector<std::function<void()>> changes = {
        [&]
        { set (DSP_HPF_SLOPE_CH1, 24.0f); set (DSP_LPF_SLOPE_CH2, 12.0f); },
        [&]
        { set (DSP_HPF_FREQUENCY_CH1, 300.0f); set (DSP_LPF_FREQUENCY_CH2, 3000.0f); },
        [&]
        { set (CHANNEL_LINKED, 0.0f); params.setNonAutomatableParamValue (nullptr, FILTER_AUDITION_LEFT, AUDITION_HI_BOOST); },
        [&]
        { params.setNonAutomatableParamValue (nullptr, FILTER_AUDITION_LEFT, AUDITION_OFF); },
        [&]
        { set (DSP_HPF_SLOPE_CH2, 24.0f); set (DSP_HPF_SLOPE_CH1, 0.0f); },
    };

    for (auto& change : changes)
    {
        change();

        for (auto* buffer : { &stereo, &longBlock, &mono, &quad, &withNaN, &stereo })
        {
            fillSine (*buffer, 440.0, 48000.0, phase);

            if (buffer == &withNaN)
                withNaN.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());

            qktest::ScopedAllocationCounter counter;
            processor.processBlock (*buffer, midi);
            EXPECT_EQ (counter.getCount(), 0u);
        }
    }
}

// A block four times the prepared size, and re-preparations at lower rates with the low-pass left at 20 kHz
// and 24 dB/oct: the output stays finite.
TEST_F (DigitalFilterProcessor, LongBlocksAndLowerRatesStayFinite)
{
    set (DSP_LPF_FREQUENCY_CH1, 20000.0f);
    set (DSP_LPF_FREQUENCY_CH2, 20000.0f);
    set (DSP_LPF_SLOPE_CH1, 24.0f);
    set (DSP_LPF_SLOPE_CH2, 24.0f);

    for (double rate : { 48000.0, 22050.0, 32000.0, 48000.0 })
    {
        processor.prepareToPlay (rate, 256);
        juce::AudioBuffer<float> buffer (2, 1024);
        int phase = 0;

        for (int i = 0; i < 8; ++i)
        {
            fillSine (buffer, 9000.0, rate, phase);
            processor.processBlock (buffer, midi);
            ASSERT_TRUE (qktest::allFinite (buffer)) << rate;
        }

        EXPECT_GT (buffer.getRMSLevel (0, 0, 1024), 0.0f) << rate;
    }
}

// Parameter and audition changes on this (message) thread while another thread processes audio.
TEST (DigitalFilterProcessorThreads, ParameterChangesRaceTheProcessing)
{
    ZVEqPluginInstance processor;
    auto& params = *processor.paramsManager;
    processor.prepareToPlay (48000.0, 128);

    std::atomic<bool> running{ true };
    std::atomic<bool> finite{ true };

    auto audio = startAudioThread (processor, running, finite);

    juce::Random random (5);

    for (int i = 0; i < 3000; ++i)
    {
        const int channel = random.nextInt (2);

        switch (random.nextInt (5))
        {
            case 0:
                params.setParamValue (nullptr, DSP_HPF_FREQUENCY_CH1 + channel, 20.0f + random.nextFloat() * 480.0f);
                break;
            case 1:
                params.setParamValue (nullptr, DSP_LPF_FREQUENCY_CH1 + channel, 1000.0f + random.nextFloat() * 19000.0f);
                break;
            case 2:
                params.setParamValue (nullptr, DSP_HPF_SLOPE_CH1 + channel, 12.0f * (float) random.nextInt (3));
                break;
            case 3:
                params.setParamValue (nullptr, CHANNEL_LINKED, (float) random.nextInt (2));
                break;
            default:
                params.setNonAutomatableParamValue (nullptr, FILTER_AUDITION_LEFT + channel, random.nextInt (7));
                break;
        }

        if (i % 50 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    running = false;
    audio.join();
    EXPECT_TRUE (finite.load());
}

// The host writes the filter parameters on its own thread; the audio thread takes them at the start of each
// block, while the message thread hands the same writes to the model (whose changes have the audio thread
// check its values again) and starts and ends auditions. Once it is over and no audition runs, the filters
// hold the host's last values.
TEST (DigitalFilterProcessorThreads, HostWritesRaceTheProcessingAndTheModel)
{
    ZVEqPluginInstance processor;
    auto& params = *processor.paramsManager;
    auto& eq = processor.digitalEq;
    processor.prepareToPlay (48000.0, 128);

    constexpr int hpfFrequency = 0, hpfSlope = 1, lpfFrequency = 2, lpfSlope = 3;
    const int ids[2][4] = { { DSP_HPF_FREQUENCY_CH1, DSP_HPF_SLOPE_CH1, DSP_LPF_FREQUENCY_CH1, DSP_LPF_SLOPE_CH1 },
                            { DSP_HPF_FREQUENCY_CH2, DSP_HPF_SLOPE_CH2, DSP_LPF_FREQUENCY_CH2, DSP_LPF_SLOPE_CH2 } };

    std::atomic<bool> running{ true }, writing{ true }, finite{ true };
    std::atomic<int> blocks{ 0 };

    auto audio = startAudioThread (processor, running, finite, &blocks);

    // Slopes are written on their grid (off, 12, 24 dB/oct), frequencies anywhere.
    float lastWritten[2][4]{};

    std::thread host ([&]
                      {
                          juce::Random random (8);

                          for (int i = 0; i < 4000; ++i)
                          {
                              const int channel = random.nextInt (2), which = random.nextInt (4);
                              const bool slope = which == hpfSlope || which == lpfSlope;
                              const auto normalised = slope ? 0.5f * (float) random.nextInt (3) : random.nextFloat();
                              params.getHostParameter (ids[channel][which])->setValue (normalised);
                              lastWritten[channel][which] = normalised;

                              if (i % 40 == 0)
                                  std::this_thread::sleep_for (std::chrono::milliseconds (1));
                          }

                          writing = false; });

    juce::Random random (9);

    while (writing.load())
    {
        processor.dispatchHostParameterWrites();

        if (random.nextInt (8) == 0)
            params.setNonAutomatableParamValue (nullptr, FILTER_AUDITION_LEFT + random.nextInt (2), random.nextInt (7));

        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    host.join();

    for (int channel = 0; channel < 2; ++channel)
        params.setNonAutomatableParamValue (nullptr, FILTER_AUDITION_LEFT + channel, (int) AUDITION_OFF);

    processor.dispatchHostParameterWrites();

    const auto seen = blocks.load();
    const auto twoMoreBlocks = qktest::waitUntil ([&]
                                                  { return blocks.load() >= seen + 2; },
                                                  "two more blocks",
                                                  20000,
                                                  []
                                                  { std::this_thread::sleep_for (std::chrono::microseconds (100)); });

    running = false;
    audio.join();
    ASSERT_TRUE (twoMoreBlocks);
    EXPECT_TRUE (finite.load());

    for (int channel = 0; channel < 2; ++channel)
    {
        auto real = [&] (int which)
        { return params.getHostParameter (ids[channel][which])->getRange().convertFrom0to1 ((double) lastWritten[channel][which]); };

        EXPECT_NEAR (eq.hpfFrequency[channel].load(), real (hpfFrequency), real (hpfFrequency) * 1.0e-4) << channel;
        EXPECT_NEAR (eq.lpfFrequency[channel].load(), real (lpfFrequency), real (lpfFrequency) * 1.0e-4) << channel;
        EXPECT_EQ (eq.hpfSlope[channel].load(), juce::roundToInt (real (hpfSlope) / 12.0)) << channel;
        EXPECT_EQ (eq.lpfSlope[channel].load(), juce::roundToInt (real (lpfSlope) / 12.0)) << channel;
    }
}
} // namespace
