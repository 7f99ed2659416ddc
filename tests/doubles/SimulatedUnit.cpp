/*
 * Simulates one ZVEq unit: its report image uses the HidFrame layout, and the setters write
 * identity, counters, levels and control fields into that image under the unit's lock. Controls
 * are converted with the bridge's own HidBridgeShared conversions, so a test can set or read them
 * as model values. applyOutputReport counts all-zero frames as keep-alives and copies full-size
 * settings frames into the image as replies, which tests can count.
 */
#include "SimulatedUnit.h"

using namespace ParamData;

ZVEqSimulatedUnit::ZVEqSimulatedUnit (juce::uint32 serial)
    : juce::SimulatedHidUnit (HidFrame::size)
{
    setSerialNumber (serial);
    setPowerCounter (1);
    setUptimeHours (1);
    setFirmware (1, 0);
    setHardwareRevision (1);

    // Only parameters with a field in the frame (offset 0 or more) are written.
    for (int id = 0; id < numAutomatableParams; ++id)
        if (HidFrame::getField (id).offset >= 0)
            turnControl (id, automatableDefault[id]);

    // Levels start at -100 dB, which is stored as -1000 tenths, 0xFC18: low byte 0x18, high byte
    // 0xFC.
    for (int i = 0; i < 4; ++i)
        setLevel (i, -100.0f);
}

void ZVEqSimulatedUnit::setSerialNumber (juce::uint32 serial)
{
    updateReport ([serial] (juce::uint8* r, int)
                  {
        // Big-endian: the first byte takes bits 24 to 31 of the serial.
        for (int i = 0; i < 4; ++i)
            r[HidFrame::serialNumber + i] = (juce::uint8) (serial >> (8 * (3 - i))); });
}

void ZVEqSimulatedUnit::setPowerCounter (int count)
{
    // Little-endian, low byte first; counts above 16 bits are truncated.
    setReportByte (HidFrame::powerCounter, (juce::uint8) count);
    setReportByte (HidFrame::powerCounter + 1, (juce::uint8) (count >> 8));
}

void ZVEqSimulatedUnit::setUptimeHours (int hours)
{
    setReportByte (HidFrame::uptimeHours, (juce::uint8) hours);
    setReportByte (HidFrame::uptimeHours + 1, (juce::uint8) (hours >> 8));
}

void ZVEqSimulatedUnit::setFirmware (int major, int minor)
{
    setReportByte (HidFrame::firmwareMajor, (juce::uint8) major);
    setReportByte (HidFrame::firmwareMinor, (juce::uint8) minor);
}

void ZVEqSimulatedUnit::setHardwareRevision (int revision)
{
    setReportByte (HidFrame::hardwareRevision, (juce::uint8) revision);
}

void ZVEqSimulatedUnit::turnControl (int id, float modelValue)
{
    setFieldValue (id, HidBridgeShared::getLambdaHidFloatToInt (id) (modelValue));
}

void ZVEqSimulatedUnit::setFieldValue (int id, int fieldValue)
{
    const auto write = HidBridgeShared::getLambdaUpdateFrame (id);
    // Capturing by reference works because updateReport runs the callback before it returns.
    updateReport ([&] (juce::uint8* r, int)
                  { write (reinterpret_cast<char*> (r), fieldValue); });
}

int ZVEqSimulatedUnit::getFieldValue (int id) const
{
    const auto r = getReport();
    return HidFrame::readField (reinterpret_cast<const char*> (r.data()), id);
}

float ZVEqSimulatedUnit::getModelValue (int id) const
{
    return HidBridgeShared::getLambdaHidIntToFloat (id) (getFieldValue (id));
}

void ZVEqSimulatedUnit::setFlagBits (int mask, bool on)
{
    // Sets or clears only the bits in mask and leaves the other flag bits alone.
    updateReport ([mask, on] (juce::uint8* r, int)
                  { r[HidFrame::flags] = (juce::uint8) (on ? (r[HidFrame::flags] | mask) : (r[HidFrame::flags] & ~mask)); });
}

void ZVEqSimulatedUnit::setLevel (int index, float dB)
{
    static constexpr int offsets[] = { HidFrame::inLevel[0], HidFrame::inLevel[1], HidFrame::outLevel[0], HidFrame::outLevel[1] };

    if (!juce::isPositiveAndBelow (index, 4))
        return;

    // Rounded to tenths and stored as 16-bit two's complement; values beyond the int16 range wrap.
    const auto tenths = (juce::uint16) (juce::int16) juce::roundToInt (dB * 10.0f);
    setReportByte (offsets[index], (juce::uint8) tenths);
    setReportByte (offsets[index] + 1, (juce::uint8) (tenths >> 8));
}

int ZVEqSimulatedUnit::getNumSettingsReplies() const { return settingsReplies.load(); }
int ZVEqSimulatedUnit::getNumKeepAlives() const { return keepAlives.load(); }

void ZVEqSimulatedUnit::applyOutputReport (std::vector<juce::uint8>& image, const juce::uint8* data, int length)
{
    // A frame of the wrong length, or an image too short, is ignored and not counted.
    if (length != HidFrame::size || (int) image.size() < HidFrame::size)
        return;

    // An all-zero frame is checked before the marker is read.
    if (std::all_of (data, data + length, [] (juce::uint8 b)
                     { return b == 0; }))
    {
        ++keepAlives;
        return;
    }

    if (data[HidFrame::marker] != (juce::uint8) HidFrame::settingsMarker)
        return;

    // The controls of both channels and the flags; identity, counters and levels are the unit's own.
    std::copy (data + HidFrame::channelBlock[0], data + HidFrame::flags + 1, image.begin() + HidFrame::channelBlock[0]);
    ++settingsReplies;
}
