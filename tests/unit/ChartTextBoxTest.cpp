/*
 * Checks the chart's value boxes: each kind shows its band's parameters as text lines for one
 * channel, reads typed text, snaps it to the parameter's values and writes it as one gesture,
 * leaves values alone on Escape or unchanged text, hides when reparented, sizes its lines and
 * fonts by SCALE_FACTOR, and reads that setting as the editor window does. makeBox maps the local
 * Kind to the six box classes. type() drives a line's editor and waits on the message loop, so
 * each edit goes through the same commit path as a user's. The parameter model and the set and
 * setting helpers come from the fixture.
 */
#include "chart/GraphNode.h"
#include "editor/PluginEditor.h"
#include "support/ChartTestSupport.h"
#include "support/MessagePump.h"
#include "support/ParamRecorder.h"

using namespace ParamData;

namespace
{
// One enumerator per box class that makeBox can build, so the case tables can name a box without
// constructing it.
enum class Kind
{
    highPass,
    lowPass,
    loBoost,
    loCut,
    hiBoost,
    hiCut
};

// Builds the box for one channel over the given model. The switch covers every enumerator, so the
// final empty return is reached only for a value outside the enum, and then yields a null pointer.
std::unique_ptr<ChartTextBox> makeBox (Kind kind, ZVEqParamsManager& params, int channel)
{
    switch (kind)
    {
        case Kind::highPass:
            return std::make_unique<HpfChartTextBox> (params, channel);
        case Kind::lowPass:
            return std::make_unique<LpfChartTextBox> (params, channel);
        case Kind::loBoost:
            return std::make_unique<PassiveLobChartTextBox> (params, channel);
        case Kind::loCut:
            return std::make_unique<PassiveLocChartTextBox> (params, channel);
        case Kind::hiBoost:
            return std::make_unique<PassiveHibChartTextBox> (params, channel);
        case Kind::hiCut:
            return std::make_unique<PassiveHicChartTextBox> (params, channel);
    }

    return {};
}

/** Types into a line as the user does: double-click opens the editor, then Return (or Escape), which the
    editor hands on through the message loop. */
void type (HandleValueTextBox& line, const juce::String& text, int key = juce::KeyPress::returnKey)
{
    // The ASSERTs in this helper return only from the helper, not from the calling test; gtest
    // still records the failure.
    line.showEditor();
    auto* editor = line.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // Passing false sends no text-change message, so only the key press below can commit or
    // discard the text.
    editor->setText (text, false);
    // Return commits the text and Escape discards it; the line hears of either only through the
    // message loop, so the wait below is needed before the test reads the line or the model.
    editor->keyPressed (juce::KeyPress (key));
    ASSERT_TRUE (qktest::pumpUntil ([&line]
                                    { return !line.isBeingEdited(); }));
}

// Adds nothing to ChartFixture; it exists so the tests below share one fixture name.
class ChartTextBoxTest : public qktest::ChartFixture
{
};

//==============================================================================
TEST_F (ChartTextBoxTest, LinesShowTheirValuesInTheirUnits)
{
    // One box kind, the channel-1 parameter ids with the values to give them, and the expected
    // text of each line in order.
    struct Case
    {
        Kind kind;
        std::vector<std::pair<int, float>> values; // channel-1 ids
        std::vector<const char*> texts;
    };

    // Examples of the formatting expected: 12500 Hz shows as "12.5 kHz", a slope of 0 as "OFF",
    // and the hi-boost box has a third line in BW for its curve.
    const Case cases[] = {
        { Kind::highPass, { { DSP_HPF_FREQUENCY_CH1, 120.0f }, { DSP_HPF_SLOPE_CH1, 0.0f } }, { "120.0 Hz", "OFF" } },
        { Kind::lowPass, { { DSP_LPF_FREQUENCY_CH1, 12500.0f }, { DSP_LPF_SLOPE_CH1, 24.0f } }, { "12.5 kHz", "24 dB/oct" } },
        { Kind::loBoost, { { LO_HZ_CH1, 60.0f }, { LO_BOOST_CH1, 5.0f } }, { "60.0 Hz", "5.0" } },
        { Kind::loCut, { { LO_HZ_CH1, 30.0f }, { LO_CUT_CH1, 2.3f } }, { "30.0 Hz", "2.3" } },
        { Kind::hiBoost, { { HI_BOOST_KHZ_CH1, 8000.0f }, { HI_BOOST_CH1, 5.0f }, { HI_BOOST_CURVE_CH1, 3.0f } }, { "8.0 kHz", "5.0", "3.0 BW" } },
        { Kind::hiCut, { { HI_CUT_KHZ_CH1, 10000.0f }, { HI_CUT_CH1, 5.1f } }, { "10.0 kHz", "5.1" } },
    };

    // Each case runs on both channels. A channel's id is taken as the channel-1 id plus the
    // channel index, which holds only if the two channels' ids of a parameter are adjacent.
    for (int channel = 0; channel < 2; ++channel)
    {
        for (auto& c : cases)
        {
            // Built before the values are set, so this box can show them only by following changes
            // in the model.
            auto box = makeBox (c.kind, params, channel);

            // Values set before the box exists are shown at once, later ones as they change.
            for (auto& [id, value] : c.values)
                set (id + channel, value);

            // Built after the values are set, so this box must read them when it is constructed.
            auto later = makeBox (c.kind, params, channel);

            for (auto* b : { box.get(), later.get() })
            {
                // Asserted rather than expected, so the loop below never indexes past the expected
                // texts.
                ASSERT_EQ (b->getNumLines(), (int) c.texts.size());

                for (int i = 0; i < b->getNumLines(); ++i)
                    EXPECT_EQ (b->getLine (i)->getText(), juce::String (c.texts[(size_t) i])) << "channel " << channel << " line " << i;
            }

            // The other channel's values never reach it.
            for (auto& [id, value] : c.values)
                set (id + 1 - channel, value + 1.0f);

            // The other channel's id is id + 1 - channel (channel 0 writes id + 1, channel 1
            // writes id), each value raised by 1, so any leak would change the text checked here.
            for (int i = 0; i < box->getNumLines(); ++i)
                EXPECT_EQ (box->getLine (i)->getText(), juce::String (c.texts[(size_t) i]));
        }
    }
}

TEST_F (ChartTextBoxTest, TypedValuesAreReadSnappedShownAndSetAsOneGesture)
{
    // line selects the box line (0 frequency, then amount or shape); readable tells whether any
    // parameter event should occur at all.
    struct Case
    {
        Kind kind;
        int line;
        float current;
        const char* typed;
        float expected; // the current value again when the text is unreadable
        const char* shown;
        bool readable = true;
    };

    // Examples from the table: on the high-pass line "1 kHz" ends at 500 Hz and "100+20" at 120
    // Hz, while "1k" leaves 200 Hz; on a slope line "6" gives 12 and "5" gives 0; on an amount
    // line "5,5" reads as 5.5.
    const Case cases[] = {
        { Kind::highPass, 0, 200.0f, "80", 80.0f, "80.0 Hz" },
        { Kind::highPass, 0, 200.0f, "1 kHz", 500.0f, "500.0 Hz" },
        { Kind::highPass, 0, 200.0f, "1k", 200.0f, "200.0 Hz", false },
        { Kind::highPass, 0, 200.0f, "100+20", 120.0f, "120.0 Hz" },
        { Kind::highPass, 0, 200.0f, "123.456", 123.46f, "123.5 Hz" },
        { Kind::lowPass, 0, 12500.0f, "5", 5000.0f, "5.0 kHz" },
        { Kind::lowPass, 0, 12500.0f, "30", 1000.0f, "1.0 kHz" },
        { Kind::lowPass, 0, 12500.0f, "20 Hz", 20000.0f, "20.0 kHz" },
        { Kind::lowPass, 0, 20000.0f, "abc", 20000.0f, "20 kHz", false },
        { Kind::lowPass, 0, 12500.0f, "abc", 12500.0f, "12.5 kHz", false },
        { Kind::highPass, 1, 24.0f, "off", 0.0f, "OFF" },
        { Kind::lowPass, 1, 24.0f, "OFF", 0.0f, "OFF" },
        { Kind::highPass, 1, 24.0f, "  Off ", 0.0f, "OFF" },
        { Kind::highPass, 1, 24.0f, "6", 12.0f, "12 dB/oct" },
        { Kind::highPass, 1, 24.0f, "5", 0.0f, "0 dB/oct" },
        { Kind::lowPass, 1, 12.0f, "18", 24.0f, "24 dB/oct" },
        { Kind::highPass, 1, 12.0f, "48", 24.0f, "24 dB/oct" },
        { Kind::lowPass, 1, 24.0f, "12 dB", 12.0f, "12 dB/oct" },
        { Kind::highPass, 1, 24.0f, "12 dB/oct", 24.0f, "24 dB/oct", false },
        { Kind::highPass, 1, 0.0f, "x", 0.0f, "0 dB/oct", false },
        { Kind::highPass, 1, 12.0f, "2.4b", 24.0f, "24 dB/oct" },
        { Kind::loBoost, 0, 100.0f, "50", 60.0f, "60.0 Hz" },
        { Kind::loCut, 0, 100.0f, "25", 30.0f, "30.0 Hz" },
        { Kind::loBoost, 0, 20.0f, "1000", 100.0f, "100.0 Hz" },
        { Kind::hiBoost, 0, 3000.0f, "7", 8000.0f, "8.0 kHz" },
        { Kind::hiBoost, 0, 3000.0f, "6.9", 6000.0f, "6.0 kHz" },
        { Kind::hiBoost, 0, 3000.0f, "28", 28000.0f, "28.0 kHz" },
        { Kind::hiBoost, 0, 5000.0f, "30", 3000.0f, "3.0 kHz" },
        { Kind::hiBoost, 0, 3000.0f, "5 kHz", 5000.0f, "5.0 kHz" },
        { Kind::hiCut, 0, 5000.0f, "12", 10000.0f, "10.0 kHz" },
        { Kind::hiCut, 0, 5000.0f, "15", 20000.0f, "20.0 kHz" },
        { Kind::loBoost, 1, 2.0f, "5,5", 5.5f, "5.5" },
        { Kind::loCut, 1, 2.0f, "11", 10.0f, "10.0" },
        { Kind::hiBoost, 1, 2.0f, "-1", 0.0f, "0.0" },
        { Kind::hiCut, 1, 2.0f, "3.33", 3.3f, "3.3" },
        { Kind::loBoost, 1, 2.0f, "5 dB", 2.0f, "2.0", false },
        { Kind::hiBoost, 2, 2.0f, "3 BW", 3.0f, "3.0 BW" },
        { Kind::hiBoost, 2, 2.0f, "2.04", 2.0f, "2.0 BW" }, // snaps to the value it has: still one edit
    };

    for (int channel = 0; channel < 2; ++channel)
    {
        for (auto& c : cases)
        {
            auto box = makeBox (c.kind, params, channel);
            auto& line = *box->getLine (c.line);
            const auto id = (c.line == 0 ? box->freqParamId : box->amountParamId >= 0 && c.line == 1 ? box->amountParamId
                                                                                                     : box->shapeParamId);
            // The same parameter on the other channel, again relying on the two channels' ids
            // being adjacent.
            const auto otherId = channel == 0 ? id + 1 : id - 1;
            const auto context = juce::String (c.typed).quoted().toStdString() + " on channel " + std::to_string (channel + 1);

            // Both channels start at the same value, so the check that the other channel is
            // untouched compares against a known value.
            set (id, c.current);
            set (otherId, c.current);
            // Created after the setup writes, so it records only what typing causes.
            qktest::ParamRecorder recorder (params, { id, otherId });

            type (line, c.typed);

            EXPECT_EQ (line.getText(), juce::String (c.shown)) << context;
            // Near rather than equal because the snapped value is a float: "123.456" must land
            // within 1e-3 of 123.46.
            EXPECT_NEAR (params.getParamValue (id), c.expected, 1e-3f) << context;
            // Exact equality: the other channel must not be written at all, not even with the same
            // value.
            EXPECT_EQ (params.getParamValue (otherId), c.current) << context;

            if (c.readable)
            {
                // A readable entry writes exactly one value, inside a begin/end gesture, and
                // reports the box itself as the source; this holds even when the snapped value
                // equals the current one, as in the "2.04" case.
                EXPECT_EQ (recorder.count (id, qktest::ParamRecorder::Event::value), 1) << context;
                EXPECT_TRUE (recorder.eachValueInsideGesture (id)) << context;
                EXPECT_EQ (recorder.events.front().source, box.get()) << context;
            }
            else
            {
                // Unreadable text leaves no trace at all, not even an empty gesture.
                EXPECT_TRUE (recorder.events.empty()) << context;
            }

            // Checked on both branches, so a readable entry cannot leak to the other channel.
            EXPECT_EQ (recorder.count (otherId, qktest::ParamRecorder::Event::value), 0) << context;
        }
    }
}

TEST_F (ChartTextBoxTest, EscapeAndUnchangedTextSetNothing)
{
    auto box = makeBox (Kind::hiCut, params, 0);
    auto& line = *box->getLine (1);
    qktest::ParamRecorder recorder (params, { HI_CUT_CH1 });

    // Escape discards the typed "7", so the line goes back to its old text.
    type (line, "7", juce::KeyPress::escapeKey);
    EXPECT_EQ (line.getText(), juce::String ("0.0"));

    // Committing the text already shown must write nothing, so the recorder stays empty across
    // both edits.
    type (line, "0.0");
    EXPECT_TRUE (recorder.events.empty());
}

// One box checks visibility on reparenting, mouse handling, layout, its background image and font
// scaling.
TEST_F (ChartTextBoxTest, ABoxHidesWhenReparentedAndFollowsTheScale)
{
    auto box = makeBox (Kind::hiBoost, params, 0);
    // Made visible before it is added, so the check below shows that being added hides it.
    box->setVisible (true);

    juce::Component chart, outer;
    chart.addAndMakeVisible (*box);
    EXPECT_FALSE (box->isVisible());

    box->setVisible (true);
    outer.addAndMakeVisible (chart);
    // Moving the parent into another component hides the box again, even though it was made
    // visible after the first hide.
    EXPECT_FALSE (box->isVisible());

    // The box takes no mouse events at all.
    bool self = true, children = true;
    box->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    // 54 pixels split into three lines of 18, so the third line spans y 36 to 54 across the full
    // width of 85.
    box->setSize (85, 54);
    EXPECT_EQ (box->getLine (2)->getBounds(), juce::Rectangle<int> (0, 36, 85, 18));
    EXPECT_FLOAT_EQ (box->getLine (0)->getFont().getHeight(), 12.0f);

    // A translucent dark panel with a light inner edge.
    const auto& background = box->getBackgroundImage();
    ASSERT_TRUE (background.isValid());
    // Sampled at the centre and on the left edge halfway down, and compared below with a fixed
    // alpha and with the brightness of a fixed colour, within 0.02.
    const auto centre = background.getPixelAt (background.getWidth() / 2, background.getHeight() / 2);
    const auto edge = background.getPixelAt (0, background.getHeight() / 2);
    EXPECT_EQ (centre.getAlpha(), 0xBF);
    EXPECT_NEAR (centre.getPerceivedBrightness(), juce::Colour (0xFF242528).getPerceivedBrightness(), 0.02f);
    EXPECT_GT (edge.getPerceivedBrightness(), centre.getPerceivedBrightness() + 0.01f);
    EXPECT_EQ (background.getPixelAt (0, 0).getAlpha(), 0); // rounded corner

    // At 1.25 the font height expected is 12 × 1.25 = 15.
    setting (SCALE_FACTOR, 1.25);
    EXPECT_FLOAT_EQ (box->getLine (1)->getFont().getHeight(), 15.0f);

    // Detached explicitly; chart is declared after box, so it is destroyed first.
    chart.removeChildComponent (box.get());
}
// The chart, its value boxes and the analyser beneath read SCALE FACTOR exactly as the window does, so no
// stored value, however odd, draws the chart at another scale than the panels around it.
TEST (ChartScale, EveryChartReaderTakesScaleFactorAsTheWindowDoes)
{
    // Inputs cover an empty var, undefined, NaN, both infinities, zero, fractions, values above 1
    // and an integer var.
    const juce::var cases[] = { juce::var(), juce::var::undefined(), std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.0, 0.3, 0.5, 0.75, 1.5, 2.0, 3.0, 1 };

    for (const auto& value : cases)
    {
        SCOPED_TRACE (value.toString());
        // The window's value is the reference. EXPECT_EQ fails on NaN, so for each input all three
        // readers must give the same number.
        const auto window = (float) ZVEqAudioProcessorEditor::appliedScale (value);
        EXPECT_EQ (ChartTextBox::scaleFromSetting (value), window);
        EXPECT_EQ (GraphNode::scaleFromSetting (value), window);
    }
}

} // namespace
