/*
 * Builds and classifies the value trees of a saved state. The predicates tell the reader which
 * root types it accepts and which of them store the six choice-index ids and the LEFT/RIGHT names.
 * The make* helpers each produce one node, and write() assembles today's tree from every snapshot
 * row and the saved settings, always under the current root type.
 */
#include "StateFormat.h"

using namespace ParamData;

namespace StateFormat
{
bool isKnownRootType (const juce::Identifier& rootType)
{
    return rootType == juce::Identifier (currentRootType) || rootType == juce::Identifier (olderRootType)
           || rootType == juce::Identifier (oldestRootType);
}

bool storesChoiceIndices (const juce::Identifier& rootType)
{
    return rootType == juce::Identifier (olderRootType) || rootType == juce::Identifier (oldestRootType);
}

bool isStoredAsChoiceIndex (int id) noexcept
{
    return id == LO_HZ_CH1 || id == LO_HZ_CH2 || id == HI_BOOST_KHZ_CH1 || id == HI_BOOST_KHZ_CH2
           || id == HI_CUT_KHZ_CH1 || id == HI_CUT_KHZ_CH2;
}

juce::String paramNameIn (const juce::Identifier& rootType, int id)
{
    // An id outside the automatable range yields an empty name instead of an index into paramName.
    const juce::String name (juce::isPositiveAndBelow (id, numAutomatableParams) ? paramName[id] : "");
    // Only the two older formats rename, so "(CH1)" becomes "(LEFT)" and "(CH2)" becomes
    // "(RIGHT)"; today's format keeps the name as it is.
    return storesChoiceIndices (rootType) ? name.replace ("(CH1)", "(LEFT)").replace ("(CH2)", "(RIGHT)") : name;
}

juce::ValueTree makeSnapshot (int snapshot)
{
    juce::ValueTree node (snapshotType);
    node.setProperty (snapNoProperty, snapshot, nullptr);
    return node;
}

juce::ValueTree makeParam (const juce::String& name, int id, double value)
{
    juce::ValueTree node (paramType);
    node.setProperty (nameProperty, name, nullptr);
    node.setProperty (paramIdProperty, id, nullptr);
    node.setProperty (valueProperty, value, nullptr);
    return node;
}

juce::ValueTree makeSetting (int id, const juce::var& value, const juce::Identifier& rootType)
{
    // In an older format SELECTED_CHANNEL is stored under number 38 while its NAME stays today's;
    // every other id keeps its own number.
    const auto storedId = storesChoiceIndices (rootType) && id == SELECTED_CHANNEL ? olderSelectedChannelId : id;

    juce::ValueTree node (settingType);
    // The NAME is what the reader matches an NA_PARAM by, so it must stay stable across versions.
    node.setProperty (nameProperty, juce::String (naParamName[id]), nullptr);
    node.setProperty (paramIdProperty, storedId, nullptr);
    node.setProperty (valueProperty, value, nullptr);
    return node;
}

juce::ValueTree write (const Rows& rows, const Settings& settings)
{
    juce::ValueTree root (currentRootType);

    for (int s = 0; s < numSnapshots; ++s)
    {
        auto snapshot = makeSnapshot (s);

        for (int id = 0; id < numAutomatableParams; ++id)
            snapshot.appendChild (makeParam (paramName[id], id, (double) rows[(size_t) s][(size_t) id]), nullptr);

        root.appendChild (snapshot, nullptr);
    }

    juce::ValueTree settingsNode (settingsType);

    for (int id = 0; id < numNonAutomatableParams; ++id)
        if (isNonAutomatableSaved (id))
            settingsNode.appendChild (makeSetting (id, settings[(size_t) id]), nullptr);

    root.appendChild (settingsNode, nullptr);
    return root;
}
} // namespace StateFormat
