/*
 * Defines the tables declared in the header: the host names in two-channel and one-channel form,
 * the names of the non-automatable ids, the automatable defaults, the default var of each
 * non-automatable id and whether that id is saved. Every table is indexed directly by the enum
 * ids, so entries must follow the enum order exactly. Adding an id means inserting it at the same
 * position in each table and adding its case to the functions below.
 */
#include "ParamData.h"

namespace ParamData
{
// Entry i names automatable id i, so the CH1 and CH2 names alternate exactly as the channel-pair
// ids do.
const char* const paramName[numAutomatableParams + 1] = {
    "ENGAGE (CH1)",
    "ENGAGE (CH2)",
    "LO BOOST (CH1)",
    "LO BOOST (CH2)",
    "LO CUT (CH1)",
    "LO CUT (CH2)",
    "LO Hz (CH1)",
    "LO Hz (CH2)",
    "HI BOOST CURVE (CH1)",
    "HI BOOST CURVE (CH2)",
    "HI BOOST (CH1)",
    "HI BOOST (CH2)",
    "HI BOOST KHz (CH1)",
    "HI BOOST KHz (CH2)",
    "HI CUT (CH1)",
    "HI CUT (CH2)",
    "HI CUT KHz (CH1)",
    "HI CUT KHz (CH2)",
    "GAIN (CH1)",
    "GAIN (CH2)",
    "VALVE ENGAGE",
    "DSP HPF FREQUENCY (CH1)",
    "DSP HPF FREQUENCY (CH2)",
    "DSP HPF SLOPE (CH1)",
    "DSP HPF SLOPE (CH2)",
    "DSP LPF FREQUENCY (CH1)",
    "DSP LPF FREQUENCY (CH2)",
    "DSP LPF SLOPE (CH1)",
    "DSP LPF SLOPE (CH2)",
    "SNAPSHOT",
    "CHANNEL LINKED",
    ""
};

// Same indexing as paramName. Every channel-2 slot and CHANNEL LINKED are empty, so switching to
// these names blanks those adapters' names while VALVE ENGAGE and SNAPSHOT keep their text.
const char* const paramNameMono[numAutomatableParams + 1] = {
    "ENGAGE", "", "LO BOOST", "", "LO CUT", "", "LO Hz", "", "HI BOOST CURVE", "", "HI BOOST", "", "HI BOOST KHz", "", "HI CUT", "", "HI CUT KHz", "", "GAIN", "", "VALVE ENGAGE", "DSP HPF FREQUENCY", "", "DSP HPF SLOPE", "", "DSP LPF FREQUENCY", "", "DSP LPF SLOPE", "", "SNAPSHOT", "", ""
};

// Indexed by NotAutomatableParamEnum. Too many entries fails to compile, but too few leaves
// trailing null pointers rather than an error, so the count has to be kept equal to the enum by
// hand.
const char* const naParamName[numNonAutomatableParams + 1] = {
    "IS CONNECTED",
    "CONNECTED DEV SN",
    "CONNECTED DEV CHANNEL",
    "SHOULD BE CONNECTED",
    "CONNECTED DEVICE INFO",
    "PROCESSOR BUS COUNT",
    "QUANTIZE KNOBS",
    "SCALE FACTOR",
    "SNAPSHOT VISIBLE",
    "CAN UNDO",
    "CAN REDO",
    "CAN PASTE",
    "SELECTED PRESET",
    "HARDWARE IN LEVEL L",
    "HARDWARE IN LEVEL R",
    "HARDWARE OUT LEVEL L",
    "HARDWARE OUT LEVEL R",
    "MOUSE OVER EDITOR",
    "MOUSE OVER FILTER",
    "MOUSE DRAG FILTER",
    "MOUSE OVER CHART",
    "MOUSE OVER PARAM",
    "SNAPSHOT ENGAGE",
    "SNAPSHOT LO BOOST",
    "SNAPSHOT LO CUT",
    "SNAPSHOT LO HZ",
    "SNAPSHOT BANDWIDTH",
    "SNAPSHOT HI BOOST",
    "SNAPSHOT HI BOOST KHZ",
    "SNAPSHOT HI CUT",
    "SNAPSHOT HI CUT KHZ",
    "SNAPSHOT GAIN",
    "SNAPSHOT HPF FREQ",
    "SNAPSHOT HPF ENGAGE",
    "ANALYSER RESOLUTION",
    "ANALYSER SPEED",
    "ANALYSER SLOPE",
    "ANALYSER ZOOM",
    "ANALYSER FREEZE",
    "ANALYSER ON/OFF",
    "ANALYSER CHANNEL",
    "ANALYSER HEIGHT",
    "ANALYSER SETTINGS WINDOW OPEN",
    "SELECTED CHANNEL",
    "DOUBLE WINDOW",
    "AUDITING OPTION",
    "FILTER AUDITION (LEFT)",
    "FILTER AUDITION (RIGHT)",
    "HANDLE X DRAG HPF (LEFT)",
    "HANDLE X DRAG HPF (RIGHT)",
    "HANDLE X DRAG LPF (LEFT)",
    "HANDLE X DRAG LPF (RIGHT)",
    "HANDLE XY DRAG LO CUT (LEFT)",
    "HANDLE XY DRAG LO CUT (RIGHT)",
    "HANDLE XY DRAG LO BOOST (LEFT)",
    "HANDLE XY DRAG LO BOOST (RIGHT)",
    "HANDLE XY DRAG HI CUT (LEFT)",
    "HANDLE XY DRAG HI CUT (RIGHT)",
    "HANDLE XYQ DRAG HI BOOST (LEFT)",
    "HANDLE XYQ DRAG HI BOOST (RIGHT)",
    "HINTS VISIBLE",
    "HINT DESCRIPTION",
    "AUTOMATABLE PARAM ID",
    "NON AUTOMATABLE PARAM ID",
    ""
};

// Both channels of a pair share one default. LO Hz 20, HI BOOST KHz 3000 and HI CUT KHz 5000 are
// each the lowest legal value of their mapping, and the slopes start at 0, which is OFF. ENGAGE
// and CHANNEL LINKED start ON.
const float automatableDefault[numAutomatableParams] = {
    1.0f, 1.0f, // ENGAGE
    0.0f,
    0.0f, // LO BOOST
    0.0f,
    0.0f, // LO CUT
    20.0f,
    20.0f, // LO Hz
    0.0f,
    0.0f, // HI BOOST CURVE
    0.0f,
    0.0f, // HI BOOST
    3000.0f,
    3000.0f, // HI BOOST KHz
    0.0f,
    0.0f, // HI CUT
    5000.0f,
    5000.0f, // HI CUT KHz
    0.0f,
    0.0f, // GAIN
    0.0f, // VALVE ENGAGE
    20.0f,
    20.0f, // DSP HPF FREQUENCY
    0.0f,
    0.0f, // DSP HPF SLOPE
    20000.0f,
    20000.0f, // DSP LPF FREQUENCY
    0.0f,
    0.0f, // DSP LPF SLOPE
    0.0f, // SNAPSHOT
    1.0f  // CHANNEL LINKED
};

namespace
{
    // Turns a brace list of numbers into an array-valued var, with one double element per number
    // in the given order.
    juce::var numberArray (std::initializer_list<double> values)
    {
        juce::Array<juce::var> items;

        for (auto v : values)
            items.add (v);

        return items;
    }
} // namespace

// The type of each returned var is the type that id carries. The int64 zero makes CONNECTED_DEV_SN
// 64-bit, and the double literals make the levels and the analyser speed, slope and zoom floating
// point. Ids with no case fall out of the switch into the snapshot-flag test and then the -1
// fallback.
juce::var getNonAutomatableDefault (int id)
{
    switch (id)
    {
        case IS_CONNECTED:
            return false;
        case CONNECTED_DEV_SN:
            return (juce::int64) 0;
        case CONNECTED_DEV_CHANNEL:
            return 0;
        case SHOULD_BE_CONNECTED:
            return true;
        case CONNECTED_DEVICE_INFO:
            return -1;
        case PROCESSOR_BUS_COUNT:
            return 2;
        case QUANTIZE_KNOBS:
            return false;
        case SCALE_FACTOR:
            return 1.0;
        case SNAPSHOT_VISIBLE:
            return false;
        case CAN_UNDO:
            return false;
        case CAN_REDO:
            return false;
        case CAN_PASTE:
            return false;
        case SELECTED_PRESET:
            return juce::String ("Default");
        case HARDWARE_IN_LEVEL_L:
        case HARDWARE_IN_LEVEL_R:
        case HARDWARE_OUT_LEVEL_L:
        case HARDWARE_OUT_LEVEL_R:
            // Every hardware meter starts at -100. setNonAutomatableParamValue writes the same
            // value to the four meters when the unit disconnects.
            return -100.0;
        case MOUSE_OVER_EDITOR:
            return false;
        case MOUSE_OVER_FILTER:
        case MOUSE_DRAG_FILTER:
            return (int) NO_HANDLE;
        case MOUSE_OVER_CHART:
            return false;
        case MOUSE_OVER_PARAM:
            // The lowest int, a value no parameter id can take, since all ids start at 0.
            return (int) std::numeric_limits<int>::min();
        case ANALYSER_RESOLUTION:
            return 8;
        case ANALYSER_SPEED:
            return 0.75;
        case ANALYSER_SLOPE:
            return 0.0;
        case ANALYSER_ZOOM:
            return -80.0;
        case ANALYSER_FREEZE:
            return false;
        case ANALYSER_ON_OFF:
            return false;
        case ANALYSER_CHANNEL:
            return 2;
        case ANALYSER_HEIGHT:
            return 1;
        case ANALYSER_SETTINGS_WINDOW_OPEN:
            return false;
        case SELECTED_CHANNEL:
            return 0;
        case DOUBLE_WINDOW:
            return false;
        case AUDITING_OPTION:
            return false;
        case FILTER_AUDITION_LEFT:
        case FILTER_AUDITION_RIGHT:
            return (int) AUDITION_OFF;
        case HANDLE_X_DRAG_HPF_LEFT:
        case HANDLE_X_DRAG_HPF_RIGHT:
            return 20.0;
        case HANDLE_X_DRAG_LPF_LEFT:
        case HANDLE_X_DRAG_LPF_RIGHT:
            return 20000.0;
        case HANDLE_XY_DRAG_LO_CUT_LEFT:
        case HANDLE_XY_DRAG_LO_CUT_RIGHT:
        case HANDLE_XY_DRAG_LO_BOOST_LEFT:
        case HANDLE_XY_DRAG_LO_BOOST_RIGHT:
            // The XY handles take two elements and the XYQ handle takes three. In each case the
            // first element equals the matching frequency default: 20 for LO Hz, 5000 for HI CUT
            // and 3000 for HI BOOST.
            return numberArray ({ 20.0, 0.0 });
        case HANDLE_XY_DRAG_HI_CUT_LEFT:
        case HANDLE_XY_DRAG_HI_CUT_RIGHT:
            return numberArray ({ 5000.0, 0.0 });
        case HANDLE_XYQ_DRAG_HI_BOOST_LEFT:
        case HANDLE_XYQ_DRAG_HI_BOOST_RIGHT:
            return numberArray ({ 3000.0, 0.0, 0.0 });
        case HINTS_VISIBLE:
            return false;
        case HINT_DESCRIPTION:
            return juce::String();
        case AUTOMATABLE_PARAM_ID:
        case NON_AUTOMATABLE_PARAM_ID:
            return -1;
        default:
            break;
    }

    // The snapshot recall flags (22 to 33) are bools, on by default.
    if (id >= SNAPSHOT_ENGAGE && id <= SNAPSHOT_HPF_ENGAGE)
        return true;

    return -1;
}

// Depends on enum order. The ranges keep ids 0 to 4, 6 to 12, 22 to 41, 43 to 45 and 60. They
// leave out PROCESSOR BUS COUNT, the hardware levels, the mouse ids, ANALYSER SETTINGS WINDOW
// OPEN, the audition and handle-drag ids, HINT DESCRIPTION and the two param-id slots. Any id
// outside the table gives false.
bool isNonAutomatableSaved (int id) noexcept
{
    return (id >= IS_CONNECTED && id <= CONNECTED_DEVICE_INFO)
           || (id >= QUANTIZE_KNOBS && id <= SELECTED_PRESET)
           || (id >= SNAPSHOT_ENGAGE && id <= ANALYSER_HEIGHT)
           || (id >= SELECTED_CHANNEL && id <= AUDITING_OPTION)
           || id == HINTS_VISIBLE;
}
} // namespace ParamData
