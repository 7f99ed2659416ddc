#include "PluginHost.h"

namespace
{
constexpr int loBoostCh1 = 2, loBoostCh2 = 3, hiCutCh2 = 15, gainCh1 = 18, dspLpfFrequencyCh2 = 26, snapshot = 29,
              channelLinked = 30;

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
    second.run (400);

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
