/*
 * Loads the built VST3 bundle through JUCE's hosting classes and checks what a host sees: its
 * description, parameter list and ids, defaults and texts, bit-exact pass-through at default
 * settings, automation and text parsing, mono and stereo parameter names, state carried between
 * instances, and the editor size. Each test gets a fresh instance from SetUp and loses it in
 * TearDown, with the message loop pumped after both. Checks on results that arrive later go
 * through pumpUntil, which runs the loop in 5 ms slices until the condition holds or the time runs
 * out.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

#include "support/WaitUntil.h"

namespace
{
// Runs JUCE's message loop on the calling thread for up to ms milliseconds, so that messages the
// plug-in posts get dispatched.
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Runs the message loop until the condition holds, for at most timeoutMs (many times what the plug-in needs
    on a quiet machine); when it gives up, the result names what was awaited. */
::testing::AssertionResult pumpUntil (const std::function<bool()>& condition, const char* awaited, int timeoutMs = 20000)
{
    // Each attempt pumps for 5 ms before the condition is checked again.
    return qktest::waitUntil (condition, awaited, timeoutMs, []
                              { pump (5); });
}

/** Loads the built bundle as a host does. */
struct HostedPlugin : ::testing::Test
{
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, QK_VST3_BUNDLE);
        // In a fixture's SetUp, a failed ASSERT stops the test before its body runs, so the tests
        // never see a null plugin.
        ASSERT_EQ (found.size(), 1) << "bundle: " << QK_VST3_BUNDLE;
        description = *found[0];

        juce::String error;
        plugin = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        // Gives messages posted while the instance was created a chance to be dispatched before
        // the test body starts.
        pump (50);
    }

    void TearDown() override
    {
        // The instance is destroyed first, then the loop is pumped, so messages posted during
        // teardown do not carry over into the next test.
        plugin.reset();
        pump (20);
    }

    // No bounds check is made; indices 0 to 30 are the plug-in's own parameters and 31 is the
    // wrapper's Bypass.
    juce::AudioProcessorParameter* param (int index) { return plugin->getParameters()[index]; }

    // Applies a 31-based string hash to the decimal text of the index, masked to a non-negative
    // int. For example, 10 gives "10", so h = 49 after '1', then 31 * 49 + 48 = 1567.
    static int stringHashId (int index)
    {
        int h = 0;

        for (auto c : juce::String (index))
            h = 31 * h + (int) c;

        // Clearing the sign bit keeps the id non-negative even if the hash overflows; indices up
        // to 30 stay far below that.
        return h & 0x7fffffff;
    }
};

// Entry i is the expected stereo name of host parameter i: most controls come as a CH1/CH2 pair,
// while VALVE ENGAGE, SNAPSHOT and CHANNEL LINKED appear once.
const char* const stereoNames[] = {
    "ENGAGE (CH1)", "ENGAGE (CH2)", "LO BOOST (CH1)", "LO BOOST (CH2)", "LO CUT (CH1)", "LO CUT (CH2)", "LO Hz (CH1)", "LO Hz (CH2)", "HI BOOST CURVE (CH1)", "HI BOOST CURVE (CH2)", "HI BOOST (CH1)", "HI BOOST (CH2)", "HI BOOST KHz (CH1)", "HI BOOST KHz (CH2)", "HI CUT (CH1)", "HI CUT (CH2)", "HI CUT KHz (CH1)", "HI CUT KHz (CH2)", "GAIN (CH1)", "GAIN (CH2)", "VALVE ENGAGE", "DSP HPF FREQUENCY (CH1)", "DSP HPF FREQUENCY (CH2)", "DSP HPF SLOPE (CH1)", "DSP HPF SLOPE (CH2)", "DSP LPF FREQUENCY (CH1)", "DSP LPF FREQUENCY (CH2)", "DSP LPF SLOPE (CH1)", "DSP LPF SLOPE (CH2)", "SNAPSHOT", "CHANNEL LINKED"
};
} // namespace

TEST_F (HostedPlugin, DescribesItselfToTheHost)
{
    EXPECT_EQ (description.name, "QK xZVE");
    EXPECT_EQ (description.manufacturerName, "Quorvik");
    EXPECT_EQ (description.version, "1.0.4");
    EXPECT_EQ (description.category, "Fx|EQ");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getName(), "QK xZVE");
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
}

TEST_F (HostedPlugin, ListsThirtyOneParametersWithStringHashIdsPlusBypass)
{
    const auto& params = plugin->getParameters();
    // 31 parameters of the plug-in's own plus the wrapper's Bypass at index 31, which the loop
    // below leaves out.
    ASSERT_EQ (params.size(), 32);

    for (int i = 0; i < 31; ++i)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), juce::String (stringHashId (i))) << i;
        EXPECT_EQ (params[i]->getName (128), stereoNames[i]) << i;
        EXPECT_EQ (params[i]->getLabel(), "") << i;
    }

    // Worked hashes: "0" is 48, "10" is 31 * 49 + 48 = 1567, and "30" is 31 * 51 + 48 = 1629.
    EXPECT_EQ (stringHashId (0), 48);
    EXPECT_EQ (stringHashId (10), 1567);
    EXPECT_EQ (stringHashId (30), 1629);
    EXPECT_EQ (params[31]->getName (128), "Bypass");
}

TEST_F (HostedPlugin, DefaultsStepsAndTexts)
{
    struct Case
    {
        int index;
        float defaultValue;
        int numSteps; // 0: continuous
        const char* defaultText;
    };

    // Each row gives a parameter index, its normalized default, its step count (0 for continuous)
    // and the text shown at the default.
    const Case cases[] = {
        { 0, 1.0f, 2, "ON" },
        { 2, 0.0f, 0, "0.00" },
        { 6, 0.0f, 4, "20" },
        { 12, 0.0f, 10, "3k" },
        { 14, 0.0f, 0, "0.00" },
        { 16, 0.0f, 3, "5k" },
        { 18, 0.5f, 0, "0.00" },
        { 20, 0.0f, 2, "OFF" },
        { 21, 0.0f, 0, "20.00" },
        { 23, 0.0f, 3, "OFF" },
        { 25, 1.0f, 0, "20000.00" },
        { 29, 0.0f, 32, "1" },
        { 30, 1.0f, 2, "ON" },
    };

    for (const auto& c : cases)
    {
        auto* p = param (c.index);
        EXPECT_NEAR (p->getDefaultValue(), c.defaultValue, 1e-6) << c.index;
        EXPECT_NEAR (p->getValue(), c.defaultValue, 1e-6) << c.index;
        EXPECT_EQ (p->getCurrentValueAsText(), c.defaultText) << c.index;

        // Continuous parameters have no step count to compare, so the test only checks that they
        // are not discrete.
        if (c.numSteps > 0)
            EXPECT_EQ (p->getNumSteps(), c.numSteps) << c.index;
        else
            EXPECT_FALSE (p->isDiscrete()) << c.index;
    }

    // LO BOOST maps 0 to "0.00" and 0.25 to "2.50", and the parse test maps 7.5 back to 0.75, so
    // all three points lie on one straight line.
    EXPECT_EQ (param (2)->getText (0.25f, 16), "2.50");
    // LO Hz has 4 steps at normalized 0, 1/3, 2/3 and 1; the step at 1/3 reads "30".
    EXPECT_EQ (param (6)->getText (1.0f / 3.0f, 16), "30");
}

TEST_F (HostedPlugin, DefaultSettingsPassStereoAudioBitExact)
{
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512), original (2, 512);
    // The fixed seed makes the noise input the same on every run.
    juce::Random random (3);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    original.makeCopyOf (buffer);
    juce::MidiBuffer midi;

    // Three blocks, each restored from the same input, show that nothing held over from an earlier
    // block changes the output.
    for (int block = 0; block < 3; ++block)
    {
        buffer.makeCopyOf (original);
        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 512 * sizeof (float)), 0);
    }

    plugin->releaseResources();
}

TEST_F (HostedPlugin, AutomationAndParsingRoundTrip)
{
    auto* loBoost = param (2);
    loBoost->setValueNotifyingHost (0.25f);
    // The written value may reach getValue only after messages are dispatched, so the test waits
    // for it.
    EXPECT_TRUE (pumpUntil ([&]
                            { return loBoost->getValue() == 0.25f; },
                            "the written value"));
    EXPECT_FLOAT_EQ (loBoost->getValue(), 0.25f);
    EXPECT_EQ (loBoost->getCurrentValueAsText(), "2.50");

    // The parser accepts leading spaces, a plus sign and a comma as the decimal separator.
    EXPECT_NEAR (loBoost->getValueForText ("  +7,5"), 0.75f, 1e-6);
    EXPECT_NEAR (param (6)->getValueForText ("60"), 2.0f / 3.0f, 1e-6);
}

TEST_F (HostedPlugin, AOneChannelLayoutShowsTheMonoNames)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());

    // As a DAW does: change the layout while inactive, then activate again.
    ASSERT_TRUE (plugin->setBusesLayout (mono));
    // In the mono layout, CH1 names lose their suffix, CH2 names go empty, shared names stay, and
    // CHANNEL LINKED goes empty.
    plugin->prepareToPlay (48000.0, 512);
    // The plug-in renames its parameters one after another on its own message thread: the last is waited for.
    EXPECT_TRUE (pumpUntil ([&]
                            { return param (0)->getName (128) == "ENGAGE" && param (30)->getName (128) == ""; },
                            "the mono parameter names"));
    EXPECT_EQ (param (1)->getName (128), "");
    EXPECT_EQ (param (20)->getName (128), "VALVE ENGAGE");
    EXPECT_EQ (param (29)->getName (128), "SNAPSHOT");
    EXPECT_EQ (param (30)->getName (128), "");

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    // Resources are released before the layout is set back to stereo, so the change again happens
    // while the plug-in is inactive.
    plugin->releaseResources();
    ASSERT_TRUE (plugin->setBusesLayout (stereo));
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (pumpUntil ([&]
                            { return param (0)->getName (128) == "ENGAGE (CH1)" && param (30)->getName (128) == "CHANNEL LINKED"; },
                            "the stereo parameter names"));
    EXPECT_EQ (param (30)->getName (128), "CHANNEL LINKED");
    plugin->releaseResources();
}

TEST_F (HostedPlugin, StateSavedByOneInstanceLoadsInAnother)
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    juce::String error;
    auto second = format.createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    // The state comes from the fixture's instance, still at its defaults; the second instance is
    // owned here and is destroyed when the test ends.
    second->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (pumpUntil ([&]
                            {
                                // Only the 31 own parameters are compared; Bypass is left out.
                                for (int i = 0; i < 31; ++i)
                                    if (second->getParameters()[i]->getValue() != param (i)->getValue())
                                        return false;

                                return true; },
                            "the second instance to show the state's values"));

    for (int i = 0; i < 31; ++i)
        EXPECT_FLOAT_EQ (second->getParameters()[i]->getValue(), param (i)->getValue()) << i;
}

TEST_F (HostedPlugin, OpensItsEditorAtTheDefaultSize)
{
    // The editor lives in a local unique_ptr, so it is destroyed at the end of the test body,
    // before TearDown resets its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1332);
    EXPECT_EQ (editor->getHeight(), 222);
}
