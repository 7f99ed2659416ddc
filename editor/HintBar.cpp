/*
 * Turns the id of the control under the pointer into help text for the hint bar. The constructor
 * subscribes to the two hover parameters, one for each kind of id. Each change goes to the base
 * class first. The id is then looked up in the automatable or the non-automatable table, and the
 * text is written into displayParamId. Both channels of a control pair share one text, and an id
 * with no entry writes an empty string.
 */
#include "HintBar.h"

#include "model/ParamData.h"

using namespace ParamData;

// The base class is given HINT_DESCRIPTION. The manager is kept so that the destructor and the
// change handler reach the same manager the subscriptions were made on.
HintBar::HintBar (juce::QkParamsManager& m)
    : juce::qk_hint_bar (m, HINT_DESCRIPTION), manager (m)
{
    // No initial report: the bar keeps its text until a control is hovered.
    manager.addNonAutomatableParamListener (this, AUTOMATABLE_PARAM_ID, juce::QkParamsManager::noInitialValue);
    manager.addNonAutomatableParamListener (this, NON_AUTOMATABLE_PARAM_ID, juce::QkParamsManager::noInitialValue);
}

// Unsubscribes in the reverse order of the constructor, from the same manager it subscribed on.
HintBar::~HintBar()
{
    manager.removeNonAutomatableParamListener (this, NON_AUTOMATABLE_PARAM_ID);
    manager.removeNonAutomatableParamListener (this, AUTOMATABLE_PARAM_ID);
}

// The base class handles the change first. The value, cast to int, is then read as a control id of
// the kind the parameter id names, and its text is published with no source component. Any other
// parameter id goes to the base class alone and publishes nothing.
void HintBar::nonAutomatableParamValueChanged (int id, juce::var value)
{
    juce::qk_hint_bar::nonAutomatableParamValueChanged (id, value);

    if (id == AUTOMATABLE_PARAM_ID)
        manager.setNonAutomatableParamValue (nullptr, displayParamId, textForAutomatableId ((int) value));
    else if (id == NON_AUTOMATABLE_PARAM_ID)
        manager.setNonAutomatableParamValue (nullptr, displayParamId, textForNonAutomatableId ((int) value));
}

juce::String HintBar::textForAutomatableId (int id)
{
    // Each pair of case labels is the channel 1 and channel 2 id of one control, so both panels
    // show the same text. Ids without a channel, such as VALVE_ENGAGE and CHANNEL_LINKED, have one
    // label.
    switch (id)
    {
        case ENGAGE_CH1:
        case ENGAGE_CH2:
            return "<b>ENGAGE:</b> Engages the XZVE. When it is off the XZVE is in true bypass.";
        case LO_BOOST_CH1:
        case LO_BOOST_CH2:
            return "<b>LO BOOST:</b> Simultaneously boost (LO BOOST) and attenuate (LO CUT) low band within the same "
                   "shelving band to create a complex curve. 14dB of Boost";
        case LO_CUT_CH1:
        case LO_CUT_CH2:
            return "<b>LO CUT:</b> Simultaneously boost (LO BOOST) and attenuate (LO CUT) low band within the same "
                   "shelving band to create a complex curve. 14dB of Attentuation";
        case LO_HZ_CH1:
        case LO_HZ_CH2:
            return "<b>LO HZ:</b> Low band frequency selector (20-100Hz)";
        case HI_BOOST_CURVE_CH1:
        case HI_BOOST_CURVE_CH2:
            return "<b>HI BOOST CURVE:</b> Also called Band Width (BW). Affects how much boost is applied (Broader = "
                   "reduced boost)";
        case HI_BOOST_CH1:
        case HI_BOOST_CH2:
            return "<b>HI BOOST:</b> Boost center on selected frequency";
        case HI_BOOST_KHZ_CH1:
        case HI_BOOST_KHZ_CH2:
            return "<b>HI BOOST KHZ:</b> High boost frequency selector (3-28kHz)";
        case HI_CUT_CH1:
        case HI_CUT_CH2:
            return "<b>HI CUT:</b> Attenuate on selected frequency";
        case HI_CUT_KHZ_CH1:
        case HI_CUT_KHZ_CH2:
            return "<b>HI CUT KHZ:</b> High cut frequency selector (5-20kHz)";
        case GAIN_CH1:
        case GAIN_CH2:
            // Built at run time by joining a character made from its code point to the rest of the
            // text.
            return "<b>GAIN:</b> " + juce::String::charToString ((juce::juce_wchar) 0x00B1) + "8dB output gain";
        case VALVE_ENGAGE:
            return "<b>PIRNO:</b> Flat/Heat switcher. When HEAT is enabled internal gain stage drives vacuum tube "
                   "harder to add saturation and color to the sound. Output pad is applied simultaneously to keep "
                   "overall gain constant.";
        case DSP_HPF_FREQUENCY_CH1:
        case DSP_HPF_FREQUENCY_CH2:
            return "<b>DSP HPF FREQ:</b> Adjust digital high pass filter frequency.";
        case DSP_HPF_SLOPE_CH1:
        case DSP_HPF_SLOPE_CH2:
            return "<b>DSP HPF SLOPE:</b> digital HPF slope selector (12-24 dB per octave). When set to off the HPF "
                   "is bypassed.";
        case DSP_LPF_FREQUENCY_CH1:
        case DSP_LPF_FREQUENCY_CH2:
            return "<b>DSP LPF FREQ:</b> Adjust digital low pass filter frequency.";
        case DSP_LPF_SLOPE_CH1:
        case DSP_LPF_SLOPE_CH2:
            return "<b>DSP LPF SLOPE:</b> digital LPF slope selector (12-24 dB per octave). When set to off the LPF "
                   "is bypassed.";
        case CHANNEL_LINKED:
            return "<b>CHANNEL LINK:</b> Linking channels settings. When channel link is active then on both channels "
                   "are applied the same settings.";
        // Any id not listed gives an empty string, which the change handler still publishes.
        default:
            return {};
    }
}

juce::String HintBar::textForNonAutomatableId (int id)
{
    switch (id)
    {
        // All four meter ids, input and output of both sides, share the one meter text.
        case HARDWARE_IN_LEVEL_L:
        case HARDWARE_IN_LEVEL_R:
        case HARDWARE_OUT_LEVEL_L:
        case HARDWARE_OUT_LEVEL_R:
            return "<b>LEVEL METERS:</b> Input level meters. It only shows gear inpul signal, so when gear XZVE is "
                   "disconnected then level meters show nothing.";
        case ANALYSER_ON_OFF:
            return "<b>ANALYSER:</b> Press to open/close frequency analyser and EQ chart.";
        case ANALYSER_SETTINGS_WINDOW_OPEN:
            return "<b>ANALYSER SETTINGS:</b> Press to open analyser settings panel.";
        case SELECTED_CHANNEL:
            return "<b>SELECT CHANNEL:</b> Chose active panel. I channels are linked pressing L or R buttons "
                   "automatically unlink them.";
        case DOUBLE_WINDOW:
            return "<b>DOUBLE PANEL:</b> Allows to open double panel to see both channels settings. If the button is "
                   "inactive, it means the plugin is launched in mono mode.";
        case AUDITING_OPTION:
            return "<b>AUDITION:</b> When enabled then adjusting EQ params automatically separates selected frequency "
                   "to hear changes more distinguish.";
        // An unlisted id gives an empty string, as in the automatable table.
        default:
            return {};
    }
}
