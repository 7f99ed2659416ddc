/*
 * Checks the meter's RMS processor. The tests cover the window, hop and ring sizes that
 * prepareToPlay derives from the sample rate, how many samples addBuffer leaves ready, and what
 * readBuffer publishes as the analysis window. Ramp numbers every sample uniquely, so a window's
 * contents show exactly which input samples it holds and in what order.
 */
#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <qk_meters/qk_meters.h>

namespace
{
/** Blocks whose sample n (counted from the first block) holds n + 1 on channel 0 and -(n + 1) on channel 1. */
struct Ramp
{
    // Counts samples across blocks, so values keep rising from one block to the next.
    int next = 0;

    juce::AudioBuffer<float> block (int length, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, length);

        for (int i = 0; i < length; ++i, ++next)
            for (int ch = 0; ch < channels; ++ch)
                buffer.setSample (ch, i, (ch % 2 == 0 ? 1.0f : -1.0f) * (float) (next + 1));

        return buffer;
    }
};
} // namespace

TEST (RmsProcessor, FiguresAt48kHzWith512SampleBlocks)
{
    juce::QK_RmsProcessor rms;
    rms.prepareToPlay (48000.0, 512, 2);

    // At 48 kHz the window is 0.3 s (14400 samples) and the hop is 1/60 s (800 samples). That
    // makes 14400 / 800 = 18 slots, and the ring holds four hops.
    EXPECT_EQ (rms.getWindowLength(), 14400);
    EXPECT_EQ (rms.getHopLength(), 800);
    ASSERT_EQ (rms.getNumSlots(), 18);
    EXPECT_EQ (rms.getRingSize(), 3200);

    for (int k = 0; k < 18; ++k)
        EXPECT_EQ (rms.getSlotPosition (k), k * 800);

    Ramp ramp;
    // The ready count grows by 512 per block until it stops at 3199, one short of the 3200-sample
    // ring.
    const int expectedReady[] = { 512, 1024, 1536, 2048, 2560, 3072, 3199, 3199 };

    for (auto expected : expectedReady)
    {
        rms.addBuffer (ramp.block (512));
        EXPECT_EQ (rms.getNumReady(), expected);
    }
}

TEST (RmsProcessor, ReadNeedsAWholeHopAndTheFirstReadPublishesAWindowEndingInIt)
{
    juce::QK_RmsProcessor rms;
    rms.prepareToPlay (48000.0, 512, 2);

    EXPECT_EQ (rms.getAnalysisBuffer().getNumSamples(), 0) << "no window is made before a reader asks";

    Ramp ramp;
    rms.addBuffer (ramp.block (512));
    rms.addBuffer (ramp.block (287));
    // This is one sample short of an 800-sample hop, so the read below must fail.
    ASSERT_EQ (rms.getNumReady(), 799);
    EXPECT_FALSE (rms.readBuffer());
    EXPECT_EQ (rms.getAnalysisBuffer().getNumSamples(), 14400) << "the first read makes the windows";
    EXPECT_EQ (rms.getNumReady(), 799);
    EXPECT_EQ (rms.getSlotPosition (0), 0);

    rms.addBuffer (ramp.block (1));
    ASSERT_TRUE (rms.readBuffer());
    // A successful read consumes exactly one hop, leaving 799 + 1 - 800 = 0 ready.
    EXPECT_EQ (rms.getNumReady(), 0);

    const auto& window = rms.getAnalysisBuffer();
    ASSERT_EQ (window.getNumSamples(), 14400);
    EXPECT_EQ (window.getSample (0, 0), 0.0f);
    EXPECT_EQ (window.getSample (0, 13599), 0.0f);
    // The window ends with the hop just read: positions 13600 to 14399 hold samples 1 to 800, and
    // everything older is still silence.
    EXPECT_EQ (window.getSample (0, 13600), 1.0f);
    EXPECT_EQ (window.getSample (0, 14399), 800.0f);
    EXPECT_EQ (window.getSample (1, 14399), -800.0f);
}

// At every rate, every read publishes the latest window of audio, oldest sample first, and no hop ever
// runs past the end of a window (the address sanitizer build watches that).
TEST (RmsProcessor, EveryReadPublishesTheLatestWindowAtEveryRate)
{
    const struct
    {
        double sampleRate;
        int hop, window;
    } cases[] = {
        { 22050.0, 368, 18 * 368 }, // 6615 samples are not a whole number of hops
        { 32000.0, 533, 18 * 533 }, // nor are 9600
        { 44100.0, 735, 13230 },
        { 48000.0, 800, 14400 },
        { 96000.0, 1600, 28800 },
    };

    for (const auto& c : cases)
    {
        // At 22050 Hz the hop is 368 and the window becomes 18 hops (6624 samples), not 6615.
        SCOPED_TRACE (c.sampleRate);
        juce::QK_RmsProcessor rms;
        rms.prepareToPlay (c.sampleRate, 256, 2);
        ASSERT_EQ (rms.getHopLength(), c.hop);
        ASSERT_EQ (rms.getWindowLength(), c.window);

        Ramp ramp;
        int consumed = 0;

        for (int read = 0; read < 60; ++read)
        {
            // The ring is topped up in 256-sample blocks until a whole hop is ready.
            while (rms.getNumReady() < c.hop)
                rms.addBuffer (ramp.block (256));

            ASSERT_TRUE (rms.readBuffer());
            consumed += c.hop;

            const auto& window = rms.getAnalysisBuffer();
            // A negative value means the window still reaches back before the first sample; those
            // positions must read 0. For example, at 48 kHz after the first read, first = 800 -
            // 14400 = -13600.
            const auto first = consumed - c.window; // sample index of the window's oldest value

            for (int i : { 0, c.window / 2, c.window - 1 })
                ASSERT_EQ (window.getSample (0, i), first + i >= 0 ? (float) (first + i + 1) : 0.0f) << "read " << read << " at " << i;
        }
    }
}

TEST (RmsProcessor, BlocksBeforePreparationAndChannelsBeyondThePreparedOnesAreIgnored)
{
    juce::QK_RmsProcessor rms;
    Ramp ramp;
    // An unprepared processor ignores the block, though the ramp still advances by 512.
    rms.addBuffer (ramp.block (512));
    EXPECT_EQ (rms.getNumReady(), 0);
    EXPECT_FALSE (rms.readBuffer());

    rms.prepareToPlay (48000.0, 512, 1);
    rms.addBuffer (ramp.block (512, 4));
    rms.addBuffer (ramp.block (512, 4));
    ASSERT_TRUE (rms.readBuffer());
    EXPECT_EQ (rms.getAnalysisBuffer().getNumChannels(), 1);
    // The two 4-channel blocks hold ramp samples 512 to 1535. The first hop ends at sample 512 +
    // 799 = 1311, whose value is 1312.
    EXPECT_EQ (rms.getAnalysisBuffer().getSample (0, 14399), 1312.0f);

    rms.prepareToPlay (48000.0, 512, 2);
    EXPECT_EQ (rms.getNumReady(), 0) << "a preparation empties the ring";
    rms.addBuffer (ramp.block (800, 1));
    ASSERT_TRUE (rms.readBuffer());
    // The 800-sample block lacks channel 1, so that channel's window position holds 0.
    EXPECT_EQ (rms.getAnalysisBuffer().getSample (1, 14399), 0.0f) << "a channel the block lacks reads silence";
}
