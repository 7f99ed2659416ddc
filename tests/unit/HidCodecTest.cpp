/*
 * Checks the conversions between model parameter values and the bytes of a HID settings frame,
 * with no unit or bridge running. For each parameter id an encoder turns a model float into an
 * integer field and a decoder turns that field back into a model value; the table tests run both
 * on every case. Other tests feed decoders field values beyond the legal range, step four knobs
 * through every tenth, check that each frame writer changes only its own bits, and read the serial
 * number, levels and description text out of hand-built bytes.
 */
#include <gtest/gtest.h>

#include "hardware/HidBridgeShared.h"

#include <array>
#include <cmath>
#include <limits>

using namespace ParamData;

namespace
{
// Per the table below, NaN encodes as the parameter's default (LO BOOST 0, GAIN field 80, ENGAGE
// on) and infinities clamp to the range ends.
constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
constexpr float infValue = std::numeric_limits<float>::infinity();

// Zeroed, so that any bit set after a write must have come from that writer.
std::array<char, HidFrame::size> blankFrame()
{
    std::array<char, HidFrame::size> f{};
    return f;
}
} // namespace

TEST (HidCodecs, EncodeAndDecodeTable)
{
    struct Case
    {
        int id;
        float model;   // model value to encode
        int field;     // expected field value
        float decoded; // expected model value of that field
    };

    // GAIN's field counts tenths of a dB down from +8: +8 gives 0, 0 gives 80, -8 gives 160. HI
    // BOOST KHZ sits in the upper nibble, so step 4 is 4 << 4. Stepped frequencies take the
    // nearest step, and an exact midpoint goes up: LO HZ 25 gives step 1 (30 Hz), 24.99 gives step
    // 0 (20 Hz).
    const Case cases[] = {
        { ENGAGE_CH1, 1.0f, 32, 1.0f },
        { ENGAGE_CH2, 0.0f, 0, 0.0f },
        { ENGAGE_CH1, 0.5f, 0, 0.0f },
        { LO_BOOST_CH1, 10.0f, 100, 10.0f },
        { LO_CUT_CH2, 4.96f, 49, 4.9f },
        { HI_BOOST_CH1, 0.3f, 3, 0.3f },
        { HI_BOOST_CURVE_CH2, 0.0f, 0, 0.0f },
        { LO_HZ_CH1, 25.0f, 1, 30.0f },
        { LO_HZ_CH1, 24.99f, 0, 20.0f },
        { LO_HZ_CH2, 80.0f, 3, 100.0f },
        { HI_BOOST_KHZ_CH1, 7000.0f, 4 << 4, 8000.0f },
        { HI_BOOST_KHZ_CH1, 6999.0f, 3 << 4, 6000.0f },
        { HI_BOOST_KHZ_CH2, 24000.0f, 9 << 4, 28000.0f },
        { HI_BOOST_KHZ_CH2, 3000.0f, 0, 3000.0f },
        { HI_CUT_CH1, 0.15f, 1, 0.3f },
        { HI_CUT_CH1, 10.0f, 33, 10.0f },
        { HI_CUT_CH2, 0.0f, 0, 0.0f },
        { HI_CUT_CH2, 7.8f, 22, 7.9f },
        { HI_CUT_KHZ_CH1, 7499.0f, 0, 5000.0f },
        { HI_CUT_KHZ_CH1, 7500.0f, 1, 10000.0f },
        { HI_CUT_KHZ_CH2, 20000.0f, 2, 20000.0f },
        { GAIN_CH1, 8.0f, 0, 8.0f },
        { GAIN_CH1, 0.0f, 80, 0.0f },
        { GAIN_CH2, -8.0f, 160, -8.0f },
        { GAIN_CH1, 0.05f, 80, 0.0f },
        { GAIN_CH1, -0.05f, 81, -0.1f },
        { VALVE_ENGAGE, 1.0f, 16, 1.0f },
        { CHANNEL_LINKED, 1.0f, 2, 1.0f },
        { CHANNEL_LINKED, 0.0f, 0, 0.0f },
        { DSP_HPF_FREQUENCY_CH1, 100.0f, -1, -1.0f },
        { SNAPSHOT, 3.0f, -1, -1.0f },
        // Clamped on the way out: never an illegal field value, NaN becomes the default.
        { LO_BOOST_CH1, 12.0f, 100, 10.0f },
        { LO_BOOST_CH1, -1.0f, 0, 0.0f },
        { LO_BOOST_CH1, nanValue, 0, 0.0f },
        { GAIN_CH1, 20.0f, 0, 8.0f },
        { GAIN_CH2, -infValue, 160, -8.0f },
        { GAIN_CH1, nanValue, 80, 0.0f },
        { HI_CUT_CH1, 11.0f, 33, 10.0f },
        { HI_CUT_CH1, -3.0f, 0, 0.0f },
        { ENGAGE_CH1, nanValue, 32, 1.0f },
        { HI_BOOST_KHZ_CH1, infValue, 9 << 4, 28000.0f },
    };

    for (const auto& c : cases)
    {
        // Names the parameter and input, so that a failure points at its row in the table.
        SCOPED_TRACE (juce::String (paramName[c.id]) + " <- " + juce::String (c.model));
        EXPECT_EQ (HidBridgeShared::getLambdaHidFloatToInt (c.id) (c.model), c.field);
        EXPECT_EQ (HidBridgeShared::getLambdaHidIntToFloat (c.id) (c.field), c.decoded);
    }
}

TEST (HidCodecs, DecodingClampsWhatTheUnitReports)
{
    struct Case
    {
        int id;
        int field;
        float decoded;
    };

    // Fields past the top decode to the last legal value: LO BOOST 255 gives 10, and HI CUT 34,
    // one past its top step of 33, also gives 10.
    const Case cases[] = {
        { LO_BOOST_CH1, 255, 10.0f },
        { HI_CUT_CH1, 34, 10.0f },
        { HI_CUT_CH2, 255, 10.0f },
        { HI_CUT_KHZ_CH1, 3, 20000.0f },
        { LO_HZ_CH1, 3, 100.0f },
        { HI_BOOST_KHZ_CH1, 0xa0, 28000.0f },
        { HI_BOOST_KHZ_CH2, 0xf0, 28000.0f },
        { GAIN_CH1, 255, -8.0f },
        { GAIN_CH2, 81, -0.1f },
        { ENGAGE_CH2, 0x20, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HidBridgeShared::getLambdaHidIntToFloat (c.id) (c.field), c.decoded) << paramName[c.id] << " " << c.field;
}

TEST (HidCodecs, EveryKnobStepRoundTrips)
{
    for (int id : { LO_BOOST_CH1, LO_CUT_CH2, HI_BOOST_CURVE_CH1, HI_BOOST_CH2 })
    {
        for (int k = 0; k <= 100; ++k)
        {
            // The expected decode uses k * 0.1f, not k / 10, so the decoder must give exactly that
            // product for every step.
            const float v = (float) k / 10.0f;
            const int field = HidBridgeShared::getLambdaHidFloatToInt (id) (v);
            EXPECT_EQ (field, k);
            EXPECT_EQ (HidBridgeShared::getLambdaHidIntToFloat (id) (field), (float) k * 0.1f);
        }
    }
}

TEST (HidCodecs, WritersTouchOnlyTheirField)
{
    auto frame = blankFrame();
    auto* f = frame.data();
    // Channel 2's switch byte is its block start plus the switch offset within a block.
    const int ch2Switches = HidFrame::channelBlock[1] + HidFrame::switches;

    // ENGAGE is bit 0x20, so setting it turns 0x13 into 0x33 and clearing it gives back 0x13.
    f[ch2Switches] = (char) 0x13; // HI CUT KHz 3 and valve on
    HidBridgeShared::getLambdaUpdateFrame (ENGAGE_CH2) (f, 32);
    EXPECT_EQ ((juce::uint8) f[ch2Switches], 0x33);
    HidBridgeShared::getLambdaUpdateFrame (ENGAGE_CH2) (f, 0);
    EXPECT_EQ ((juce::uint8) f[ch2Switches], 0x13);

    // A stray value never spills into the neighbouring bits.
    HidBridgeShared::getLambdaUpdateFrame (LO_HZ_CH1) (f, 0xff);
    // LO HZ keeps only its two low bits, so 0xff lands as 0x03.
    EXPECT_EQ ((juce::uint8) f[HidFrame::channelBlock[0] + HidFrame::frequencies], 0x03);

    HidBridgeShared::getLambdaUpdateFrame (GAIN_CH2) (f, 160);
    EXPECT_EQ ((juce::uint8) f[0x24], 160);
    EXPECT_EQ (HidFrame::readField (f, GAIN_CH2), 160);

    // One valve stage: written to both channels, read from channel 1 only.
    auto valve = blankFrame();
    // The valve bit 0x10 goes into both channel blocks, at 0x19 and 0x27; clearing only 0x19 then
    // reads back 0.
    HidBridgeShared::getLambdaUpdateFrame (VALVE_ENGAGE) (valve.data(), 16);
    EXPECT_EQ ((juce::uint8) valve[0x19], 0x10);
    EXPECT_EQ ((juce::uint8) valve[0x27], 0x10);
    valve[0x19] = 0;
    EXPECT_EQ (HidFrame::readField (valve.data(), VALVE_ENGAGE), 0);

    auto flags = blankFrame();
    HidBridgeShared::getNonAutomatableLambdaUpdateFrame (QUANTIZE_KNOBS) (flags.data(),
                                                                          HidBridgeShared::getNonAutomatableLambdaHidVarToInt (QUANTIZE_KNOBS) (true));
    HidBridgeShared::getNonAutomatableLambdaUpdateFrame (SELECTED_CHANNEL) (flags.data(),
                                                                            HidBridgeShared::getNonAutomatableLambdaHidVarToInt (SELECTED_CHANNEL) (1));
    // QUANTIZE KNOBS is bit 0x04 and SELECTED CHANNEL bit 0x01 of the flags byte 0x28, so together
    // they make 0x05.
    EXPECT_EQ ((juce::uint8) flags[0x28], 0x05);
    EXPECT_TRUE (HidBridgeShared::getNonAutomatableLambdaHidIntToVar (QUANTIZE_KNOBS) (4).equals (juce::var (true)));
    EXPECT_TRUE (HidBridgeShared::getNonAutomatableLambdaHidIntToVar (SELECTED_CHANNEL) (1).equals (juce::var (1)));
    EXPECT_EQ (HidBridgeShared::getNonAutomatableLambdaHidVarToInt (SELECTED_CHANNEL) (0), 0);
}

TEST (HidCodecs, FrameNumbersAndInformationText)
{
    auto frame = blankFrame();
    // From offset 1: serial 0x00003039 read high byte first as 12345, power counter 12, uptime
    // 0x59 0x01 read low byte first as 345, firmware 1 and 2, hardware revision 3.
    const juce::uint8 bytes[] = { 0x00, 0x00, 0x30, 0x39, 12, 0, 0x59, 0x01, 1, 2, 3 };
    std::memcpy (frame.data() + 1, bytes, sizeof (bytes));
    // Levels are signed bytes in tenths of a dB: 0x9c is -100, which gives -10.0, and 0x64 is 100,
    // which gives 10.0.
    frame[0x29] = (char) 0x9c;
    frame[0x2a] = (char) 0xff;
    frame[0x2f] = (char) 0x64;

    EXPECT_EQ (HidFrame::readSerialNumber (frame.data()), 12345u);
    EXPECT_FLOAT_EQ (HidFrame::readLevel (frame.data(), HidFrame::inLevel[0]), -10.0f);
    EXPECT_FLOAT_EQ (HidFrame::readLevel (frame.data(), HidFrame::outLevel[1]), 10.0f);
    EXPECT_EQ (HidFrame::describeUnit (frame.data()),
               juce::String ("Unit ID: 12345\nPower Counter: 12\nUpTime: 345h\nFirmware Version: 1.2\nHardware Revision: 3\n"));
}
