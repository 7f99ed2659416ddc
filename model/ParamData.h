#pragma once

#include <juce_core/juce_core.h>

/** The parameter vocabulary shared by every part of the product: ids, names, defaults and value types.
    Ranges, choice texts and choice conversions are static functions of ZVEqParamsManager. */
namespace ParamData
{
constexpr int numAutomatableParams = 31;
constexpr int numNonAutomatableParams = 64;
constexpr int numSnapshots = 32;

/** Automatable ids. Channel pairs: the even id is channel 1, the next odd id the same control of channel 2. */
enum AutomatableParamEnum
{
    ENGAGE_CH1 = 0,
    ENGAGE_CH2,
    LO_BOOST_CH1,
    LO_BOOST_CH2,
    LO_CUT_CH1,
    LO_CUT_CH2,
    LO_HZ_CH1,
    LO_HZ_CH2,
    HI_BOOST_CURVE_CH1,
    HI_BOOST_CURVE_CH2,
    HI_BOOST_CH1,
    HI_BOOST_CH2,
    HI_BOOST_KHZ_CH1,
    HI_BOOST_KHZ_CH2,
    HI_CUT_CH1,
    HI_CUT_CH2,
    HI_CUT_KHZ_CH1,
    HI_CUT_KHZ_CH2,
    GAIN_CH1,
    GAIN_CH2,
    VALVE_ENGAGE,
    DSP_HPF_FREQUENCY_CH1,
    DSP_HPF_FREQUENCY_CH2,
    DSP_HPF_SLOPE_CH1,
    DSP_HPF_SLOPE_CH2,
    DSP_LPF_FREQUENCY_CH1,
    DSP_LPF_FREQUENCY_CH2,
    DSP_LPF_SLOPE_CH1,
    DSP_LPF_SLOPE_CH2,
    SNAPSHOT,
    CHANNEL_LINKED
};

enum NotAutomatableParamEnum
{
    IS_CONNECTED = 0,
    CONNECTED_DEV_SN,
    CONNECTED_DEV_CHANNEL,
    SHOULD_BE_CONNECTED,
    CONNECTED_DEVICE_INFO,
    PROCESSOR_BUS_COUNT,
    QUANTIZE_KNOBS,
    SCALE_FACTOR,
    SNAPSHOT_VISIBLE,
    CAN_UNDO,
    CAN_REDO,
    CAN_PASTE,
    SELECTED_PRESET,
    HARDWARE_IN_LEVEL_L,
    HARDWARE_IN_LEVEL_R,
    HARDWARE_OUT_LEVEL_L,
    HARDWARE_OUT_LEVEL_R,
    MOUSE_OVER_EDITOR,
    MOUSE_OVER_FILTER,
    MOUSE_DRAG_FILTER,
    MOUSE_OVER_CHART,
    MOUSE_OVER_PARAM,
    SNAPSHOT_ENGAGE,
    SNAPSHOT_LO_BOOST,
    SNAPSHOT_LO_CUT,
    SNAPSHOT_LO_HZ,
    SNAPSHOT_BANDWIDTH,
    SNAPSHOT_HI_BOOST,
    SNAPSHOT_HI_BOOST_KHZ,
    SNAPSHOT_HI_CUT,
    SNAPSHOT_HI_CUT_KHZ,
    SNAPSHOT_GAIN,
    SNAPSHOT_HPF_FREQ,
    SNAPSHOT_HPF_ENGAGE,
    ANALYSER_RESOLUTION,
    ANALYSER_SPEED,
    ANALYSER_SLOPE,
    ANALYSER_ZOOM,
    ANALYSER_FREEZE,
    ANALYSER_ON_OFF,
    ANALYSER_CHANNEL,
    ANALYSER_HEIGHT,
    ANALYSER_SETTINGS_WINDOW_OPEN,
    SELECTED_CHANNEL,
    DOUBLE_WINDOW,
    AUDITING_OPTION,
    FILTER_AUDITION_LEFT,
    FILTER_AUDITION_RIGHT,
    HANDLE_X_DRAG_HPF_LEFT,
    HANDLE_X_DRAG_HPF_RIGHT,
    HANDLE_X_DRAG_LPF_LEFT,
    HANDLE_X_DRAG_LPF_RIGHT,
    HANDLE_XY_DRAG_LO_CUT_LEFT,
    HANDLE_XY_DRAG_LO_CUT_RIGHT,
    HANDLE_XY_DRAG_LO_BOOST_LEFT,
    HANDLE_XY_DRAG_LO_BOOST_RIGHT,
    HANDLE_XY_DRAG_HI_CUT_LEFT,
    HANDLE_XY_DRAG_HI_CUT_RIGHT,
    HANDLE_XYQ_DRAG_HI_BOOST_LEFT,
    HANDLE_XYQ_DRAG_HI_BOOST_RIGHT,
    HINTS_VISIBLE,
    HINT_DESCRIPTION,
    AUTOMATABLE_PARAM_ID,
    NON_AUTOMATABLE_PARAM_ID
};

/** The unit's two channels. A channel-pair id is even for channel 1 (CHANNEL_1) and odd for channel 2. */
enum ChannelId
{
    CHANNEL_1 = 0,
    CHANNEL_2 = 1
};

enum FilterHandleId
{
    HPF_LEFT = 1,
    LPF_LEFT = 2,
    LO_BOOST_LEFT = 4,
    LO_CUT_LEFT = 8,
    HI_BOOST_LEFT = 16,
    HI_CUT_LEFT = 32,
    HPF_RIGHT = HPF_LEFT << 6,
    LPF_RIGHT = LPF_LEFT << 6,
    LO_BOOST_RIGHT = LO_BOOST_LEFT << 6,
    LO_CUT_RIGHT = LO_CUT_LEFT << 6,
    HI_BOOST_RIGHT = HI_BOOST_LEFT << 6,
    HI_CUT_RIGHT = HI_CUT_LEFT << 6,
    NO_HANDLE = 16384
};

enum AuditionFilterId
{
    AUDITION_OFF = 0,
    AUDITION_HPF,
    AUDITION_LPF,
    AUDITION_LO_BOOST,
    AUDITION_LO_CUT,
    AUDITION_HI_BOOST,
    AUDITION_HI_CUT
};

/** Host names of a two-channel processor, closed by "". */
extern const char* const paramName[numAutomatableParams + 1];
/** Host names of a one-channel processor, closed by "". */
extern const char* const paramNameMono[numAutomatableParams + 1];
/** Names of the non-automatable ids, closed by "". */
extern const char* const naParamName[numNonAutomatableParams + 1];

/** Default of each automatable id, in real units. */
extern const float automatableDefault[numAutomatableParams];

/** Default value (and so the value type) of a non-automatable id; an int -1 var outside the table. */
juce::var getNonAutomatableDefault (int id);

/** Whether a non-automatable id is written to the host state and preset files. */
bool isNonAutomatableSaved (int id) noexcept;
} // namespace ParamData
