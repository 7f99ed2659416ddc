#pragma once

#include "SimulatedHid.h"
#include "hardware/HidBridgeShared.h"

/** An in-memory hardware unit for tests and benchmarks: its report carries a serial number, power counter,
    uptime, firmware, revision, both channel blocks, the flags byte and four levels. It applies a reply the
    way the unit does: a frame with marker 8 sets its controls and flags, an all-zero frame is a keep-alive,
    anything else is ignored. Any thread. */
class ZVEqSimulatedUnit : public juce::SimulatedHidUnit
{
public:
    explicit ZVEqSimulatedUnit (juce::uint32 serialNumber = 12345);

    void setSerialNumber (juce::uint32 serial);
    void setPowerCounter (int count);
    void setUptimeHours (int hours);
    void setFirmware (int major, int minor);
    void setHardwareRevision (int revision);

    /** Turns a control on the unit: puts the field value of the model value v into the report. */
    void turnControl (int automatableId, float modelValue);
    /** Puts a raw field value into the report. */
    void setFieldValue (int automatableId, int fieldValue);
    int getFieldValue (int automatableId) const;
    /** The control's position as a model value. */
    float getModelValue (int automatableId) const;

    void setFlagBits (int mask, bool on);
    /** Levels in dB: index 0 in L, 1 in R, 2 out L, 3 out R. */
    void setLevel (int index, float dB);

    int getNumSettingsReplies() const;
    int getNumKeepAlives() const;

protected:
    void applyOutputReport (std::vector<juce::uint8>& image, const juce::uint8* data, int length) override;

private:
    std::atomic<int> settingsReplies{ 0 }, keepAlives{ 0 };
};
