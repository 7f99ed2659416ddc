#pragma once

#include <qk_core/qk_core.h>

#include "model/ParamData.h"

/** The 64-byte report that unit and plug-in exchange, the same layout in both directions. Multi-byte numbers
    are little-endian, except the serial number. Bytes that no field names are carried through unchanged. */
namespace HidFrame
{
constexpr int size = 64;

constexpr int marker = 0x00;
constexpr char settingsMarker = 8;

constexpr int serialNumber = 0x01; // 4 bytes, big-endian
constexpr int powerCounter = 0x05; // 2 bytes
constexpr int uptimeHours = 0x07;  // 2 bytes
constexpr int firmwareMajor = 0x09;
constexpr int firmwareMinor = 0x0a;
constexpr int hardwareRevision = 0x0b;

constexpr int channelBlock[2] = { 0x0c, 0x1a };

// Offsets inside a channel block.
constexpr int loBoost = 0;
constexpr int loCut = 2;
constexpr int hiBoost = 4;
constexpr int hiCut = 6;
constexpr int hiBoostCurve = 8;
constexpr int gain = 10;
constexpr int frequencies = 12; // LO Hz bits 0-1, HI BOOST KHz bits 4-7
constexpr int switches = 13;    // HI CUT KHz bits 0-1, VALVE ENGAGE bit 4, ENGAGE bit 5

constexpr int flags = 0x28; // SELECTED CHANNEL bit 0, CHANNEL LINKED bit 1, QUANTIZE KNOBS bit 2
constexpr int selectedChannelMask = 0x01;
constexpr int channelLinkedMask = 0x02;
constexpr int quantizeKnobsMask = 0x04;

constexpr int inLevel[2] = { 0x29, 0x2b }; // signed 16-bit tenths of a dB
constexpr int outLevel[2] = { 0x2d, 0x2f };

/** Where an automatable id lives in the frame: a byte and the mask of its bits (0xff for the whole byte).
    offset is -1 for ids the unit does not carry. VALVE ENGAGE is written to both channels' switch bytes and
    read from channel 1's. */
struct Field
{
    int offset = -1;
    int mask = 0;
};

Field getField (int automatableId) noexcept;

/** The field value: the byte masked with the field's mask, not shifted; -1 for an id without a field. */
int readField (const char* frame, int automatableId) noexcept;

juce::uint32 readSerialNumber (const char* frame) noexcept;
int readUint16 (const char* frame, int offset) noexcept;
/** A level field in dB: signed tenths times 0.1. */
float readLevel (const char* frame, int offset) noexcept;

/** The unit's information text, as the plug-in publishes it. */
juce::String describeUnit (const char* frame);
} // namespace HidFrame

/** The field codecs that the bridges hand to their hardware parameter adapters, chosen by id: field value
    to model value, model value to field value, and the writer of a field value into a frame.

    Both directions clamp: a model value is brought into its parameter's range before encoding (NaN becomes
    the default), so no illegal field value is ever sent; a field value decodes into the parameter's range
    whatever the unit reports. */
class HidBridgeShared
{
public:
    static std::function<float (int)> getLambdaHidIntToFloat (int id);
    static std::function<int (float)> getLambdaHidFloatToInt (int id);
    static std::function<void (char*, int)> getLambdaUpdateFrame (int id);

    /** QUANTIZE KNOBS and SELECTED CHANNEL only; the others convert to nothing and write nothing. */
    static std::function<juce::var (int)> getNonAutomatableLambdaHidIntToVar (int naId);
    static std::function<int (juce::var)> getNonAutomatableLambdaHidVarToInt (int naId);
    static std::function<void (char*, int)> getNonAutomatableLambdaUpdateFrame (int naId);
};
