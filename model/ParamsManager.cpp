/*
 * Turns each automatable id into a host parameter with its range, choice texts and value
 * conversions. Custom NormalisableRanges snap LO Hz, HI BOOST KHz, HI CUT KHz and HI CUT to fixed
 * value sets, using this file's half-even rounding. The constructor builds one host adapter per
 * automatable id, plus one default and one thread barrier per non-automatable id, and then the
 * stereo linkers that pair the channels. Writes go through setParamValue, which also records each
 * value in the current snapshot. Choosing a SNAPSHOT queues an asynchronous recall of that
 * snapshot, filtered by the per-band recall flags.
 */
#include "ParamsManager.h"

using namespace ParamData;

namespace
{
// Legal values of the custom mappings.
constexpr float loHzValues[] = { 20.0f, 30.0f, 60.0f, 100.0f };
// Ten values, indexed 0 to 9 both by hiBoostKhzIndex and by the normalised position times 9.
constexpr float hiBoostKhzValues[] = { 3000.0f, 4000.0f, 5000.0f, 6000.0f, 8000.0f, 10000.0f, 12000.0f, 16000.0f, 20000.0f, 28000.0f };
// The nine boundaries lie half-way between neighbouring values, and a value equal to a boundary
// counts as the upper one. So 7000 gives index 4 (8000), while 6999 gives index 3 (6000).
constexpr float hiBoostKhzBoundaries[] = { 3500.0f, 4500.0f, 5500.0f, 7000.0f, 9000.0f, 11000.0f, 14000.0f, 18000.0f, 24000.0f };
constexpr float hiCutKhzValues[] = { 5000.0f, 10000.0f, 20000.0f };

// HI CUT knob stops in tenths of a knob position, ascending.
constexpr int hiCutStops[] = { 0, 3, 7, 11, 14, 18, 22, 25, 29, 33, 37, 40, 44, 48, 51, 55, 59, 62, 66, 70, 74, 77, 79, 81, 83, 85, 87, 88, 90, 92, 94, 96, 98, 100 };
// 34 stops, from tenth 0 to tenth 100, which is knob value 0.0 to 10.0.
constexpr int numHiCutStops = (int) std::size (hiCutStops);

// Single-precision constants widened to double, as the unit's firmware tables hold them.
constexpr double interval01 = (double) 0.1f;
constexpr double interval001 = (double) 0.01f;
// 10/33 splits the 0 to 10 span into 33 equal steps, one fewer than the number of stops. It serves
// only as the step reported for the HI CUT range.
constexpr double hiCutInterval = (double) (10.0f / 33.0f);

// The thresholds 25, 45 and 80 lie half-way between 20, 30, 60 and 100, so a value maps to its
// nearest legal value and a tie goes to the higher one. For example, 45 gives index 2 (60).
int loHzIndex (double v) noexcept { return v < 25.0 ? 0 : v < 45.0 ? 1
                                                      : v < 80.0   ? 2
                                                                   : 3; }
// 7500 and 15000 are the midpoints of 5000/10000 and 10000/20000. Anything at or above 15000 gives
// index 2.
int hiCutKhzIndex (double v) noexcept { return v < 7500.0 ? 0 : v < 15000.0 ? 1
                                                                            : 2; }

// Counts the boundaries at or below v. Because the boundaries ascend, the count is the index of
// the nearest value: 0 for anything under 3500 and 9 from 24000 up.
int hiBoostKhzIndex (double v) noexcept
{
    int k = 0;

    for (auto boundary : hiBoostKhzBoundaries)
        if ((double) boundary <= v)
            ++k;

    return k;
}

/** The stop nearest to t; half-way between two stops the larger wins. */
int nearestHiCutStop (int t) noexcept
{
    // Values below tenth 0 or above tenth 100 clamp to the end stops, so the search below always
    // starts inside the table.
    if (t <= hiCutStops[0])
        return hiCutStops[0];

    if (t >= hiCutStops[numHiCutStops - 1])
        return hiCutStops[numHiCutStops - 1];

    // Invariant: hiCutStops[lo] <= t < hiCutStops[hi]. The loop halves the gap until the two stops
    // are neighbours.
    int lo = 0, hi = numHiCutStops - 1;

    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;

        if (hiCutStops[mid] <= t)
            lo = mid;
        else
            hi = mid;
    }

    // The strict comparison sends ties up. For t = 5, which lies 2 from stop 3 and 2 from stop 7,
    // the result is 7; t = 4 gives 3.
    return (t - hiCutStops[lo] < hiCutStops[hi] - t) ? hiCutStops[lo] : hiCutStops[hi];
}

juce::NormalisableRange<double> linearRange (double start, double end, double interval)
{
    return { start, end, interval };
}

// Position p maps to index p times 3, rounded half-even and clamped to 0..3. So p = 0.5 gives 1.5,
// which rounds to 2, which is 60 Hz. The inverse returns the index divided by 3, and the snap
// sends any value to its nearest legal value through loHzIndex.
juce::NormalisableRange<double> loHzRange()
{
    return { 20.0, 100.0, [] (double, double, double p)
             { return (double) loHzValues[juce::jlimit (0, 3, ZVEqParamsManager::roundHalfEven (p * 3.0))]; },
             [] (double, double, double v)
             { return loHzIndex (v) / 3.0; },
             [] (double, double, double v)
             { return (double) loHzValues[loHzIndex (v)]; } };
}

// Same scheme with ten values. p = 0.5 gives 4.5, which rounds to the even 4, which is 8000, not
// 10000.
juce::NormalisableRange<double> hiBoostKhzRange()
{
    return { 3000.0, 28000.0, [] (double, double, double p)
             { return (double) hiBoostKhzValues[juce::jlimit (0, 9, ZVEqParamsManager::roundHalfEven (p * 9.0))]; },
             [] (double, double, double v)
             { return hiBoostKhzIndex (v) / 9.0; },
             [] (double, double, double v)
             { return (double) hiBoostKhzValues[hiBoostKhzIndex (v)]; } };
}

// Three values. p = 0.25 gives 0.5, which rounds to 0 (5000); p = 0.75 gives 1.5, which rounds to
// 2 (20000).
juce::NormalisableRange<double> hiCutKhzRange()
{
    return { 5000.0, 20000.0, [] (double, double, double p)
             { return (double) hiCutKhzValues[juce::jlimit (0, 2, ZVEqParamsManager::roundHalfEven (p * 2.0))]; },
             [] (double, double, double v)
             { return hiCutKhzIndex (v) / 2.0; },
             [] (double, double, double v)
             { return (double) hiCutKhzValues[hiCutKhzIndex (v)]; } };
}

// Works in tenths. The normalised position times 100, or the knob value times 10, is rounded to a
// whole tenth and snapped to the nearest stop. So knob value 0.5 becomes tenth 5, then stop 7,
// which is knob 0.7 and position 0.07.
juce::NormalisableRange<double> hiCutRange()
{
    juce::NormalisableRange<double> range{
        0.0,
        10.0,
        [] (double, double, double p)
        { return nearestHiCutStop (ZVEqParamsManager::roundHalfEven (p * 100.0)) / 10.0; },
        [] (double, double, double v)
        { return nearestHiCutStop (ZVEqParamsManager::roundHalfEven (v * 10.0)) / 100.0; },
        [] (double, double, double v)
        { return nearestHiCutStop (ZVEqParamsManager::roundHalfEven (v * 10.0)) / 10.0; }
    };
    // The function constructor leaves the interval at zero. Setting it afterwards gives the range
    // a step size, while the snap function still decides which values are legal.
    range.interval = hiCutInterval;
    return range;
}

// Ids that get a two-state adapter in createHostParameter.
bool isBoolId (int id) noexcept
{
    return id == ENGAGE_CH1 || id == ENGAGE_CH2 || id == VALVE_ENGAGE || id == CHANNEL_LINKED;
}

// Ids whose adapter pairs a range with choice texts. The slopes use a plain 0 to 24 range with
// step 12 rather than a custom mapping.
bool isRangedChoiceId (int id) noexcept
{
    switch (id)
    {
        case LO_HZ_CH1:
        case LO_HZ_CH2:
        case HI_BOOST_KHZ_CH1:
        case HI_BOOST_KHZ_CH2:
        case HI_CUT_KHZ_CH1:
        case HI_CUT_KHZ_CH2:
        case DSP_HPF_SLOPE_CH1:
        case DSP_HPF_SLOPE_CH2:
        case DSP_LPF_SLOPE_CH1:
        case DSP_LPF_SLOPE_CH2:
            return true;
        default:
            return false;
    }
}
} // namespace

//==============================================================================
int ZVEqParamsManager::roundHalfEven (double x) noexcept
{
    // Adding 1.5 * 2^52 leaves the rounded integer in the low mantissa bits (current rounding mode:
    // to nearest, ties to even).
    const double shifted = x + 6755399441055744.0;
    juce::int64 bits;
    // memcpy reads the double's bit pattern into an integer without breaking aliasing rules.
    std::memcpy (&bits, &shifted, sizeof (bits));
    // The low 32 bits hold the result in two's complement, so the cast back also yields negatives.
    // For example, 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2. Results outside int range do not
    // survive the 32-bit cut.
    return (int) (juce::uint32) (bits & 0xffffffff);
}

// Ranges are in real units. The default case, a linear 0 to 1 range with no step, covers ENGAGE,
// VALVE ENGAGE, SNAPSHOT, CHANNEL LINKED and any id outside the table.
juce::NormalisableRange<double> ZVEqParamsManager::getRangeForId (int id)
{
    switch (id)
    {
        case LO_BOOST_CH1:
        case LO_BOOST_CH2:
        case LO_CUT_CH1:
        case LO_CUT_CH2:
        case HI_BOOST_CURVE_CH1:
        case HI_BOOST_CURVE_CH2:
        case HI_BOOST_CH1:
        case HI_BOOST_CH2:
            return linearRange (0.0, 10.0, interval01);

        case LO_HZ_CH1:
        case LO_HZ_CH2:
            return loHzRange();
        case HI_BOOST_KHZ_CH1:
        case HI_BOOST_KHZ_CH2:
            return hiBoostKhzRange();
        case HI_CUT_CH1:
        case HI_CUT_CH2:
            return hiCutRange();
        case HI_CUT_KHZ_CH1:
        case HI_CUT_KHZ_CH2:
            return hiCutKhzRange();
        case GAIN_CH1:
        case GAIN_CH2:
            return linearRange (-8.0, 8.0, interval01);

        case DSP_HPF_FREQUENCY_CH1:
        case DSP_HPF_FREQUENCY_CH2:
            return linearRange (20.0, 500.0, interval001);

        case DSP_LPF_FREQUENCY_CH1:
        case DSP_LPF_FREQUENCY_CH2:
            return linearRange (1000.0, 20000.0, interval001);

        case DSP_HPF_SLOPE_CH1:
        case DSP_HPF_SLOPE_CH2:
        case DSP_LPF_SLOPE_CH1:
        case DSP_LPF_SLOPE_CH2:
            // Step 12 leaves only 0, 12 and 24, matching the three slope choices.
            return linearRange (0.0, 24.0, 12.0);

        default:
            return linearRange (0.0, 1.0, 0.0);
    }
}

// Returns the choice texts in index order. Ids without choices get two placeholder texts.
juce::StringArray ZVEqParamsManager::getChoicesForId (int id)
{
    switch (id)
    {
        case ENGAGE_CH1:
        case ENGAGE_CH2:
        case VALVE_ENGAGE:
        case CHANNEL_LINKED:
            return { "OFF", "ON" };

        case LO_HZ_CH1:
        case LO_HZ_CH2:
            return { "20", "30", "60", "100" };

        case HI_BOOST_KHZ_CH1:
        case HI_BOOST_KHZ_CH2:
            return { "3k", "4k", "5k", "6k", "8k", "10k", "12k", "16k", "20k", "28k" };

        case HI_CUT_KHZ_CH1:
        case HI_CUT_KHZ_CH2:
            return { "5k", "10k", "20k" };

        case DSP_HPF_SLOPE_CH1:
        case DSP_HPF_SLOPE_CH2:
        case DSP_LPF_SLOPE_CH1:
        case DSP_LPF_SLOPE_CH2:
            return { "OFF", "12", "24" };

        case SNAPSHOT:
        {
            juce::StringArray texts;

            // One text per snapshot, counting from 1.
            for (int i = 1; i <= numSnapshots; ++i)
                texts.add (juce::String (i));

            return texts;
        }

        default:
            return { "CHOICE 1", "CHOICE 2" };
    }
}

// Maps a real-unit value to its choice index using the same nearest-value thresholds as the
// ranges, so values between legal ones are accepted. Ids without choices give 0.
int ZVEqParamsManager::getIdFromChoiceValue (int id, float value)
{
    const auto v = (double) value;

    switch (id)
    {
        case ENGAGE_CH1:
        case ENGAGE_CH2:
        case VALVE_ENGAGE:
        case CHANNEL_LINKED:
            // Half-even rounding makes 0.5 count as OFF and anything just above it count as ON.
            // Any value that rounds to nonzero, negatives included, gives 1.
            return roundHalfEven (v) != 0 ? 1 : 0;

        case LO_HZ_CH1:
        case LO_HZ_CH2:
            return loHzIndex (v);
        case HI_BOOST_KHZ_CH1:
        case HI_BOOST_KHZ_CH2:
            return hiBoostKhzIndex (v);
        case HI_CUT_KHZ_CH1:
        case HI_CUT_KHZ_CH2:
            return hiCutKhzIndex (v);

        case DSP_HPF_SLOPE_CH1:
        case DSP_HPF_SLOPE_CH2:
        case DSP_LPF_SLOPE_CH1:
        case DSP_LPF_SLOPE_CH2:
            // 6 and 18 are the midpoints between 0, 12 and 24.
            return v < 6.0 ? 0 : v < 18.0 ? 1
                                          : 2;

        case SNAPSHOT:
            // The snapshot number is one more than the stored value: value 0 gives 1 and value 31
            // gives 32. getValueFromChoiceId subtracts the one again.
            return roundHalfEven (v) + 1;

        default:
            return 0;
    }
}

// Inverse of getIdFromChoiceValue. For the three frequency choices, any index outside the table,
// negatives included, gives the last value.
float ZVEqParamsManager::getValueFromChoiceId (int id, int index)
{
    switch (id)
    {
        case ENGAGE_CH1:
        case ENGAGE_CH2:
        case VALVE_ENGAGE:
        case CHANNEL_LINKED:
            return (float) index;

        case LO_HZ_CH1:
        case LO_HZ_CH2:
            // isPositiveAndBelow (index, 3) accepts only 0 to 2. Index 3 and every other index
            // take the 100 branch, which is also the value of loHzValues[3].
            return juce::isPositiveAndBelow (index, 3) ? loHzValues[index] : 100.0f;

        case HI_BOOST_KHZ_CH1:
        case HI_BOOST_KHZ_CH2:
            return juce::isPositiveAndBelow (index, 9) ? hiBoostKhzValues[index] : 28000.0f;

        case HI_CUT_KHZ_CH1:
        case HI_CUT_KHZ_CH2:
            return juce::isPositiveAndBelow (index, 2) ? hiCutKhzValues[index] : 20000.0f;

        case DSP_HPF_SLOPE_CH1:
        case DSP_HPF_SLOPE_CH2:
        case DSP_LPF_SLOPE_CH1:
        case DSP_LPF_SLOPE_CH2:
            // Index 0 is OFF and 1 is 12. Every other index, negatives included, gives 24.
            return index == 0 ? 0.0f : index == 1 ? 12.0f
                                                  : 24.0f;

        case SNAPSHOT:
            return (float) (index - 1);

        default:
            return 0.0f;
    }
}

//==============================================================================
ZVEqParamsManager::ZVEqParamsManager (juce::QkPluginInstance& owner)
    : juce::QkParamsManager (owner), undoHistory (*this), presetStore (*this)
{
    // Runs in id order, and the appends and hostParameters slots below follow that order.
    for (int id = 0; id < numAutomatableParams; ++id)
    {
        auto* adapter = createHostParameter (id);
        hostParameters[(size_t) id] = adapter;

        // The model starts at what the adapter holds, i.e. the snapped default.
        const auto initial = (float) adapter->getRange().convertFrom0to1 ((double) adapter->getValue());
        appendAutomatableParameter (adapter, initial);
        addParamListener (adapter, id, noInitialValue);

        // The snapshots and the undo history start from the table default itself, while the model
        // took the adapter's snapped value above.
        presetStore.setValueInAllSnapshots (id, automatableDefault[id]);
        undoHistory.setInitialValue (id, automatableDefault[id]);
        addParamListener (&undoHistory, id, noInitialValue);
    }

    for (int id = 0; id < numNonAutomatableParams; ++id)
    {
        // Appended in id order, and threadBarriers is filled in the same order. So
        // threadBarriers[id] belongs to that id, which setNonAutomatableParamValue relies on.
        appendNonAutomatableParameter (getNonAutomatableDefault (id));
        threadBarriers.add (new juce::ThreadBarierNonAutomatableParameter (*this, id));
    }

    // Links each channel pair under CHANNEL LINKED. first runs 0, 2 and so on to 18, jumps from 20
    // to 21, then takes 21, 23, 25 and 27. That gives 14 linkers and stops before SNAPSHOT.
    for (int first = ENGAGE_CH1; first < SNAPSHOT; first += 2)
    {
        if (first == VALVE_ENGAGE)
            ++first; // no partner; the digital-filter pairs start one id later

        stereoLinkers.add (new juce::QkStereoParameterLinker (*this, first, first + 1, CHANNEL_LINKED));
    }
}

ZVEqParamsManager::~ZVEqParamsManager()
{
    // The adapters belong to the processor, which deletes them after us.
    hostParameters.fill (nullptr);

    for (int id = 0; id < numAutomatableParams; ++id)
        removeParamListener (&undoHistory, id);

    // The linkers and then the barriers are removed last-to-first, the reverse of their creation
    // order.
    for (int i = stereoLinkers.size(); --i >= 0;)
        stereoLinkers.remove (i);

    for (int i = threadBarriers.size(); --i >= 0;)
        threadBarriers.remove (i);

    // Drops any snapshot recall still queued, so handleAsyncUpdate cannot run after the manager is
    // gone.
    cancelPendingUpdate();
}

// The checks run in order: the four on/off ids, then SNAPSHOT, then the ranged choices. Every
// remaining id becomes a continuous parameter with its getRangeForId range. Names always start in
// two-channel form, and renameHostParameters switches them later.
juce::QkDawParameter* ZVEqParamsManager::createHostParameter (int id)
{
    const juce::String name (paramName[id]);
    const auto defaultValue = automatableDefault[id];

    if (isBoolId (id))
        return new juce::QkDawParameterBool (*this, id, name, (int) defaultValue, {});

    if (id == SNAPSHOT)
        return new juce::QkSnapshotParameter (*this, id, name, (int) defaultValue, {});

    if (isRangedChoiceId (id))
        return new juce::QkDawParameterRangedChoice (*this, id, name, getRangeForId (id), getChoicesForId (id), defaultValue, {});

    return new juce::QkDawParameter (*this, id, name, getRangeForId (id), defaultValue, {});
}

juce::QkDawParameter* ZVEqParamsManager::getHostParameter (int id) const noexcept
{
    // Null for ids outside 0 to 30, and for every id once the destructor has cleared the array.
    return juce::isPositiveAndBelow (id, numAutomatableParams) ? hostParameters[(size_t) id] : nullptr;
}

bool ZVEqParamsManager::hasTwoChannels() const
{
    return hasTwoChannels ((int) getNonAutomatableParamValue (PROCESSOR_BUS_COUNT));
}

int ZVEqParamsManager::shownChannel (int busCount, int selectedChannel) noexcept
{
    // With one channel the selection is ignored and channel 0 is shown.
    return hasTwoChannels (busCount) ? selectedChannel : 0;
}

int ZVEqParamsManager::shownChannel (const juce::var& selectedChannel) const
{
    return shownChannel ((int) getNonAutomatableParamValue (PROCESSOR_BUS_COUNT), (int) selectedChannel);
}

int ZVEqParamsManager::shownChannel() const
{
    return shownChannel (getNonAutomatableParamValue (SELECTED_CHANNEL));
}

void ZVEqParamsManager::renameHostParameters (bool mono)
{
    // Slots already cleared to null are skipped. In mono form the channel-2 and CHANNEL LINKED
    // adapters get empty names.
    for (int id = 0; id < numAutomatableParams; ++id)
        if (auto* adapter = hostParameters[(size_t) id])
            adapter->setName (mono ? paramNameMono[id] : paramName[id]);
}

//==============================================================================
int ZVEqParamsManager::snapshotIndexForValue (float value) noexcept
{
    if (!std::isfinite (value))
        return 0;

    // Truncates toward zero and clamps, so 3.9 gives 3, -0.5 gives 0 and 40 gives 31. NaN and
    // infinities give 0.
    return (int) juce::jlimit (0.0f, (float) (numSnapshots - 1), std::trunc (value));
}

int ZVEqParamsManager::recallFlagForId (int id) noexcept
{
    // One flag per front-panel band, each naming a channel pair. VALVE ENGAGE, the low-pass filter and
    // CHANNEL LINKED have no flag of their own and are always recalled.
    switch (id)
    {
        case ENGAGE_CH1:
        case ENGAGE_CH2:
            return SNAPSHOT_ENGAGE;
        case LO_BOOST_CH1:
        case LO_BOOST_CH2:
            return SNAPSHOT_LO_BOOST;
        case LO_CUT_CH1:
        case LO_CUT_CH2:
            return SNAPSHOT_LO_CUT;
        case LO_HZ_CH1:
        case LO_HZ_CH2:
            return SNAPSHOT_LO_HZ;
        case HI_BOOST_CURVE_CH1:
        case HI_BOOST_CURVE_CH2:
            return SNAPSHOT_BANDWIDTH;
        case HI_BOOST_CH1:
        case HI_BOOST_CH2:
            return SNAPSHOT_HI_BOOST;
        case HI_BOOST_KHZ_CH1:
        case HI_BOOST_KHZ_CH2:
            return SNAPSHOT_HI_BOOST_KHZ;
        case HI_CUT_CH1:
        case HI_CUT_CH2:
            return SNAPSHOT_HI_CUT;
        case HI_CUT_KHZ_CH1:
        case HI_CUT_KHZ_CH2:
            return SNAPSHOT_HI_CUT_KHZ;
        case GAIN_CH1:
        case GAIN_CH2:
            return SNAPSHOT_GAIN;
        case DSP_HPF_FREQUENCY_CH1:
        case DSP_HPF_FREQUENCY_CH2:
            return SNAPSHOT_HPF_FREQ;
        case DSP_HPF_SLOPE_CH1:
        case DSP_HPF_SLOPE_CH2:
            return SNAPSHOT_HPF_ENGAGE;
        // Ids without a flag, and ids outside the table, give -1, which handleAsyncUpdate treats
        // as always recalled.
        default:
            return -1;
    }
}

void ZVEqParamsManager::setParamValue (AutomatableParamListener* source, int id, float value)
{
    if (!isAutomatableId (id))
        return;

    // Copies only on the OFF to ON edge of CHANNEL LINKED. The write must come from something
    // other than a host adapter (a null source counts as such), must happen outside a state
    // restore, and channelsMayMirror must allow it.
    if (id == CHANNEL_LINKED
        && std::nearbyint (getParamValue (id)) == 0.0f
        && std::nearbyint (value) == 1.0f
        && dynamic_cast<juce::QkDawParameter*> (source) == nullptr
        && !restoringState.load()
        && channelsMayMirror())
    {
        // Made while CHANNEL LINKED still holds its old value, so the linkers do not mirror the copies.
        copySelectedChannel();
    }

    storeAndNotify (source, id, value);

    if (id == SNAPSHOT)
    {
        // The new index is stored before the recall is queued, so the recall reads it.
        currentSnapshot.store (snapshotIndexForValue (value), std::memory_order_relaxed);
        // Written to every snapshot, so the selection is the same whichever snapshot is current.
        // The recall skips SNAPSHOT in any case.
        presetStore.setValueInAllSnapshots (SNAPSHOT, value);

        // Several selections before the message loop runs give one recall, of the last one.
        triggerAsyncUpdate();
    }
    else
    {
        // Every other write, recalled and copied values included, goes into the snapshot that is
        // current at that moment.
        presetStore.setSnapshotValue (getCurrentSnapshot(), id, value);
    }
}

// Copies the selected channel onto the other for every pair from LO BOOST through DSP LPF SLOPE.
// ENGAGE, VALVE ENGAGE, SNAPSHOT and CHANNEL LINKED are left alone.
void ZVEqParamsManager::copySelectedChannel()
{
    const auto selected = getNonAutomatableParamValue (SELECTED_CHANNEL);

    // A selection that is not numeric, such as a string or a void var, aborts the copy.
    if (!(selected.isInt() || selected.isInt64() || selected.isDouble() || selected.isBool()))
        return;

    const auto channel = (int) selected;

    if (channel != 0 && channel != 1)
        return;

    for (int first = LO_BOOST_CH1; first < SNAPSHOT; first += 2)
    {
        if (first == VALVE_ENGAGE)
            ++first;

        // Channel 0 copies CH1 into CH2, and channel 1 does the reverse.
        const auto from = channel == 0 ? first : first + 1;
        const auto to = channel == 0 ? first + 1 : first;

        // Each write gets its own gesture and goes through setParamValue, so it is also stored in
        // the current snapshot.
        beginParamGesture (nullptr, to);
        setParamValue (nullptr, to, getParamValue (from));
        endParamGesture (nullptr, to);
    }
}

// Runs on the message thread after triggerAsyncUpdate. It reads the snapshot index at run time,
// not at the moment the update was queued.
void ZVEqParamsManager::handleAsyncUpdate()
{
    // Sets both channels itself: the stereo linkers must not mirror the recall.
    const ScopedUnmirroredWrite unmirrored (*this);
    const auto snapshot = getCurrentSnapshot();

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        if (id == SNAPSHOT)
            continue;

        const auto flag = recallFlagForId (id);

        // A band whose recall flag is off keeps its current values.
        if (flag >= 0 && !(bool) getNonAutomatableParamValue (flag))
            continue;

        beginParamGesture (nullptr, id);
        // Writes through setParamValue, so each recalled value is also stored back into the same
        // snapshot.
        setParamValue (nullptr, id, presetStore.getSnapshotValue (snapshot, id));
        endParamGesture (nullptr, id);
    }
}

void ZVEqParamsManager::beginParamGesture (AutomatableParamListener* source, int id)
{
    juce::QkParamsManager::beginParamGesture (source, id);
}

void ZVEqParamsManager::endParamGesture (AutomatableParamListener* source, int id)
{
    juce::QkParamsManager::endParamGesture (source, id);
}

// Applies the side effects of a few ids and then passes the value to the base class. Only ids
// outside the table are ignored.
void ZVEqParamsManager::setNonAutomatableParamValue (NonAutomatableParamListener* source, int id, juce::var value)
{
    if (!isNonAutomatableId (id))
        return;

    // Only a change to disconnected has side effects; a true value goes straight to the base
    // class.
    if (id == IS_CONNECTED && !(bool) value)
    {
        // Through our own barriers, so they land later and only where they differ.
        for (int level = HARDWARE_IN_LEVEL_L; level <= HARDWARE_OUT_LEVEL_R; ++level)
            threadBarriers[level]->setValue (-100.0);

        // The device info is cleared to an empty string, whereas its stored default is the int -1.
        threadBarriers[CONNECTED_DEVICE_INFO]->setValue (juce::String());
    }
    else if (id == PROCESSOR_BUS_COUNT && !value.equals (getNonAutomatableParamValue (id)))
    {
        // Reached only when the bus count really changes. A count of 1 selects the one-channel
        // layout and mono names; any other count selects the stereo ones.
        oneChannelLayout.store ((int) value == 1, std::memory_order_relaxed);
        renameHostParameters ((int) value == 1);
        // The host is told that parameter info changed, because the names just changed.
        getProcessor().reportToHost ([this]
                                     { getProcessor().updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true)); });

        // The new count reaches the base class only after this callback runs. A handler that reads
        // PROCESSOR BUS COUNT from the manager may therefore still see the old count.
        if (onBusCountChanged)
            onBusCountChanged();
    }

    juce::QkParamsManager::setNonAutomatableParamValue (source, id, std::move (value));
}

// Returns true only for the four commands it consumes. A null command, channelConfigChanged and
// unknown ids all return false.
bool ZVEqParamsManager::commandListenerCallback (juce::QkCommand* command)
{
    if (command == nullptr)
        return false;

    const auto& commandId = command->identifier;

    if (commandId == Ids::qkZVEq::channelConfigChanged)
    {
        // Acts without consuming: the other listeners and the fallback still see it.
        renameHostParameters ((int) getNonAutomatableParamValue (PROCESSOR_BUS_COUNT) == 1);
        return false;
    }

    // Copy and paste go to the preset store; undo and redo go to the undo history.
    if (commandId == Ids::qkZVEq::copy)
        presetStore.copy();
    else if (commandId == Ids::qkZVEq::paste)
        presetStore.paste();
    else if (commandId == Ids::qkZVEq::undo)
        undoHistory.undo();
    else if (commandId == Ids::qkZVEq::redo)
        undoHistory.redo();
    else
        return false;

    // Consumed, also when there was nothing to do.
    return true;
}
