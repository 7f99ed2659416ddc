/*
 * Tests how the EQ manager of a real ZVEqPluginInstance turns parameter changes into targets of
 * the digital filter engine, mostly while a band is auditioned. Each test writes parameters
 * through the instance's parameter manager and then reads what the manager stored in the engine:
 * the frequencies, slopes, mute states and change flags. No audio is processed. Auditioning
 * replaces the channel's high- and low-pass targets with a window around the band and mutes the
 * other channel unless the channels are linked. AUDITION_OFF puts the filters back from their
 * parameters. The tests rely on each channel-2 id being one past its channel-1 id.
 */
#include <gtest/gtest.h>

#include "plugin/Main.h"

using namespace ParamData;

namespace
{
// A frequency no filter can have. A frequency still equal to it after a step shows that the
// manager did not store one.
constexpr double notWritten = -1.0;

/** The manager of a real processor, driven through its parameter model; the checks read the targets the
    manager left in the engine. */
class FilterAudition : public ::testing::Test
{
protected:
    // Writes through the same model the manager listens to. The tests read the engine's targets
    // right after the call, so the manager is expected to update them at once.
    void set (int id, float value) { params.setParamValue (nullptr, id, value); }
    // The band number goes in as a float on the channel's non-automatable audition parameter:
    // FILTER_AUDITION_LEFT for channel 0 and the next id for channel 1.
    void audition (int channel, int band) { params.setNonAutomatableParamValue (nullptr, FILTER_AUDITION_LEFT + channel, band); }

    /** Marks both frequencies of a channel so that a frequency the manager does not write stays visible. */
    void markFrequencies (int channel)
    {
        eq.hpfFrequency[channel].store (notWritten);
        eq.lpfFrequency[channel].store (notWritten);
    }

    // The four targets one channel's filters should hold. A slope here is the engine's stage count
    // from 0 to 2, not the dB value of the parameter.
    struct Filters
    {
        double hpfFrequency;
        int hpfSlope;
        double lpfFrequency;
        int lpfSlope;
    };

    // Also requires channelChanged. Callers clear the flags first, so a raised flag shows a write
    // by the step under test.
    void expectFilters (int channel, Filters expected, const std::string& context)
    {
        EXPECT_FLOAT_EQ (eq.hpfFrequency[channel].load(), expected.hpfFrequency) << context;
        EXPECT_EQ (eq.hpfSlope[channel].load(), expected.hpfSlope) << context;
        EXPECT_FLOAT_EQ (eq.lpfFrequency[channel].load(), expected.lpfFrequency) << context;
        EXPECT_EQ (eq.lpfSlope[channel].load(), expected.lpfSlope) << context;
        EXPECT_TRUE (eq.channelChanged[channel].load()) << context;
    }

    // Lowers the per-channel flags of both channels, so later checks see only flags raised after
    // this point.
    void clearChannelFlags()
    {
        for (int c = 0; c < 2; ++c)
        {
            eq.channelChanged[c].store (false);
            eq.gainChanged[c].store (false);
        }
    }

    // Declared before the two references below, because members initialise in declaration order
    // and both references bind into this instance.
    ZVEqPluginInstance processor;
    ZVEqParamsManager& params = *processor.paramsManager;
    XZVE_DspEq<float>& eq = processor.digitalEq;
};

// One auditioned band: the parameters set before it and the four targets expected while it plays.
// notWritten marks the frequency of a filter that the band switches off.
struct AuditionCase
{
    const char* name;
    int channel;
    std::vector<std::pair<int, float>> setup; // channel-1 ids; the case's channel is added
    bool linked;
    int band;
    double hpfFrequency;
    int hpfSlope;
    double lpfFrequency;
    int lpfSlope;
};

// The high-pass and low-pass bands invert. Auditioning the high-pass plays what it removes,
// through a low-pass at its frequency, and the reverse; a slope of off gives one stage and 24
// gives two. For hi boost the window is the knob ± w, with w = 0.56 × knob − 680. A knob of 3000
// gives w = 1000, so 2000 to 4000, and curve 10 widens each side by another w, to 1000 and 5000.
const AuditionCase auditionCases[] = {
    { "high-pass, slope off, heard at 12", 0, { { DSP_HPF_FREQUENCY_CH1, 120.0f }, { DSP_HPF_SLOPE_CH1, 0.0f } }, false, AUDITION_HPF, notWritten, 0, 120.0, 1 },
    { "high-pass at 24", 1, { { DSP_HPF_FREQUENCY_CH1, 300.0f }, { DSP_HPF_SLOPE_CH1, 24.0f } }, false, AUDITION_HPF, notWritten, 0, 300.0, 2 },
    { "low-pass at 24", 0, { { DSP_LPF_FREQUENCY_CH1, 5000.0f }, { DSP_LPF_SLOPE_CH1, 24.0f } }, false, AUDITION_LPF, 5000.0, 2, notWritten, 0 },
    { "low-pass, slope off", 1, { { DSP_LPF_FREQUENCY_CH1, 8000.0f }, { DSP_LPF_SLOPE_CH1, 0.0f } }, false, AUDITION_LPF, 8000.0, 1, notWritten, 0 },
    { "lo boost", 0, { { LO_HZ_CH1, 60.0f } }, false, AUDITION_LO_BOOST, notWritten, 0, 110.0, 1 },
    { "lo cut, LO Hz snapped", 1, { { LO_HZ_CH1, 90.0f } }, false, AUDITION_LO_CUT, notWritten, 0, 150.0, 1 },
    { "hi boost, curve 0", 0, { { HI_BOOST_KHZ_CH1, 3000.0f }, { HI_BOOST_CURVE_CH1, 0.0f } }, false, AUDITION_HI_BOOST, 2000.0, 2, 4000.0, 2 },
    { "hi boost, curve 10", 0, { { HI_BOOST_KHZ_CH1, 3000.0f }, { HI_BOOST_CURVE_CH1, 10.0f } }, false, AUDITION_HI_BOOST, 1000.0, 2, 5000.0, 2 },
    { "hi cut: 200 below the knob", 0, { { HI_CUT_KHZ_CH1, 5000.0f } }, false, AUDITION_HI_CUT, 4800.0, 1, notWritten, 0 },
    { "linked: the other channel plays on", 1, { { DSP_HPF_FREQUENCY_CH1, 120.0f }, { DSP_HPF_SLOPE_CH1, 12.0f } }, true, AUDITION_HPF, notWritten, 0, 120.0, 1 },
};

// Each band solos through the filters of the auditioned channel and mutes the unlinked other one; the
// return to AUDITION_OFF restores the channel's filters from its parameters and unmutes both channels.
TEST_F (FilterAudition, EachBandSolosThroughTheFiltersAndOffRestores)
{
    for (const auto& c : auditionCases)
    {
        // The other channel is the one an unlinked audition mutes.
        const int ch = c.channel, other = 1 - ch;
        set (CHANNEL_LINKED, c.linked ? 1.0f : 0.0f);
        // A known starting filter set for the channel, so targets left by an earlier case cannot
        // pass for this case's. The case's own setup then overrides part of it.
        set (DSP_HPF_FREQUENCY_CH1 + ch, 45.0f);
        set (DSP_HPF_SLOPE_CH1 + ch, 12.0f);
        set (DSP_LPF_FREQUENCY_CH1 + ch, 15000.0f);
        set (DSP_LPF_SLOPE_CH1 + ch, 24.0f);

        for (auto [id, value] : c.setup)
            set (id + ch, value);

        // Markers and cleared flags, set just before the audition, expose any write the audition
        // skips and any flag it does not raise.
        markFrequencies (ch);
        clearChannelFlags();
        audition (ch, c.band);

        // The manager keeps, per channel, the band it is auditioning.
        EXPECT_EQ (processor.digitalEqManager.auditionFilter[ch].load(), c.band) << c.name;
        expectFilters (ch, { c.hpfFrequency, c.hpfSlope, c.lpfFrequency, c.lpfSlope }, c.name);
        EXPECT_FALSE (eq.channelMuted[ch].load()) << c.name;
        // Unlinked, the other channel is muted and its gain flag raised. Linked, neither changes.
        EXPECT_EQ (eq.channelMuted[other].load(), !c.linked) << c.name;
        EXPECT_EQ (eq.gainChanged[other].load(), !c.linked) << c.name;

        audition (ch, AUDITION_OFF);
        // The expected restore is read back from the parameter model, not taken from the values
        // set above, so the check follows whatever the model stores. The slope choice goes through
        // getIdFromChoiceValue to become a stage count.
        const auto hpf = (double) params.getParamValue (DSP_HPF_FREQUENCY_CH1 + ch);
        const auto lpf = (double) params.getParamValue (DSP_LPF_FREQUENCY_CH1 + ch);
        const int hpfSlope = ZVEqParamsManager::getIdFromChoiceValue (DSP_HPF_SLOPE_CH1, params.getParamValue (DSP_HPF_SLOPE_CH1 + ch));
        const int lpfSlope = ZVEqParamsManager::getIdFromChoiceValue (DSP_LPF_SLOPE_CH1, params.getParamValue (DSP_LPF_SLOPE_CH1 + ch));
        expectFilters (ch, { hpf, hpfSlope, lpf, lpfSlope }, std::string (c.name) + ", then off");
        EXPECT_FALSE (eq.channelMuted[0].load()) << c.name;
        EXPECT_FALSE (eq.channelMuted[1].load()) << c.name;
        // Ending the audition also raises the other channel's change flag, including the linked
        // case, where that channel was never muted.
        EXPECT_TRUE (eq.channelChanged[other].load()) << c.name;
    }
}

// While a band is auditioned, moving that band's controls retargets the window at once.
TEST_F (FilterAudition, TheAuditionedBandFollowsItsControls)
{
    audition (0, AUDITION_HI_CUT);
    set (HI_CUT_KHZ_CH1, 10000.0f);
    EXPECT_EQ (eq.hpfFrequency[0].load(), 8000.0); // 2000 below the knob once it moves
    set (HI_CUT_KHZ_CH1, 5000.0f);
    EXPECT_EQ (eq.hpfFrequency[0].load(), 3000.0);
    // The hi cut window is one high-pass stage with the low-pass off.
    EXPECT_EQ (eq.hpfSlope[0].load(), 1);
    EXPECT_EQ (eq.lpfSlope[0].load(), 0);

    // Auditioning the low-pass plays through a high-pass, so the low-pass controls now drive
    // hpfSlope and hpfFrequency: 24 gives two stages, and off gives one.
    audition (1, AUDITION_LPF);
    set (DSP_LPF_SLOPE_CH2, 24.0f);
    EXPECT_EQ (eq.hpfSlope[1].load(), 2);
    set (DSP_LPF_SLOPE_CH2, 0.0f);
    EXPECT_EQ (eq.hpfSlope[1].load(), 1);
    set (DSP_LPF_FREQUENCY_CH2, 4321.0f);
    EXPECT_FLOAT_EQ (eq.hpfFrequency[1].load(), 4321.0);

    audition (0, AUDITION_HI_BOOST);
    set (HI_BOOST_CURVE_CH1, 0.0f);
    set (HI_BOOST_KHZ_CH1, 5000.0f); // w = 0.56 x 5000 - 680 = 2120
    // The 2120 from the line above puts the window at 5000 − 2120 and 5000 + 2120.
    EXPECT_FLOAT_EQ (eq.hpfFrequency[0].load(), 2880.0);
    EXPECT_FLOAT_EQ (eq.lpfFrequency[0].load(), 7120.0);
    // Curve 5 widens each side by half of w, 1060, where curve 10 widened it by a whole w.
    set (HI_BOOST_CURVE_CH1, 5.0f);
    EXPECT_FLOAT_EQ (eq.hpfFrequency[0].load(), 2880.0 - 1060.0);
    EXPECT_FLOAT_EQ (eq.lpfFrequency[0].load(), 7120.0 + 1060.0);

    audition (0, AUDITION_LO_BOOST);
    set (LO_HZ_CH1, 100.0f);
    // LO_HZ 100 is expected to give a low-pass at 150, the same 150 that 90 gave for lo cut.
    EXPECT_EQ (eq.lpfFrequency[0].load(), 150.0);
}

// Controls of bands other than the auditioned one must not reach the engine. Their latest values
// apply when the audition ends.
TEST_F (FilterAudition, ControlsOutsideTheBandWaitForTheEndOfTheAudition)
{
    audition (0, AUDITION_LO_BOOST);
    markFrequencies (0);
    set (DSP_HPF_FREQUENCY_CH1, 250.0f);
    set (HI_CUT_KHZ_CH1, 20000.0f);
    EXPECT_EQ (eq.hpfFrequency[0].load(), notWritten);
    EXPECT_EQ (eq.lpfFrequency[0].load(), notWritten);

    audition (0, AUDITION_OFF);
    EXPECT_EQ (eq.hpfFrequency[0].load(), 250.0);
}

// Ending an unlinked audition on channel 1 unmutes channel 0 without rewriting its filters, which
// keep the markers. Channel 1's filters come back from its parameters.
TEST_F (FilterAudition, EndingOnOneChannelUnmutesBothAndLeavesTheOtherChannelsFilters)
{
    set (CHANNEL_LINKED, 0.0f);
    audition (1, AUDITION_HPF);
    ASSERT_TRUE (eq.channelMuted[0].load());
    markFrequencies (0);

    audition (1, AUDITION_OFF);
    EXPECT_FALSE (eq.channelMuted[0].load());
    EXPECT_FALSE (eq.channelMuted[1].load());
    EXPECT_EQ (eq.hpfFrequency[0].load(), notWritten);
    EXPECT_EQ (eq.lpfFrequency[0].load(), notWritten);
    EXPECT_FLOAT_EQ (eq.hpfFrequency[1].load(), params.getParamValue (DSP_HPF_FREQUENCY_CH2));
}

// Unlinking during an audition mutes the channel that is not being auditioned. With no audition,
// the case {-1, -1} expects no channel muted, since no channel index equals -1.
TEST_F (FilterAudition, UnlinkingMutesTheChannelThatIsNotAuditioned)
{
    struct Case
    {
        int auditioned;
        int expectMuted;
    };

    for (auto c : { Case{ 0, 1 }, Case{ 1, 0 }, Case{ -1, -1 } })
    {
        set (CHANNEL_LINKED, 1.0f);

        if (c.auditioned >= 0)
            audition (c.auditioned, AUDITION_LO_CUT);

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_FALSE (eq.channelMuted[ch].load());

        // Unlinking after the audition has started must apply the mute on its own, without the
        // audition being written again.
        set (CHANNEL_LINKED, 0.0f);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (eq.channelMuted[ch].load(), ch == c.expectMuted) << "auditioned " << c.auditioned << ", channel " << ch;

        // Linking again leaves the mute until the audition ends.
        set (CHANNEL_LINKED, 1.0f);

        if (c.expectMuted >= 0)
        {
            EXPECT_TRUE (eq.channelMuted[c.expectMuted].load());
        }

        // Ending the audition here means the next case starts from unmuted channels, which the
        // ASSERT at its start requires.
        if (c.auditioned >= 0)
            audition (c.auditioned, AUDITION_OFF);
    }
}

// Writing the same band twice raises no flag. An unknown band such as 7 is kept as the audition
// state but changes no target and mutes nothing. A later AUDITION_OFF still restores from the
// parameters, including a change made while 7 was set.
TEST_F (FilterAudition, RepeatedAndUnknownValues)
{
    audition (0, AUDITION_HPF);
    clearChannelFlags();
    audition (0, AUDITION_HPF);
    EXPECT_FALSE (eq.channelChanged[0].load());

    audition (0, AUDITION_OFF);
    audition (0, 7);
    EXPECT_EQ (processor.digitalEqManager.auditionFilter[0].load(), 7);
    clearChannelFlags();
    EXPECT_FALSE (eq.channelChanged[0].load());
    EXPECT_FALSE (eq.channelMuted[1].load());

    set (DSP_HPF_FREQUENCY_CH1, 77.0f);
    audition (0, AUDITION_OFF);
    EXPECT_EQ (eq.hpfFrequency[0].load(), 77.0);
    EXPECT_TRUE (eq.channelChanged[0].load());
}

// Outside an audition, each digital filter parameter goes straight to its own target. Frequencies
// pass unchanged, and slopes 0, 12 and 24 become 0, 1 and 2 stages.
TEST_F (FilterAudition, NormalModeFollowsTheDigitalFilterParameters)
{
    // Exactly one of frequency and slope points into the engine; the other is null. expected is
    // read as that target's type.
    struct Case
    {
        int id;
        float value;
        std::atomic<double>* frequency;
        std::atomic<int>* slope;
        double expected;
    };

    const Case cases[] = {
        { DSP_HPF_FREQUENCY_CH1, 333.0f, &eq.hpfFrequency[0], nullptr, 333.0 },
        { DSP_HPF_SLOPE_CH2, 24.0f, nullptr, &eq.hpfSlope[1], 2 },
        { DSP_LPF_FREQUENCY_CH2, 9000.0f, &eq.lpfFrequency[1], nullptr, 9000.0 },
        { DSP_LPF_SLOPE_CH1, 12.0f, nullptr, &eq.lpfSlope[0], 1 },
        { DSP_LPF_SLOPE_CH1, 0.0f, nullptr, &eq.lpfSlope[0], 0 },
    };

    for (const auto& c : cases)
    {
        set (c.id, c.value);

        if (c.frequency != nullptr)
            EXPECT_EQ (c.frequency->load(), c.expected) << c.id;
        else
            EXPECT_EQ (c.slope->load(), (int) c.expected) << c.id;
    }
}
} // namespace
