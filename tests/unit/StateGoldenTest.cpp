#include <gtest/gtest.h>

#include "model/StateFormat.h"
#include "plugin/Main.h"
#include "support/MessagePump.h"

using namespace ParamData;

namespace
{
/** One session, saved in each format the reader accepts: tests/data/state/<root type>.bin. The files are
    written once, by today's writer and by the older formats' rules, and from then on only read: a change
    that can no longer read a user's saved session fails here and in the host-level tests that load the
    same files through the bundle. QK_UPDATE_GOLDEN=1 writes a missing file; an existing one is never
    rewritten, since its bytes stand for sessions already saved. */
const std::pair<int, float> sessionValues[] = {
    { CHANNEL_LINKED, 0.0f }, // first, so that the channels' values below stay apart
    { LO_BOOST_CH2, 7.3f },
    { LO_HZ_CH1, 60.0f },
    { LO_HZ_CH2, 100.0f },
    { HI_BOOST_KHZ_CH1, 5000.0f },
    { HI_BOOST_KHZ_CH2, 28000.0f },
    { HI_CUT_KHZ_CH1, 10000.0f },
    { HI_CUT_KHZ_CH2, 20000.0f },
    { GAIN_CH1, 3.5f },
    { DSP_HPF_FREQUENCY_CH1, 120.5f },
};

const std::pair<int, juce::var> sessionSettings[] = { { QUANTIZE_KNOBS, true }, { SELECTED_CHANNEL, 1 } };

const char* const rootTypes[] = { StateFormat::oldestRootType, StateFormat::olderRootType, StateFormat::currentRootType };

juce::File goldenFile (const juce::String& rootType)
{
    return juce::File (QK_TEST_DATA_DIR).getChildFile ("state").getChildFile (rootType + ".bin");
}

/** Today's writer, fed by a processor that holds the session. */
juce::ValueTree currentSession()
{
    ZVEqPluginInstance p;
    auto& m = *p.paramsManager;
    for (const auto& [id, value] : sessionValues)
        m.setParamValue (nullptr, id, value);

    for (const auto& [id, value] : sessionSettings)
        m.setNonAutomatableParamValue (nullptr, id, value);

    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

/** The same session in an older format: choice indices, the channel names and setting numbers of then. */
juce::ValueTree inOlderFormat (const juce::ValueTree& current, const juce::Identifier& rootType)
{
    juce::ValueTree root (rootType);

    for (const auto& child : current)
    {
        if (child.hasType (StateFormat::snapshotType))
        {
            auto snapshot = StateFormat::makeSnapshot ((int) child[StateFormat::snapNoProperty]);

            for (const auto& param : child)
            {
                const int id = param[StateFormat::paramIdProperty];
                auto value = (double) param[StateFormat::valueProperty];

                if (StateFormat::isStoredAsChoiceIndex (id))
                    value = ZVEqParamsManager::getIdFromChoiceValue (id, (float) value);

                snapshot.appendChild (StateFormat::makeParam (StateFormat::paramNameIn (rootType, id), id, value), nullptr);
            }

            root.appendChild (snapshot, nullptr);
        }
        else if (child.hasType (StateFormat::settingsType))
        {
            juce::ValueTree settings (StateFormat::settingsType);

            for (const auto& setting : child)
                settings.appendChild (StateFormat::makeSetting (setting[StateFormat::paramIdProperty], setting[StateFormat::valueProperty], rootType), nullptr);

            root.appendChild (settings, nullptr);
        }
    }

    return root;
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    out.flush();
    return block;
}
} // namespace

TEST (StateGolden, ASessionSavedInEveryFormatStillLoads)
{
    const auto updating = juce::SystemStats::getEnvironmentVariable ("QK_UPDATE_GOLDEN", {}) == "1";

    for (const juce::String rootType : rootTypes)
    {
        const auto file = goldenFile (rootType);

        if (updating && !file.existsAsFile())
        {
            const auto current = currentSession();
            const auto tree = rootType == StateFormat::currentRootType ? current : inOlderFormat (current, rootType);
            const auto bytes = bytesOf (tree);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        }

        juce::MemoryBlock saved;
        ASSERT_TRUE (file.loadFileAsData (saved)) << file.getFullPathName() << " is missing: run once with QK_UPDATE_GOLDEN=1";
        ASSERT_EQ (juce::ValueTree::readFromData (saved.getData(), saved.getSize()).getType().toString(), rootType);

        ZVEqPluginInstance p;
        auto& m = *p.paramsManager;
        p.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_TRUE (qktest::deliverPostedMessages()); // settings arrive through their thread barriers

        for (int id = 0; id < numAutomatableParams; ++id)
        {
            auto expected = automatableDefault[id];

            for (const auto& [changed, value] : sessionValues)
                if (changed == id)
                    expected = value;

            EXPECT_FLOAT_EQ (m.getParamValue (id), expected) << rootType << ": " << paramName[id];
        }

        for (const auto& [id, value] : sessionSettings)
            EXPECT_EQ (m.getNonAutomatableParamValue (id), value) << rootType << ": " << naParamName[id];
    }
}
