/*
 * Tests the hint bar, which shows the description for whichever control is hovered, and the
 * formatted-text component it draws with. Hovering is simulated by writing a control id into one
 * of the two hint parameters. The bar then publishes the matching text into HINT_DESCRIPTION and
 * shows what that parameter holds. Tag styling is checked by measuring the on-screen width of a
 * range of text and seeing which of two candidate fonts that width is closer to. The last test
 * checks that the base font scales with the enclosing editor's GUI scale within limits.
 */
#include <gtest/gtest.h>

#include "editor/HintBar.h"
#include "model/ParamData.h"
#include "plugin/Main.h"

using namespace ParamData;

namespace
{
/** Width that a range of the shown text takes on screen. */
float shownWidth (juce::QkFormattedText& text, const juce::String& part)
{
    auto& view = text.getTextView();
    // Finds the first occurrence, so each part that a test measures has to be unique in the shown
    // text.
    const auto start = view.getText().indexOf (part);
    EXPECT_GE (start, 0) << part;
    return (float) view.getTextBounds ({ start, start + part.length() }).getBounds().getWidth();
}

/** True when a range of the shown text is drawn in `expected` rather than in `other`: its width is closer
    to what the expected font measures. */
bool drawnIn (juce::QkFormattedText& text, const juce::String& part, const juce::Font& expected, const juce::Font& other)
{
    const auto width = shownWidth (text, part);
    // For example, a measured width of 50 with the expected font at 52 and the other at 45 gives 2
    // < 5, so true.
    return std::abs (width - expected.getStringWidthFloat (part)) < std::abs (width - other.getStringWidthFloat (part));
}

struct HintBarTest : public ::testing::Test
{
    HintBarTest() { bar.setBounds (0, 0, 2000, 40); }

    juce::String shown() { return bar.getFormattedText().getTextView().getText(); }
    juce::String published() { return manager.getNonAutomatableParamValue (HINT_DESCRIPTION).toString(); }

    // Writes the control id with a null source, as a hovered control would.
    void hover (int hintParamId, int id) { manager.setNonAutomatableParamValue (nullptr, hintParamId, id); }

    // Members are initialised in this order, so manager and bar must stay below processor: both
    // are built from it.
    ZVEqPluginInstance processor;
    juce::QkParamsManager& manager = *processor.paramsManager;
    HintBar bar{ manager };
};
} // namespace

TEST_F (HintBarTest, HoveredIdsPublishAndShowTheirTextsVerbatim)
{
    const juce::String levelMeters = "<b>LEVEL METERS:</b> Input level meters. It only shows gear inpul signal, so when "
                                     "gear XZVE is disconnected then level meters show nothing.";
    // Ids without a hint, including -1 and 31, publish an empty text. The two channels of one
    // control share a text. Each text is compared exactly.
    const struct
    {
        int hintParamId, id;
        juce::String text;
    } cases[] = {
        { AUTOMATABLE_PARAM_ID, HI_CUT_CH2, "<b>HI CUT:</b> Attenuate on selected frequency" },
        { AUTOMATABLE_PARAM_ID, GAIN_CH1, juce::CharPointer_UTF8 ("<b>GAIN:</b> \xc2\xb1"
                                                                  "8dB output gain") },
        { AUTOMATABLE_PARAM_ID, LO_CUT_CH1, "<b>LO CUT:</b> Simultaneously boost (LO BOOST) and attenuate (LO CUT) low "
                                            "band within the same shelving band to create a complex curve. 14dB of "
                                            "Attentuation" },
        { AUTOMATABLE_PARAM_ID, SNAPSHOT, "" },
        { AUTOMATABLE_PARAM_ID, HI_CUT_CH1, "<b>HI CUT:</b> Attenuate on selected frequency" },
        { AUTOMATABLE_PARAM_ID, -1, "" },
        { AUTOMATABLE_PARAM_ID, 31, "" },
        { NON_AUTOMATABLE_PARAM_ID, HARDWARE_IN_LEVEL_L, levelMeters },
        { NON_AUTOMATABLE_PARAM_ID, HARDWARE_OUT_LEVEL_R, levelMeters },
        { NON_AUTOMATABLE_PARAM_ID, ANALYSER_CHANNEL, "" },
        { NON_AUTOMATABLE_PARAM_ID, SELECTED_CHANNEL, "<b>SELECT CHANNEL:</b> Chose active panel. I channels are linked "
                                                      "pressing L or R buttons automatically unlink them." },
        { NON_AUTOMATABLE_PARAM_ID, -1, "" },
    };

    for (const auto& c : cases)
    {
        // Cases run in order on one bar, so each case also checks that the previous text is
        // replaced, including by an empty one.
        hover (c.hintParamId, c.id);
        EXPECT_EQ (published(), c.text) << c.hintParamId << " = " << c.id;
        EXPECT_EQ (shown(), c.text) << c.hintParamId << " = " << c.id;
    }
}

TEST_F (HintBarTest, KeepsItsTextUntilAControlIsHoveredAndShowsWhatEverWritesTheDisplayId)
{
    manager.setNonAutomatableParamValue (nullptr, AUTOMATABLE_PARAM_ID, HI_CUT_CH1);

    HintBar second (manager);
    // A bar made after the id was written shows the published text at once, without a new hover.
    EXPECT_EQ (second.getFormattedText().getTextView().getText(), published()); // the display id reports at once

    // Writing the description parameter directly shows that text as well.
    manager.setNonAutomatableParamValue (nullptr, HINT_DESCRIPTION, "plain words");
    EXPECT_EQ (shown(), "plain words");
    bool clicksOnIt = true, clicksOnChildren = true;
    bar.getInterceptsMouseClicks (clicksOnIt, clicksOnChildren);
    // Neither the bar nor its children take mouse clicks.
    EXPECT_FALSE (clicksOnIt || clicksOnChildren);
}

TEST_F (HintBarTest, TheHeadingIsBoldAndTheTagsTakeNoRoom)
{
    hover (AUTOMATABLE_PARAM_ID, HI_CUT_CH2);

    auto& text = bar.getFormattedText();
    // 14 is the bar's base font height at scale 1, as the scale test below confirms.
    const auto plain = juce::Font (14.0f), bold = plain.boldened();
    EXPECT_TRUE (drawnIn (text, "HI CUT:", bold, plain));
    EXPECT_TRUE (drawnIn (text, "Attenuate on selected", plain, bold));
    // At most 2 pixels, so the tags are hidden rather than drawn as text.
    EXPECT_LE (shownWidth (text, "<b>"), 2.0f);
    EXPECT_LE (shownWidth (text, "</b>"), 2.0f);
}

TEST (FormattedText, PairsApplyOneAfterAnotherAndUnmatchedTagsStayPlain)
{
    juce::QkFormattedText text;
    text.setBounds (0, 0, 2000, 60);
    text.setBaseFont (juce::Font (28.0f));
    text.defineTokens();

    const auto plain = juce::Font (28.0f), bold = plain.boldened();
    const auto underlined = plain.withStyle (juce::Font::underlined), italic = plain.italicised();

    // The underline pair sits inside a bold pair and an italic pair follows. The last bold start
    // has a stray end of underline and an end tag with no closing bracket.
    const juce::String marked ("<b>Heavy <u>lined words</u> heavy</b> <i>slanted</i> <b>open ended </u>tail</b");
    text.getTextView().setText (marked);
    text.renderText();

    EXPECT_TRUE (drawnIn (text, "Heavy", bold, plain));
    // Compared against bold because, inside the nested pair, the words are drawn in plain weight,
    // not bold.
    EXPECT_TRUE (drawnIn (text, "lined words", underlined, bold)); // the inner pair ends in plain weight
    EXPECT_TRUE (drawnIn (text, "heavy", bold, plain));
    EXPECT_TRUE (drawnIn (text, "slanted", italic, bold));
    EXPECT_TRUE (drawnIn (text, "open ended", plain, bold)); // no end tag after its start tag
    EXPECT_EQ (text.getTextView().getText(), marked);        // the tags stay in the text
}

TEST (HintBarScale, TheFontFollowsTheEditorsGuiScaleWithinItsRange)
{
    ZVEqPluginInstance processor;

    const struct
    {
        double scale;
        // The height is 14 times the scale, held between half and double. For example, 5.0 gives
        // 70, capped at 28; 0.1 gives 1.4, raised to 7. NaN falls back to 14.
        float height;
    } cases[] = { { 1.0, 14.0f }, { 1.5, 21.0f }, { std::nan (""), 14.0f }, { 5.0, 28.0f }, { 0.1, 7.0f } };

    for (const auto& c : cases)
    {
        juce::QkPluginEditor editor (processor);
        editor.editorParams.add (new juce::QkPluginEditor::EditorParam{ c.scale, {} });
        // Index 0 points at the scale parameter just added.
        editor.guiScaleParamIndex = 0;

        HintBar bar (*processor.paramsManager);
        // The bar takes its scale only from an editor that it is a child of.
        editor.addAndMakeVisible (bar);
        bar.setBounds (0, 0, 1000, juce::roundToInt (40 * c.scale));
        EXPECT_FLOAT_EQ (bar.getFormattedText().getBaseFont().getHeight(), c.height) << "scale " << c.scale;
        editor.removeChildComponent (&bar);
    }

    HintBar loose (*processor.paramsManager); // no editor around it
    loose.setBounds (0, 0, 1000, 40);
    EXPECT_FLOAT_EQ (loose.getFormattedText().getBaseFont().getHeight(), 14.0f);
}
