/*
 * Tests ZVEqPluginInstance as an AudioProcessor: its name and bus set-up, the host parameter list
 * in id order, names that switch with the channel count, and the published bus count. It also
 * covers bit-exact pass-through at default settings, allocation-free processing of odd block
 * sizes, the state entry points, and the held command that createEditor posts once. Helpers build
 * single-bus layouts, fill buffers with seeded noise, compare channels byte for byte, and count
 * host notifications that flag parameterInfoChanged. Effects that arrive through the message loop
 * are awaited with the pump helpers before they are checked.
 */
#include <gtest/gtest.h>

#include "plugin/Main.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

using namespace ParamData;

namespace
{
// One input and one output bus, matching the processor's single main bus on each side.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// A fixed seed gives repeatable noise. nextFloat is in [0, 1), so samples fall in [-1, 1).
void fillNoise (juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random (seed);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
}

// memcmp compares bit patterns, so any rounding change or sign-of-zero change counts as a
// difference. b must hold at least as many samples as a.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    return std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) == 0;
}

// Counts only audioProcessorChanged calls whose details set parameterInfoChanged, which the host
// uses to reread names.
struct HostInfoSpy : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        parameterInfoChanges += details.parameterInfoChanged ? 1 : 0;
    }
    int parameterInfoChanges = 0;
};
} // namespace

// There is a single program at index 0. Renaming it and selecting program 3 change nothing.
TEST (Processor, IdentifiesItselfAsTheHostExpects)
{
    ZVEqPluginInstance processor;

    EXPECT_EQ (processor.getName(), "QK xZVE");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "renamed");
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

// Parameter index equals the ParamData id. The object is the same one paramsManager returns for
// that id, and its name comes from paramName while two channels are published.
TEST (Processor, RegistersTheThirtyOneHostParametersInIdOrder)
{
    ZVEqPluginInstance processor;
    const auto& params = processor.getParameters();

    ASSERT_EQ (params.size(), numAutomatableParams);

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        EXPECT_EQ (params[id]->getParameterIndex(), id);
        EXPECT_EQ (params[id], processor.paramsManager->getHostParameter (id));
        EXPECT_EQ (params[id]->getName (128), juce::String (paramName[id]));
    }
}

// The bus count starts at 2 once messages are delivered. getPublishedBusCount changes as soon as
// the layout is set, to the larger main-bus channel count: mono in with stereo out gives 2, and
// both disabled gives 0. PROCESSOR_BUS_COUNT follows through the message loop, so pumpUntil waits
// for it.
TEST (Processor, PublishesTheLargerMainBusChannelCount)
{
    struct Case
    {
        juce::AudioChannelSet in, out;
        int expected;
    };

    const Case cases[] = {
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), 2 },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), 1 },
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), 0 },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), 2 },
    };

    ZVEqPluginInstance processor;
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ ((int) processor.paramsManager->getNonAutomatableParamValue (PROCESSOR_BUS_COUNT), 2);

    for (const auto& c : cases)
    {
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (c.in, c.out))) << c.expected;
        EXPECT_EQ (processor.getPublishedBusCount(), c.expected);
        ASSERT_TRUE (qktest::pumpUntil ([&]
                                        { return (int) processor.paramsManager->getNonAutomatableParamValue (PROCESSOR_BUS_COUNT) == c.expected; }));
    }
}

// A count of 1 switches every host name to paramNameMono and notifies listeners once. Setting the
// same count again sends no notification. A count of 2 restores the stereo names and notifies a
// second time.
TEST (Processor, AOneChannelLayoutSwitchesTheHostNamesAndTellsTheHost)
{
    ZVEqPluginInstance processor;
    HostInfoSpy host;
    processor.addListener (&host);
    auto& model = *processor.paramsManager;

    model.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 1);
    EXPECT_EQ (host.parameterInfoChanges, 1);

    for (int id = 0; id < numAutomatableParams; ++id)
        EXPECT_EQ (processor.getParameters()[id]->getName (128), juce::String (paramNameMono[id])) << id;

    EXPECT_EQ (processor.getParameters()[ENGAGE_CH1]->getName (128), "ENGAGE");
    EXPECT_EQ (processor.getParameters()[VALVE_ENGAGE]->getName (128), "VALVE ENGAGE");

    model.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 1);
    EXPECT_EQ (host.parameterInfoChanges, 1) << "an unchanged count renames nothing";

    model.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 2);
    EXPECT_EQ (processor.getParameters()[CHANNEL_LINKED]->getName (128), "CHANNEL LINKED");
    EXPECT_EQ (processor.getParameters()[GAIN_CH2]->getName (128), "GAIN (CH2)");
    EXPECT_EQ (host.parameterInfoChanges, 2);

    processor.removeListener (&host);
}

// Calling the base-class setter stores the count without renaming. The command then does the
// rename, giving ENGAGE_CH2 the empty mono name. It returns false so the command is still passed
// to other listeners.
TEST (Processor, ChannelConfigCommandRenamesAndIsStillOfferedOnwards)
{
    ZVEqPluginInstance processor;
    auto& model = *processor.paramsManager;
    model.juce::QkParamsManager::setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 1); // store only

    juce::QkCommand command (Ids::qkZVEq::channelConfigChanged);
    EXPECT_FALSE (model.commandListenerCallback (&command));
    EXPECT_EQ (processor.getParameters()[ENGAGE_CH2]->getName (128), "");
}

// Four 512-sample blocks at 48 kHz with default settings leave both channels bit-identical and add
// no MIDI.
TEST (Processor, DefaultSettingsPassStereoAudioBitExact)
{
    ZVEqPluginInstance processor;
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512), original (2, 512);
    fillNoise (buffer, 7);
    original.makeCopyOf (buffer);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
        processor.processBlock (buffer, midi);

    EXPECT_TRUE (sameSamples (buffer, original, 0));
    EXPECT_TRUE (sameSamples (buffer, original, 1));
    EXPECT_TRUE (midi.isEmpty());
}

// Block sizes cover empty, a single sample, the prepared 64, and 1000, which is larger than
// prepared. The buffer has four channels against a stereo layout, so channels 2 and 3 must come
// back untouched. Each call is counted for heap allocations.
TEST (Processor, ProcessBlockSurvivesOddBlocksLeavesExtraChannelsAloneAndNeverAllocates)
{
    ZVEqPluginInstance processor;
    processor.prepareToPlay (44100.0, 64);
    juce::MidiBuffer midi;

    for (int samples : { 0, 1, 64, 1000 })
    {
        juce::AudioBuffer<float> buffer (4, samples), original (4, samples);
        // Using the block size as seed gives each size different noise.
        fillNoise (buffer, samples);
        original.makeCopyOf (buffer);

        size_t allocations = 0;
        {
            qktest::ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            allocations = counter.getCount();
        }

        EXPECT_EQ (allocations, 0u) << samples << " samples";
        EXPECT_TRUE (sameSamples (buffer, original, 2)) << samples;
        EXPECT_TRUE (sameSamples (buffer, original, 3)) << samples;
    }
}

// getCurrentProgramStateInformation yields the same bytes as getStateInformation. The memcmp runs
// only for a non-empty block. Junk passed to either setter, and a null pointer with size zero,
// leave every parameter at its default.
TEST (Processor, StateCallsForwardToTheStateWriterAndReader)
{
    ZVEqPluginInstance processor;

    juce::MemoryBlock state, programState;
    processor.getStateInformation (state);
    processor.getCurrentProgramStateInformation (programState);
    ASSERT_EQ (state.getSize(), programState.getSize());
    EXPECT_TRUE (state.isEmpty() || std::memcmp (state.getData(), programState.getData(), state.getSize()) == 0);

    // A blob that is not a state is ignored quietly by every entry point.
    const char junk[] = "not a state";
    processor.setStateInformation (junk, (int) sizeof (junk));
    processor.setCurrentProgramStateInformation (junk, (int) sizeof (junk));
    processor.setStateInformation (nullptr, 0);

    for (int id = 0; id < numAutomatableParams; ++id)
        EXPECT_FLOAT_EQ (processor.paramsManager->getParamValue (id), automatableDefault[id]);
}

// An editor is 1332 by 222. With nothing held, creating one posts nothing. With heldCommand set,
// two editors post it only once and heldCommand ends up null.
TEST (Processor, CreateEditorPostsAHeldCommandOnce)
{
    struct Listener : juce::CommandListener
    {
        bool commandListenerCallback (juce::QkCommand* c) override
        {
            seen.add (c->identifier.toString());
            // Returning true marks the command handled, unlike the false that lets a command go on
            // to further listeners.
            return true;
        }
        juce::StringArray seen;
    } listener;

    ZVEqPluginInstance processor;
    processor.addCommandListener (&listener);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        EXPECT_EQ (editor->getWidth(), 1332);
        EXPECT_EQ (editor->getHeight(), 222);
    }
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_TRUE (listener.seen.isEmpty()) << "nothing held, nothing posted";

    processor.heldCommand = std::make_unique<juce::QkCommand> (Ids::qkZVEq::showDeviceSelector);
    {
        std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditor());
        std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    }
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (listener.seen, juce::StringArray ("showDeviceSelector"));
    EXPECT_EQ (processor.heldCommand, nullptr);

    processor.removeCommandListener (&listener);
}
