#include "HostParameterIndex.h"
#include "PluginHost.h"
#include "RawVst3Host.h"

#include <atomic>
#include <thread>

using namespace hostParameterIndex;

namespace
{
/** The plug-in's own stream inside the host's state blob. */
juce::MemoryBlock pluginStreamOf (const juce::MemoryBlock& hostBlob)
{
    juce::MemoryBlock stream;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            stream.fromBase64Encoding (component->getAllSubText());

    return stream;
}

/** A host state blob that hands the given bytes to the plug-in. */
juce::MemoryBlock hostBlobFor (const juce::MemoryBlock& pluginBytes)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginBytes.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    return blob;
}

juce::ValueTree treeOf (const juce::MemoryBlock& hostBlob)
{
    // The wrapper appends its own data after the tree; the reader stops at the tree's end.
    const auto stream = pluginStreamOf (hostBlob);
    return juce::ValueTree::readFromData (stream.getData(), stream.getSize());
}

bool sameSettingsButHistory (const juce::ValueTree& a, const juce::ValueTree& b)
{
    const auto sa = a.getChildWithName ("SETTINGS"), sb = b.getChildWithName ("SETTINGS");

    if (sa.getNumChildren() != sb.getNumChildren())
        return false;

    for (int i = 0; i < sa.getNumChildren(); ++i)
    {
        const auto name = sa.getChild (i)["NAME"].toString();

        if (!name.startsWith ("CAN ") && !sa.getChild (i).isEquivalentTo (sb.getChild (i)))
            return false;
    }

    return true;
}
} // namespace

TEST (HostState, ASecondInstanceRestoresEverythingEvenRightAfterTheCall)
{
    qkhost::PluginHost first;
    ASSERT_TRUE (first);

    // Linked channels made unequal by automation, values off the knob grid, a second snapshot in use.
    first.automate (dspLpfFrequencyCh2, 0.61234f);
    first.automate (snapshot, 3.0f / 31.0f);
    first.run (300);
    first.automate (loBoostCh1, 0.2f);
    first.automate (loBoostCh2, 0.73f);
    first.automate (gainCh1, 0.9f);
    first.automate (hiCutCh2, 0.51f);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_EQ (treeOf (saved).getType().toString(), "xZVE_QK_0_9_1_BUILD");

    qkhost::PluginHost second;
    ASSERT_TRUE (second);

    // Called from this (the host's) thread, which is not the plug-in's message thread.
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock readBack;
    second->getStateInformation (readBack);

    const auto expected = treeOf (saved), got = treeOf (readBack);

    for (int s = 0; s < 32; ++s)
        EXPECT_TRUE (got.getChild (s).isEquivalentTo (expected.getChild (s))) << "snapshot record " << s;

    EXPECT_TRUE (sameSettingsButHistory (got, expected));

    // The values reach the host from the plug-in's message thread.
    EXPECT_TRUE (second.runUntil ([&]
                                  {
                                      for (int i = 0; i < 31; ++i)
                                          if (std::abs (second.param (i).getValue() - first.param (i).getValue()) > 1.0e-6f)
                                              return false;

                                      return true; },
                                  "the restored values to reach the host"));

    for (int i = 0; i < 31; ++i)
        EXPECT_NEAR (second.param (i).getValue(), first.param (i).getValue(), 1.0e-6f) << "parameter " << i;

    EXPECT_EQ (second.param (channelLinked).getValue(), 1.0f);
    EXPECT_NE (second.param (loBoostCh1).getValue(), second.param (loBoostCh2).getValue());
}

TEST (HostState, BrokenStatesChangeNothing)
{
    qkhost::PluginHost host;
    ASSERT_TRUE (host);
    host.automate (gainCh1, 0.9f);

    juce::MemoryBlock saved;
    host->getStateInformation (saved);
    const auto stream = pluginStreamOf (saved);
    ASSERT_GT (stream.getSize(), 1000u);

    auto feed = [&host] (const juce::MemoryBlock& pluginBytes)
    {
        const auto blob = hostBlobFor (pluginBytes);
        host->setStateInformation (blob.getData(), (int) blob.getSize());
    };

    for (size_t cut : { (size_t) 1, (size_t) 20, stream.getSize() / 3, stream.getSize() / 2, stream.getSize() - 200 })
        feed (juce::MemoryBlock (stream.getData(), cut));

    juce::MemoryBlock garbage (5000);
    juce::Random random (7);

    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) random.nextInt (256);

    feed (garbage);
    host.run (200);

    EXPECT_NEAR (host.param (gainCh1).getValue(), 0.9f, 1.0e-6f);
    juce::MemoryBlock after;
    host->getStateInformation (after);
    EXPECT_TRUE (treeOf (after).getChild (0).isEquivalentTo (treeOf (saved).getChild (0)));
}

// A host that restores a state and reads the parameters back at once (from its own thread, which is not the
// plug-in's message thread) sees the state's values, through the edit controller too; when the model
// takes the state on the message thread they stay where they are.
TEST (HostState, RestoredValuesAreVisibleWhenTheCallReturns)
{
    qkhost::PluginHost host;
    ASSERT_TRUE (host);

    // Values away from the defaults, on the controls' grids, a second snapshot in use.
    host.automate (snapshot, 2.0f / 31.0f);
    host.run (300);
    host.automate (0, 0.0f); // ENGAGE (CH1)
    host.automate (loBoostCh2, 0.73f);
    host.automate (gainCh1, 0.9f);
    host.automate (dspLpfFrequencyCh2, 0.61234f);

    const auto numParams = host->getParameters().size();
    ASSERT_EQ (numParams, 32); // 31 of ours and the wrapper's bypass

    juce::MemoryBlock saved;
    host->getStateInformation (saved);
    std::vector<float> expected;

    for (int i = 0; i < numParams; ++i)
        expected.push_back (host.param (i).getValue());

    juce::Random random (16);

    for (int round = 0; round < 20; ++round)
    {
        // Even rounds: the plug-in has taken the random values (and recalled a random snapshot) before the
        // restore. Odd rounds: the restore follows at once and replaces writes not yet handed over. SNAPSHOT
        // keeps its value there: a recall that the plug-in starts on its message thread as the restore comes
        // reports its values to the host, and reports that reach JUCE's hosting while its setStateInformation
        // runs (after it has flushed its queue to the controller) are queued and sent back to the plug-in as
        // host writes after the restore, which nothing in the plug-in can tell from automation. The restore
        // meeting a recall is covered on the bare interfaces (RandomValuesThenARestoreOnTheBareInterfaces).
        const bool settle = round % 2 == 0;

        if (settle)
            host.clearGestures();

        for (int i = 0; i < numParams; ++i)
            if (settle || i != snapshot)
                host.param (i).setValue (random.nextFloat());

        // Every SNAPSHOT write recalls that snapshot, each value inside a gesture, CHANNEL LINKED last.
        if (settle)
            ASSERT_TRUE (host.runUntil ([&]
                                        { return host.gestureEnds (channelLinked) >= 1; },
                                        "the snapshot recall's last value (CHANNEL LINKED) to reach the host"))
                << "round " << round;

        host->setStateInformation (saved.getData(), (int) saved.getSize());

        for (int i = 0; i < numParams; ++i)
            ASSERT_NEAR (host.param (i).getValue(), expected[(size_t) i], 1.0e-6f) << "round " << round << ", parameter " << i;

        host.run (round % 4 < 2 ? 200 : 20);

        for (int i = 0; i < numParams; ++i)
            ASSERT_NEAR (host.param (i).getValue(), expected[(size_t) i], 1.0e-6f) << "round " << round << ", parameter " << i << ", later";
    }
}

namespace
{
/** The host's side of the plug-in's reports: once watching, it keeps every value reported that is not the
    expected one. Called on the plug-in's message thread. */
class ReportWatcher : public qkhost::RawComponentHandler
{
public:
    void watchFor (std::map<Steinberg::Vst::ParamID, double> values)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        expected = std::move (values);
    }

    void stopWatching() { watchFor ({}); }

    std::vector<std::pair<Steinberg::Vst::ParamID, double>> takeStrays()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (strays, {});
    }

    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = expected.find (id);

        if (found != expected.end() && std::abs (found->second - value) > 1.0e-6)
            strays.emplace_back (id, value);

        return Steinberg::kResultOk;
    }

private:
    std::mutex mutex;
    std::map<Steinberg::Vst::ParamID, double> expected;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> strays;
};
} // namespace

// A conformance checker's order on the bare interfaces, from the host's thread: random values on every
// parameter, SNAPSHOT among them, so that a recall may start on the plug-in's message thread; a pause that
// sweeps the moment the restore meets the hand-over of those values and the recall; then the state set on the
// component and on the controller, and every value read back at once through the controller. Read again a
// little later they have not moved; nothing the plug-in reports after the restore differs from them; and the
// plug-in's own state is the restored one.
TEST (HostState, RandomValuesThenARestoreOnTheBareInterfaces)
{
    qkhost::RawVst3Module module;
    ASSERT_TRUE (module);
    qkhost::RawHostContext hostContext;
    qkhost::RawVst3Instance instance (module, &hostContext);
    ASSERT_TRUE (instance.ready);

    auto& controller = *instance.controller;
    ReportWatcher watcher;
    controller.setComponentHandler (&watcher);

    std::vector<Steinberg::Vst::ParamID> ids;

    for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info{};
        controller.getParameterInfo (i, info);
        ids.push_back (info.id);
    }

    ASSERT_EQ (ids.size(), 32u); // 31 of ours and the wrapper's bypass

    // Values away from the defaults, a second snapshot in use. The plug-in takes host writes on its message
    // thread; whatever it holds when the state is saved is what the restores below bring back.
    controller.setParamNormalized (ids[snapshot], 2.0 / 31.0);
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    for (auto [id, value] : { std::pair<int, double>{ 0, 0.0 }, { loBoostCh2, 0.73 }, { gainCh1, 0.9 }, { dspLpfFrequencyCh2, 0.61234 } })
        controller.setParamNormalized (ids[(size_t) id], value);

    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    const auto saved = instance.getState();
    instance.setState (saved);

    std::map<Steinberg::Vst::ParamID, double> expected;

    for (auto id : ids)
        expected[id] = controller.getParamNormalized (id);

    const auto savedTree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    ASSERT_EQ (savedTree.getType().toString(), "xZVE_QK_0_9_1_BUILD");

    auto readBack = [&] (const char* when, int round)
    {
        for (auto id : ids)
            ASSERT_NEAR (controller.getParamNormalized (id), expected[id], 1.0e-6) << when << ", round " << round << ", parameter " << id;
    };

    juce::Random random (16);

    for (int round = 0; round < 40; ++round)
    {
        watcher.stopWatching();

        for (auto id : ids)
            controller.setParamNormalized (id, random.nextDouble());

        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (20000)));

        instance.setState (saved);
        watcher.watchFor (expected);
        readBack ("at once", round);

        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (50000)));
        readBack ("later", round);

        const auto state = instance.getState();
        const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());

        for (int s = 0; s < 32; ++s)
            ASSERT_TRUE (tree.getChild (s).isEquivalentTo (savedTree.getChild (s))) << "round " << round << ", snapshot record " << s;

        for (auto [id, value] : watcher.takeStrays())
            ADD_FAILURE() << "round " << round << ": parameter " << id << " reported as " << value << " after the restore";
    }

    // The plug-in's message thread has caught up with the last restore: still nothing has moved.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    readBack ("at the end", 40);
    EXPECT_TRUE (watcher.takeStrays().empty());
    controller.setComponentHandler (nullptr);
}

namespace
{
/** The host's side of the plug-in's reports: counts the edits it receives (begin, perform and end) and the
    restarts that say the parameter titles changed. Called on the plug-in's message thread. */
class EditCounter : public qkhost::RawComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return count(); }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return count(); }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return count(); }

    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
    {
        if ((flags & Steinberg::Vst::kParamTitlesChanged) != 0)
            ++titleChanges;

        return Steinberg::kResultOk;
    }

    std::atomic<int> edits{ 0 }, titleChanges{ 0 };

private:
    Steinberg::tresult count()
    {
        ++edits;
        return Steinberg::kResultOk;
    }
};
} // namespace

// A host restores a state from its own thread, which is not the plug-in's message thread (no editor is open),
// and reads the values back through the controller at once. The plug-in takes the state on its message thread
// afterwards: none of that may reach the host as an edit (begin, value or end), which a host takes for the
// user's (the project marked changed, automation written, undo steps). Only the values reach it.
TEST (HostState, ARestoreFromAHostThreadReachesTheHostAsValuesNotEdits)
{
    qkhost::RawVst3Module module;
    ASSERT_TRUE (module);
    qkhost::RawHostContext hostContext;
    qkhost::RawVst3Instance instance (module, &hostContext);
    ASSERT_TRUE (instance.ready);

    auto& controller = *instance.controller;
    EditCounter counter;
    controller.setComponentHandler (&counter);

    // The instance's own state with GAIN (CH1) at 4 dB in the current snapshot.
    const auto before = instance.getState();
    auto tree = juce::ValueTree::readFromData (before.getData(), before.getSize());
    ASSERT_EQ (tree.getType().toString(), "xZVE_QK_0_9_1_BUILD");
    tree.getChild (0).getChildWithProperty ("PARAM_ID", gainCh1).setProperty ("VALUE", 4.0, nullptr);
    juce::MemoryBlock state;
    {
        juce::MemoryOutputStream out (state, false);
        tree.writeToStream (out);
    }

    Steinberg::Vst::ParameterInfo gain{};
    ASSERT_EQ (controller.getParameterInfo (gainCh1, gain), Steinberg::kResultOk);

    instance.setState (state);
    EXPECT_NEAR (controller.getParamNormalized (gain.id), 0.75, 1.0e-6);

    // A marker behind the restore in the plug-in's message queue: a mono arrangement renames the parameters
    // there, and the rename reaches the host as a restart once everything posted before it has run.
    Steinberg::Vst::SpeakerArrangement mono = Steinberg::Vst::SpeakerArr::kMono;
    ASSERT_EQ (instance.processor->setBusArrangements (&mono, 1, &mono, 1), Steinberg::kResultTrue);
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (counter.titleChanges.load() == 0 && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    ASSERT_GT (counter.titleChanges.load(), 0) << "the plug-in's message thread did not rename the parameters for the mono arrangement within 20 s";
    EXPECT_EQ (counter.edits.load(), 0);
    EXPECT_NEAR (controller.getParamNormalized (gain.id), 0.75, 1.0e-6);

    const auto saved = instance.getState();
    const auto after = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ ((double) after.getChild (0).getChildWithProperty ("PARAM_ID", gainCh1)["VALUE"], 4.0);
    controller.setComponentHandler (nullptr);
}

TEST (HostState, SessionsSavedInEveryFormatLoad)
{
    // The golden streams of tests/data/state: one session in each format the plug-in has written.
    const auto folder = juce::File (QK_TEST_DATA_DIR).getChildFile ("state");
    juce::MemoryBlock current;
    ASSERT_TRUE (folder.getChildFile ("xZVE_QK_0_9_1_BUILD.bin").loadFileAsData (current));
    const auto expected = juce::ValueTree::readFromData (current.getData(), current.getSize());
    const auto expectedSettings = expected.getChildWithName ("SETTINGS");

    for (const char* rootType : { "ZVEq_QK_0_9_0_BUILD", "xZVE_QK_0_9_0_BUILD", "xZVE_QK_0_9_1_BUILD" })
    {
        juce::MemoryBlock saved;
        ASSERT_TRUE (folder.getChildFile (juce::String (rootType) + ".bin").loadFileAsData (saved)) << rootType;

        qkhost::PluginHost host;
        ASSERT_TRUE (host);
        const auto blob = hostBlobFor (saved);
        host->setStateInformation (blob.getData(), (int) blob.getSize());

        juce::MemoryBlock readBack;
        host->getStateInformation (readBack);
        const auto restored = treeOf (readBack);
        ASSERT_EQ (restored.getType().toString(), "xZVE_QK_0_9_1_BUILD") << rootType;

        // Every value of the current snapshot, the older formats' choice indices turned back into values.
        const auto want = expected.getChild (0), got = restored.getChild (0);
        ASSERT_EQ (got.getNumChildren(), want.getNumChildren()) << rootType;

        for (int id = 0; id < want.getNumChildren(); ++id)
            EXPECT_EQ ((double) got.getChild (id)["VALUE"], (double) want.getChild (id)["VALUE"])
                << rootType << ": " << want.getChild (id)["NAME"].toString();

        for (const char* name : { "QUANTIZE KNOBS", "SELECTED CHANNEL" })
            EXPECT_EQ (restored.getChildWithName ("SETTINGS").getChildWithProperty ("NAME", name)["VALUE"],
                       expectedSettings.getChildWithProperty ("NAME", name)["VALUE"])
                << rootType << ": " << name;
    }
}
