/*
 * Converts between the fields of the unit's 64-byte report and the model's parameter values.
 * getField places each automatable id at a byte offset and bit mask, and the HidFrame readers pull
 * fields, levels and the unit's information text out of a received frame. The HidBridgeShared
 * factories hand out one lambda of each kind per id: decode a field value to a model value, encode
 * a model value to a field value, and write an encoded value into a frame through writeBits.
 * Encoders pass every value through legalValue first, and decoders clamp or fall back to a table
 * end, so both sides stay in range.
 */
#include "HidBridgeShared.h"

#include "model/ParamsManager.h"

using namespace ParamData;

namespace
{
// Must stay ascending: the HI CUT field value is an index into this table, the model value is the
// entry divided by 10, and nearestHiCutIndex binary-searches it.
constexpr int hiCutTenths[] = { 0, 3, 7, 11, 14, 18, 22, 25, 29, 33, 37, 40, 44, 48, 51, 55, 59, 62, 66, 70, 74, 77, 79, 81, 83, 85, 87, 88, 90, 92, 94, 96, 98, 100 };
constexpr int numHiCut = (int) std::size (hiCutTenths);

// Indexed by the LO Hz field value 0 to 3; the encoder's thresholds 25, 45 and 80 sit between
// neighbouring entries.
constexpr float loHzValues[] = { 20.0f, 30.0f, 60.0f, 100.0f };
// Indexed by the upper nibble of the frequencies byte; the thresholds below hold one boundary per
// gap, so they must keep one entry fewer than these values.
constexpr float hiBoostKhzValues[] = { 3000.0f, 4000.0f, 5000.0f, 6000.0f, 8000.0f, 10000.0f, 12000.0f, 16000.0f, 20000.0f, 28000.0f };
constexpr float hiBoostKhzThresholds[] = { 3500.0f, 4500.0f, 5500.0f, 7000.0f, 9000.0f, 11000.0f, 14000.0f, 18000.0f, 24000.0f };
// Indexed by the HI CUT KHz field value 0 to 2; the encoder splits at 7500 and 15000.
constexpr float hiCutKhzValues[] = { 5000.0f, 10000.0f, 20000.0f };

// The table is built on the first call and kept; the index is clamped, so a field value past the
// last stop reads the last entry.
float hiCutModelValue (int index) noexcept
{
    static const auto table = []
    {
        std::array<float, numHiCut> t{};

        for (int i = 0; i < numHiCut; ++i)
            t[(size_t) i] = (float) hiCutTenths[i] / 10.0f;

        return t;
    }();

    return table[(size_t) juce::jlimit (0, numHiCut - 1, index)];
}

/** The range of every automatable id, taken once from the vocabulary. */
const std::pair<float, float>& boundsOf (int id) noexcept
{
    // Filled on the first call, so getRangeForId is asked once per id and the result is reused
    // afterwards.
    static const auto bounds = []
    {
        std::array<std::pair<float, float>, numAutomatableParams> b{};

        for (int i = 0; i < numAutomatableParams; ++i)
        {
            const auto range = ZVEqParamsManager::getRangeForId (i);
            b[(size_t) i] = { (float) range.start, (float) range.end };
        }

        return b;
    }();

    // An out-of-range id is clamped to the nearest valid id, so the lookup never leaves the array.
    return bounds[(size_t) juce::jlimit (0, numAutomatableParams - 1, id)];
}

float clampToRange (int id, float v) noexcept
{
    const auto& [low, high] = boundsOf (id);
    return juce::jlimit (low, high, v);
}

/** The id's model value made legal: NaN becomes the default, anything else is clamped into the range. */
float legalValue (int id, float v) noexcept
{
    if (std::isnan (v))
        v = automatableDefault[juce::jlimit (0, numAutomatableParams - 1, id)];

    return clampToRange (id, v);
}

// Scales the model value by 10 to compare it with the stops. Example: 0.5 gives x = 5, between
// stops 3 and 7 at indices 1 and 2; the distances are 2 and 2, so index 2 wins.
int nearestHiCutIndex (float v) noexcept
{
    const float x = v * 10.0f;

    if (x <= (float) hiCutTenths[0])
        return 0;

    if (x >= (float) hiCutTenths[numHiCut - 1])
        return numHiCut - 1;

    int lo = 0, hi = numHiCut - 1;

    // The early returns guarantee hiCutTenths[lo] <= x < hiCutTenths[hi] here; the loop narrows
    // that pair until the two indices are neighbours.
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;

        if ((float) hiCutTenths[mid] <= x)
            lo = mid;
        else
            hi = mid;
    }

    if ((float) hiCutTenths[lo] == x)
        return lo;

    // Half-way between two stops the higher one wins.
    return (x - (float) hiCutTenths[lo] >= (float) hiCutTenths[hi] - x) ? hi : lo;
}

enum class Kind
{
    none,
    engage,
    knob,
    loHz,
    hiBoostKhz,
    hiCut,
    hiCutKhz,
    gain,
    valve,
    linked
};

// Both channel ids of a control share a kind, so one codec serves either channel; unknown ids get
// Kind::none, whose codecs return -1.
Kind kindOf (int id) noexcept
{
    switch (id)
    {
        case ENGAGE_CH1:
        case ENGAGE_CH2:
            return Kind::engage;
        case LO_BOOST_CH1:
        case LO_BOOST_CH2:
        case LO_CUT_CH1:
        case LO_CUT_CH2:
        case HI_BOOST_CURVE_CH1:
        case HI_BOOST_CURVE_CH2:
        case HI_BOOST_CH1:
        case HI_BOOST_CH2:
            return Kind::knob;
        case LO_HZ_CH1:
        case LO_HZ_CH2:
            return Kind::loHz;
        case HI_BOOST_KHZ_CH1:
        case HI_BOOST_KHZ_CH2:
            return Kind::hiBoostKhz;
        case HI_CUT_CH1:
        case HI_CUT_CH2:
            return Kind::hiCut;
        case HI_CUT_KHZ_CH1:
        case HI_CUT_KHZ_CH2:
            return Kind::hiCutKhz;
        case GAIN_CH1:
        case GAIN_CH2:
            return Kind::gain;
        case VALVE_ENGAGE:
            return Kind::valve;
        case CHANNEL_LINKED:
            return Kind::linked;
        default:
            return Kind::none;
    }
}

// value must already sit in the mask's bit positions, not shifted down: for mask 0xf0 a value of
// 0x40 sets the upper nibble and leaves the lower one as it was.
void writeBits (char* frame, int offset, int mask, int value) noexcept
{
    auto& byte = reinterpret_cast<juce::uint8*> (frame)[offset];

    if (mask == 0xff)
        byte = (juce::uint8) (value & 0xff);
    else // only the field's own bits: a neighbouring field in the byte is never touched
        byte = (juce::uint8) ((byte & ~mask) | (value & mask));
}
} // namespace

//==============================================================================
namespace HidFrame
{
Field getField (int id) noexcept
{
    if (!juce::isPositiveAndBelow (id, numAutomatableParams))
        return {};

    // The low bit of the id chooses the block: even ids use the first channel block, odd ids the
    // second; VALVE ENGAGE and CHANNEL LINKED ignore it.
    const int block = channelBlock[id & 1];

    switch (id)
    {
        case ENGAGE_CH1:
        case ENGAGE_CH2:
            return { block + switches, 0x20 };
        case LO_BOOST_CH1:
        case LO_BOOST_CH2:
            return { block + loBoost, 0xff };
        case LO_CUT_CH1:
        case LO_CUT_CH2:
            return { block + loCut, 0xff };
        case LO_HZ_CH1:
        case LO_HZ_CH2:
            return { block + frequencies, 0x03 };
        case HI_BOOST_CURVE_CH1:
        case HI_BOOST_CURVE_CH2:
            return { block + hiBoostCurve, 0xff };
        case HI_BOOST_CH1:
        case HI_BOOST_CH2:
            return { block + hiBoost, 0xff };
        case HI_BOOST_KHZ_CH1:
        case HI_BOOST_KHZ_CH2:
            return { block + frequencies, 0xf0 };
        case HI_CUT_CH1:
        case HI_CUT_CH2:
            return { block + hiCut, 0xff };
        case HI_CUT_KHZ_CH1:
        case HI_CUT_KHZ_CH2:
            return { block + switches, 0x03 };
        case GAIN_CH1:
        case GAIN_CH2:
            return { block + gain, 0xff };
        case VALVE_ENGAGE:
            // Always read from the first channel's switch byte, although the writer sets the bit
            // in both.
            return { channelBlock[0] + switches, 0x10 };
        case CHANNEL_LINKED:
            return { flags, channelLinkedMask };
        default:
            return {};
    }
}

// Example: a HI BOOST KHz byte of 0x4a reads as 0x40, and its decoder does the shift.
int readField (const char* frame, int id) noexcept
{
    const auto field = getField (id);

    if (field.offset < 0)
        return -1;

    return reinterpret_cast<const juce::uint8*> (frame)[field.offset] & field.mask;
}

juce::uint32 readSerialNumber (const char* frame) noexcept
{
    // Big-endian, unlike the other multi-byte fields.
    const auto* b = reinterpret_cast<const juce::uint8*> (frame) + serialNumber;
    return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | (juce::uint32) b[3];
}

int readUint16 (const char* frame, int offset) noexcept
{
    const auto* b = reinterpret_cast<const juce::uint8*> (frame) + offset;
    return (int) b[0] | ((int) b[1] << 8);
}

float readLevel (const char* frame, int offset) noexcept
{
    // The 16 bits are reinterpreted as signed before scaling: 0xfff6 becomes -10 and so -1.0 dB.
    return (float) (juce::int16) (juce::uint16) readUint16 (frame, offset) * 0.1f;
}

juce::String describeUnit (const char* frame)
{
    const auto* b = reinterpret_cast<const juce::uint8*> (frame);

    return "Unit ID: " + juce::String (readSerialNumber (frame)) + "\n"
           + "Power Counter: " + juce::String (readUint16 (frame, powerCounter)) + "\n"
           + "UpTime: " + juce::String (readUint16 (frame, uptimeHours)) + "h" + "\n"
           + "Firmware Version: " + juce::String ((int) b[firmwareMajor]) + "." + juce::String ((int) b[firmwareMinor]) + "\n"
           + "Hardware Revision: " + juce::String ((int) b[hardwareRevision]) + "\n";
}
} // namespace HidFrame

//==============================================================================
std::function<float (int)> HidBridgeShared::getLambdaHidIntToFloat (int id)
{
    // The decoders. Each lambda takes the masked, unshifted field value that readField returns.
    switch (kindOf (id))
    {
        case Kind::engage:
        case Kind::valve:
        case Kind::linked:
            return [] (int i)
            { return i != 0 ? 1.0f : 0.0f; };

        case Kind::knob:
            // Field tenths to model value: 55 becomes 5.5, then clamped into the id's range.
            return [id] (int i)
            { return clampToRange (id, (float) i * 0.1f); };

        case Kind::loHz:
            return [] (int i)
            { return juce::isPositiveAndBelow (i, 3) ? loHzValues[i] : loHzValues[3]; };

        case Kind::hiBoostKhz:
            return [] (int i)
            {
                // Only the upper nibble counts; nibbles 9 to 15 all decode to the top value.
                const int k = (i & 0xff) >> 4;
                return k <= 8 ? hiBoostKhzValues[k] : hiBoostKhzValues[9];
            };

        case Kind::hiCut:
            return [] (int i)
            { return hiCutModelValue (juce::jlimit (0, numHiCut - 1, i)); };

        case Kind::hiCutKhz:
            return [] (int i)
            { return juce::isPositiveAndBelow (i, 2) ? hiCutKhzValues[i] : hiCutKhzValues[2]; };

        case Kind::gain:
            // Inverted scale: field 0 gives 8.0, field 80 gives 0 and field 100 gives -2.0, before
            // clamping.
            return [id] (int i)
            { return clampToRange (id, (float) ((80 - i) * 0.1)); };

        case Kind::none:
        default:
            // -1 marks an id the unit does not carry.
            return [] (int)
            { return -1.0f; };
    }
}

std::function<int (float)> HidBridgeShared::getLambdaHidFloatToInt (int id)
{
    switch (kindOf (id))
    {
        case Kind::engage:
            return [id] (float v)
            { return legalValue (id, v) > 0.5f ? 0x20 : 0; };

        case Kind::valve:
            return [id] (float v)
            { return legalValue (id, v) > 0.5f ? 0x10 : 0; };

        case Kind::linked:
            return [id] (float v)
            { return legalValue (id, v) > 0.5f ? HidFrame::channelLinkedMask : 0; };

        case Kind::knob:
            // Truncates toward zero: 5.57 encodes as 55, which decodes back to 5.5.
            return [id] (float v)
            { return (int) (legalValue (id, v) * 10.0f); };

        case Kind::loHz:
            return [id] (float v)
            {
                v = legalValue (id, v);
                return v < 25.0f ? 0 : v < 45.0f ? 1
                                   : v < 80.0f   ? 2
                                                 : 3;
            };

        case Kind::hiBoostKhz:
            return [id] (float v)
            {
                v = legalValue (id, v);
                int k = 0;

                // Counts the thresholds not above v. Example: 7000 passes 3500, 4500, 5500 and
                // 7000 and stops at 9000, so k = 4, sent as 0x40, which decodes to 8000.
                while (k < (int) std::size (hiBoostKhzThresholds) && !(v < hiBoostKhzThresholds[k]))
                    ++k;

                return k << 4;
            };

        case Kind::hiCut:
            return [id] (float v)
            { return nearestHiCutIndex (legalValue (id, v)); };

        case Kind::hiCutKhz:
            return [id] (float v)
            {
                v = legalValue (id, v);
                return v < 7500.0f ? 0 : v < 15000.0f ? 1
                                                      : 2;
            };

        case Kind::gain:
            // Rounds to the nearest tenth, the inverse of the decoder: 2.34 gives 56.6 + 0.5,
            // floored to 57, which decodes to 2.3.
            return [id] (float v)
            { return (int) std::floor ((8.0f - legalValue (id, v)) * 10.0f + 0.5f); };

        case Kind::none:
        default:
            return [] (float)
            { return -1; };
    }
}

// Ids without a field get a writer that leaves the frame as it is.
std::function<void (char*, int)> HidBridgeShared::getLambdaUpdateFrame (int id)
{
    const auto field = HidFrame::getField (id);

    if (field.offset < 0)
        return [] (char*, int) {};

    // One valve stage for the unit, so the bit goes into both channel blocks.
    if (id == VALVE_ENGAGE)
        return [] (char* frame, int value)
        {
            // One valve stage for the whole unit: both channel bytes carry it.
            writeBits (frame, HidFrame::channelBlock[0] + HidFrame::switches, 0x10, value);
            writeBits (frame, HidFrame::channelBlock[1] + HidFrame::switches, 0x10, value);
        };

    // The field is captured by value, so the lambda does not look it up again on each write.
    return [field] (char* frame, int value)
    { writeBits (frame, field.offset, field.mask, value); };
}

std::function<juce::var (int)> HidBridgeShared::getNonAutomatableLambdaHidIntToVar (int naId)
{
    if (naId == QUANTIZE_KNOBS)
        return [] (int i)
        { return juce::var (i != 0); };

    // The decoder receives the flag masked to 0x01, so any nonzero value means the bit is set.
    if (naId == SELECTED_CHANNEL)
        return [] (int i)
        { return juce::var (i != 0 ? 1 : 0); };

    return [] (int)
    { return juce::var(); };
}

// Encoders return values already in the bit position of their mask, ready for writeBits.
std::function<int (juce::var)> HidBridgeShared::getNonAutomatableLambdaHidVarToInt (int naId)
{
    if (naId == QUANTIZE_KNOBS)
        return [] (juce::var v)
        { return (bool) v ? HidFrame::quantizeKnobsMask : 0; };

    if (naId == SELECTED_CHANNEL)
        return [] (juce::var v)
        { return (int) v != 0 ? HidFrame::selectedChannelMask : 0; };

    return [] (juce::var)
    { return -1; };
}

// Both writers change only their own bit of the flags byte, so the other flags in it survive.
std::function<void (char*, int)> HidBridgeShared::getNonAutomatableLambdaUpdateFrame (int naId)
{
    if (naId == QUANTIZE_KNOBS)
        return [] (char* frame, int value)
        { writeBits (frame, HidFrame::flags, HidFrame::quantizeKnobsMask, value); };

    if (naId == SELECTED_CHANNEL)
        return [] (char* frame, int value)
        { writeBits (frame, HidFrame::flags, HidFrame::selectedChannelMask, value); };

    return [] (char*, int) {};
}
