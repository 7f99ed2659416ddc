#include "support/MenuBarTestSupport.h"

#include "chart/ChartHandle.h"
#include "chart/ChartPanel.h"
#include "support/PeerMouse.h"

#include <cmath>

using namespace ParamData;
using namespace qktest;

namespace
{
constexpr juce::uint32 unitSerial = 4242;

/** Stands in for the host: counts the edits and gestures an instance reports to it. */
struct HostEdits : juce::AudioProcessorListener
{
    explicit HostEdits (juce::AudioProcessor& p)
        : processor (p) { processor.addListener (this); }
    ~HostEdits() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++edits; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }

    juce::AudioProcessor& processor;
    int edits = 0, gestures = 0;
};

/** Two one-channel instances on two mono tracks, bound to the left and the right channel of one simulated
    unit, each with its editor open. The parameter is the channel of the instance the script drives; the
    other one is the instance on the unit's other channel. */
struct OneChannelPair : HidRegistryFixture,
                        ::testing::WithParamInterface<int>
{
    std::shared_ptr<ZVEqSimulatedUnit> unit;
    std::unique_ptr<ZVEqPluginInstance> instances[2];
    std::unique_ptr<ZVEqAudioProcessorEditor> editors[2];
    double phase = 0.0;

    const int bound = GetParam(), other = 1 - GetParam();

    void SetUp() override
    {
        HidRegistryFixture::SetUp();
        ignoreXErrors();
        unit = attachUnit (unitSerial);
        ASSERT_TRUE (waitForFreeUnits (1));

        for (int channel : { 0, 1 })
        {
            auto& p = instances[channel];
            p = std::make_unique<ZVEqPluginInstance>();
            withBusCount (*p, 1);
            p->connectToUnit (unitSerial, channel);
            ASSERT_TRUE (pumpUntil ([&]
                                    { return isConnected (*p); }))
                << "channel " << channel;
        }
    }

    void TearDown() override
    {
        for (auto& e : editors)
            e.reset();

        pumpMessages (20);

        for (auto& p : instances)
            p.reset();

        HidRegistryFixture::TearDown();
    }

    ZVEqPluginInstance& instance() { return *instances[bound]; }
    ZVEqParamsManager& model() { return *instance().paramsManager; }
    ZVEqAudioProcessorEditor& editor() { return *editors[bound]; }

    ZVEqAudioProcessorEditor& open (int channel)
    {
        editors[channel].reset (static_cast<ZVEqAudioProcessorEditor*> (instances[channel]->createEditor()));
        return *editors[channel];
    }

    int unitSelectedChannel() const { return (unit->getReport()[(size_t) HidFrame::flags] & HidFrame::selectedChannelMask) != 0 ? 1 : 0; }

    static int selectedChannel (ZVEqPluginInstance& p) { return (int) value (p, SELECTED_CHANNEL); }

    /** Lets the unit send a few more reports: whatever the instances had to send has reached it then. */
    void letTheUnitReport (int reports = 6)
    {
        const auto target = unit->getNumReportsSent() + reports;
        ASSERT_TRUE (pumpUntil ([&]
                                { return unit->getNumReportsSent() >= target; }))
            << "the unit sent no more reports";
    }

    /** Runs the message loop until the condition holds while the unit's input meter moves, as a running
        unit's meters do: every report then differs from the last one. */
    bool pumpWithMovingMeter (const std::function<bool()>& condition)
    {
        return pumpUntil ([&]
                          {
                              unit->setLevel (0, -40.0f + (float) (++meterSteps % 100) * 0.1f);
                              return condition(); });
    }

    int meterSteps = 0;

    /** The state of an instance as a preset file or a host would keep it, with the given SELECTED CHANNEL. */
    static juce::MemoryBlock stateSelecting (ZVEqPluginInstance& p, int channel)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());

        for (auto setting : tree.getChildWithName ("SETTINGS"))
            if (setting.getProperty ("NAME").toString() == naParamName[SELECTED_CHANNEL])
                setting.setProperty ("VALUE", channel, nullptr);

        block.reset();
        juce::MemoryOutputStream out (block, false);
        tree.writeToStream (out);
        out.flush();
        return block;
    }

    /** The unit's LO BOOST of this instance's channel. */
    float unitLoBoost() const { return unit->getModelValue (LO_BOOST_CH1 + bound); }

    ChartPanel& chart() { return *dynamic_cast<ChartPanel*> (editor().getChartView().getChartPanel()); }
    std::vector<float> channelCurve() { return chart().shownChannel()->getCurveValues(); }
    std::vector<float> loBoostCurve() { return chart().shownChannel()->parts.at (LO_BOOST_LEFT)->curveValues; }

    juce::Point<float> centreOf (juce::Component& c) { return editor().getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat(); }

    /** What a press at the centre of c would reach: c or one of its children, or what covers it. */
    juce::Component* underTheMouseAt (juce::Component& c)
    {
        return editor().getComponentAt (editor().getLocalPoint (&c, c.getLocalBounds().getCentre()));
    }

    static void drag (PeerMouse& mouse, juce::Point<float> from, float up)
    {
        mouse.press (from);
        mouse.moveTo (from.translated (0.0f, -up * 0.5f));
        mouse.moveTo (from.translated (0.0f, -up));
        mouse.release (from.translated (0.0f, -up));
    }

    void hostWrite (int id, float realValue)
    {
        auto& adapter = *model().getHostParameter (id);
        adapter.setValue (adapter.normalisedFromReal ((double) realValue));
        instance().dispatchHostParameterWrites();
    }

    /** RMS of the instance's output for a 40 Hz sine, once its filters have settled. */
    float rmsOf40Hz()
    {
        juce::AudioBuffer<float> buffer (1, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 24; ++block)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                buffer.setSample (0, i, 0.5f * (float) std::sin (phase));
                phase += juce::MathConstants<double>::twoPi * 40.0 / 48000.0;
            }

            instance().processBlock (buffer, midi);
        }

        return buffer.getRMSLevel (0, 0, buffer.getNumSamples());
    }
};
} // namespace

// A user splits a two-channel unit over two mono tracks. Each instance's window shows and edits its own
// channel of the unit, whichever channel the unit has selected; opening and closing a window sends nothing.
TEST_P (OneChannelPair, EachWindowEditsItsOwnChannelOfTheUnit)
{
    open (other);

    // Opening and closing the window leave the unit's selection alone and tell the host nothing, whichever
    // channel the unit had selected.
    for (int selected : { 0, 1 })
    {
        SCOPED_TRACE ("unit selects channel " + juce::String (selected));
        unit->setFlagBits (HidFrame::selectedChannelMask, selected == 1);
        ASSERT_TRUE (pumpWithMovingMeter ([&]
                                          { return selectedChannel (*instances[0]) == selected && selectedChannel (*instances[1]) == selected; }));

        HostEdits host (instance());
        open (bound);
        letTheUnitReport();
        EXPECT_EQ (unitSelectedChannel(), selected);
        EXPECT_EQ (selectedChannel (instance()), selected);
        EXPECT_EQ (editor().getPanel (0).overlay.isVisible(), selected != bound) << "greyed while the unit selects the other channel";

        editors[bound].reset();
        letTheUnitReport();
        EXPECT_EQ (unitSelectedChannel(), selected);
        EXPECT_EQ (host.edits, 0);
        EXPECT_EQ (host.gestures, 0);
    }

    // A click in the window selects this instance's channel on the unit; the other window greys.
    auto& e = open (bound);
    auto& panel = e.getPanel (0);
    unit->setFlagBits (HidFrame::selectedChannelMask, other == 1);
    ASSERT_TRUE (pumpWithMovingMeter ([&]
                                      { return selectedChannel (instance()) == other; }));
    {
        PeerMouse mouse (e);
        mouse.click ({ 260.0f, 215.0f });
    }
    EXPECT_TRUE (pumpUntil ([&]
                            { return unitSelectedChannel() == bound && selectedChannel (*instances[other]) == bound; }));
    EXPECT_FALSE (panel.overlay.isVisible());
    EXPECT_TRUE (editors[other]->getPanel (0).overlay.isVisible());

    // Only the first panel shows, and it stays in front whatever the analyser and the hints do.
    EXPECT_TRUE (panel.isVisible());
    EXPECT_FALSE (e.getPanel (1).isVisible());

    for (auto [id, on] : { std::pair<int, bool>{ ANALYSER_ON_OFF, true }, { ANALYSER_ON_OFF, false }, { HINTS_VISIBLE, true }, { HINTS_VISIBLE, false } })
    {
        model().setNonAutomatableParamValue (nullptr, id, on);
        auto* reached = underTheMouseAt (panel.loBoostKnob);
        EXPECT_TRUE (reached == &panel.loBoostKnob || panel.loBoostKnob.isParentOf (reached)) << id << " " << on;
    }

    model().setNonAutomatableParamValue (nullptr, ANALYSER_ON_OFF, true);
    ASSERT_FALSE (channelCurve().empty());

    // LO BOOST turned in the window, from the host and on the unit: the unit's channel, the model and the
    // chart follow each time.
    {
        const auto curve = channelCurve();
        const auto band = loBoostCurve();
        PeerMouse mouse (e);
        drag (mouse, centreOf (panel.loBoostKnob), 60.0f);
        const auto turned = model().getParamValue (LO_BOOST_CH1);
        EXPECT_GT (turned, 0.5f) << "the window's knob did not turn the instance's channel";
        EXPECT_TRUE (pumpUntil ([&]
                                { return std::abs (unitLoBoost() - turned) <= 0.1f; }))
            << unitLoBoost() << " on the unit";
        EXPECT_EQ (unit->getModelValue (LO_BOOST_CH1 + other), 0.0f);
        EXPECT_NE (channelCurve(), curve);
        EXPECT_NE (loBoostCurve(), band);
    }
    {
        const auto curve = channelCurve();
        hostWrite (LO_BOOST_CH1, 8.0f);
        EXPECT_TRUE (pumpUntil ([&]
                                { return unitLoBoost() == 8.0f; }));
        EXPECT_NE (channelCurve(), curve);

        // The instance sees its value echoed before the unit's own knob moves.
        letTheUnitReport();
    }
    {
        const auto curve = channelCurve();
        unit->turnControl (LO_BOOST_CH1 + bound, 2.0f);
        EXPECT_TRUE (pumpWithMovingMeter ([&]
                                          { return model().getParamValue (LO_BOOST_CH1) == 2.0f; }));
        EXPECT_NE (channelCurve(), curve);
        EXPECT_EQ (instances[other]->paramsManager->getParamValue (LO_BOOST_CH1), 0.0f) << "the other channel's instance";
    }

    // The digital high-pass (on the window's own filter panel and from the host) reaches the audio and the
    // chart. The unit has no such control.
    instance().prepareToPlay (48000.0, 512);
    model().setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 24.0f);
    {
        const auto rms = rmsOf40Hz();
        const auto curve = channelCurve();
        PeerMouse mouse (e);
        drag (mouse, centreOf (panel.dspPanel.hpfKnob), 120.0f);
        EXPECT_GT (model().getParamValue (DSP_HPF_FREQUENCY_CH1), 60.0f) << "the window's filter knob did not turn";
        EXPECT_LT (rmsOf40Hz(), rms * 0.5f);
        EXPECT_NE (channelCurve(), curve);
    }
    {
        hostWrite (DSP_HPF_FREQUENCY_CH1, 20.0f);
        const auto rms = rmsOf40Hz();
        const auto curve = channelCurve();
        hostWrite (DSP_HPF_FREQUENCY_CH1, 400.0f);
        EXPECT_LT (rmsOf40Hz(), rms * 0.1f);
        EXPECT_NE (channelCurve(), curve);
    }

    // Closed and opened again while the unit still selects this channel: the chart's handles show and its
    // curves follow.
    ASSERT_EQ (selectedChannel (instance()), bound);
    editors[bound].reset();
    auto& reopened = open (bound);
    model().setNonAutomatableParamValue (nullptr, ANALYSER_ON_OFF, true);
    {
        PeerMouse mouse (reopened);
        mouse.moveTo (centreOf (reopened.getChartView()));
        auto* handle = chart().shownHandle (LO_BOOST_LEFT);
        ASSERT_NE (handle, nullptr);
        EXPECT_TRUE (handle->shown);
        EXPECT_NE (handle->displayState, 0);

        const auto curve = channelCurve();
        const auto band = loBoostCurve();
        hostWrite (LO_BOOST_CH1, 6.0f);
        EXPECT_NE (channelCurve(), curve);
        EXPECT_NE (loBoostCurve(), band);
        EXPECT_EQ (handle->gain, 6.0f);
    }

    // Unplugged: neither channel button stays lit or enabled.
    auto& bar = reopened.getMenuBar();
    EXPECT_TRUE ((bound == 0 ? bar.leftChannelButton : bar.rightChannelButton).getToggleState());
    bus->detach (unit);
    ASSERT_TRUE (pumpUntil ([&]
                            { return !isConnected (*instances[0]) && !isConnected (*instances[1]); }));

    for (auto* b : { &bar.leftChannelButton, &bar.rightChannelButton })
    {
        EXPECT_FALSE (b->getToggleState());
        EXPECT_FALSE (b->isEnabled());
    }
}

// What a user loads into one of the two instances is a sound: a factory preset, a preset file of another
// session, a host state and the reset to the default preset each leave the unit's selected channel where it
// was, in both instances (only a click in a window selects a channel on the unit, as the test above shows).
TEST_P (OneChannelPair, APresetOrAHostStateNeverMovesTheUnitsSelectedChannel)
{
    open (0);
    open (1);

    juce::Array<juce::File> factory;
    ZVEqPluginInstance::addPresetFilesFromDirectory (ZVEqPluginInstance::getPresetFolder(), factory);
    ASSERT_FALSE (factory.isEmpty()) << "the factory bank was installed";

    const juce::TemporaryFile file (".qkrp");

    for (int selected : { 0, 1 })
    {
        unit->setFlagBits (HidFrame::selectedChannelMask, selected == 1);
        ASSERT_TRUE (pumpWithMovingMeter ([&]
                                          { return selectedChannel (*instances[0]) == selected && selectedChannel (*instances[1]) == selected; }));

        // Saved while the unit selected the other channel.
        const auto saved = stateSelecting (*instances[other], 1 - selected);
        ASSERT_TRUE (file.getFile().replaceWithData (saved.getData(), saved.getSize()));

        for (int target : { bound, other })
        {
            auto& p = *instances[target];
            const std::pair<const char*, std::function<void()>> loads[] = {
                { "factory preset", [&]
                  { EXPECT_EQ (p.loadPresetFile (factory.getFirst(), false), ZVEqPluginInstance::PresetLoadResult::applied); } },
                { "preset file", [&]
                  { EXPECT_EQ (p.loadPresetFile (file.getFile(), false), ZVEqPluginInstance::PresetLoadResult::applied); } },
                { "host state", [&]
                  { p.setStateInformation (saved.getData(), (int) saved.getSize()); } },
                { "reset to the default preset", [&]
                  { p.resetPreset(); } },
            };

            for (const auto& [what, load] : loads)
            {
                SCOPED_TRACE (juce::String (what) + " into the instance on channel " + juce::String (target) + ", unit selecting " + juce::String (selected));
                load();
                ASSERT_TRUE (deliverPostedMessages());
                letTheUnitReport();
                EXPECT_EQ (unitSelectedChannel(), selected);
                EXPECT_EQ (selectedChannel (p), selected);
                EXPECT_EQ (editors[target]->getPanel (0).overlay.isVisible(), selected != target);
            }
        }
    }
}

// The unit's selection belongs to the unit and to the clicks in the two windows. An instance bound again
// after the other instance's window selected the other channel finds the unit as that click left it and
// follows it, and a selection of the other channel in its model is never sent to the unit.
TEST_P (OneChannelPair, BindingSendsNoSelectionAndOnlyTheBoundChannelReachesTheUnit)
{
    letTheUnitReport(); // both instances have taken the unit's first reports
    unit->setFlagBits (HidFrame::selectedChannelMask, bound == 1);
    ASSERT_TRUE (pumpWithMovingMeter ([&]
                                      { return selectedChannel (*instances[0]) == bound && selectedChannel (*instances[1]) == bound; }));

    instance().disconnectFromUnit();
    ASSERT_TRUE (pumpUntil ([&]
                            { return !isConnected (instance()); }));

    // A click in the other instance's window selects its channel on the unit.
    {
        auto& e = open (other);
        PeerMouse mouse (e);
        mouse.click ({ 260.0f, 215.0f });
    }
    ASSERT_TRUE (pumpWithMovingMeter ([&]
                                      { return unitSelectedChannel() == other && selectedChannel (*instances[other]) == other; }));
    ASSERT_EQ (selectedChannel (instance()), bound) << "the unbound instance still holds its own selection";

    instance().connectToUnit (unitSerial, bound);
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (instance()); }));
    EXPECT_TRUE (pumpWithMovingMeter ([&]
                                      { return selectedChannel (instance()) == other; }))
        << "the model follows the unit";
    letTheUnitReport();
    EXPECT_EQ (unitSelectedChannel(), other) << "binding sent the instance's selection";

    // The model selecting the channel this instance is not bound to sends nothing; selecting its own does.
    for (int selected : { other, bound })
    {
        unit->setFlagBits (HidFrame::selectedChannelMask, selected == 1);
        ASSERT_TRUE (pumpWithMovingMeter ([&]
                                          { return selectedChannel (instance()) == selected; }));
    }

    model().setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, other);
    letTheUnitReport();
    EXPECT_EQ (unitSelectedChannel(), bound);

    // The model holds the other channel already: the unit's press has been taken in once it has reported.
    unit->setFlagBits (HidFrame::selectedChannelMask, other == 1);
    letTheUnitReport();
    ASSERT_TRUE (pumpWithMovingMeter ([&]
                                      { return selectedChannel (instance()) == other; }));
    model().setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, bound);
    EXPECT_TRUE (pumpUntil ([&]
                            { return unitSelectedChannel() == bound; }));
}

namespace
{
std::string channelName (const ::testing::TestParamInfo<int>& bound) { return bound.param == 0 ? "Left" : "Right"; }
} // namespace

INSTANTIATE_TEST_SUITE_P (BoundChannel, OneChannelPair, ::testing::Values (0, 1), channelName);
