// Build tool: turns the human-readable factory preset table into the embedded preset bank, a value-tree
// stream whose root holds one preset tree per table line, written as a C++ byte array.
//
// usage: qk_factory_bank_generator <table.txt> <output.cpp>

#include <juce_data_structures/juce_data_structures.h>

#include "model/ParamData.h"
#include "model/StateFormat.h"

#include <iostream>

using namespace ParamData;

namespace
{
const char* const bankRootType = "QK_XZVE_1_0_0_DEFAULT_PRESET_MEMORY";

// The legal values of the controls that the older layout stores as choice indices.
const std::map<juce::String, std::vector<float>> choiceValues{
    { "LO Hz", { 20.0f, 30.0f, 60.0f, 100.0f } },
    { "HI BOOST KHz", { 3000.0f, 4000.0f, 5000.0f, 6000.0f, 8000.0f, 10000.0f, 12000.0f, 16000.0f, 20000.0f, 28000.0f } },
    { "HI CUT KHz", { 5000.0f, 10000.0f, 20000.0f } },
};

[[noreturn]] void fail (int lineNumber, const juce::String& message)
{
    std::cerr << "factory presets, line " << lineNumber << ": " << message << std::endl;
    std::exit (1);
}

juce::String controlOf (int id)
{
    return juce::String (paramName[id]).upToLastOccurrenceOf (" (CH", false, false);
}

/** The ids a table name sets: one for "NAME (CH1)", both channels for "NAME". */
std::vector<int> idsFor (const juce::String& name)
{
    std::vector<int> ids;

    for (int id = 0; id < numAutomatableParams; ++id)
        if (name == paramName[id] || name == controlOf (id))
            ids.push_back (id);

    return ids;
}

juce::ValueTree presetFromLine (const juce::String& line, int lineNumber)
{
    juce::StringArray fields;
    fields.addTokens (line, "|", "");
    fields.trim();

    if (fields.size() != 5)
        fail (lineNumber, "expected five fields separated by |");

    const auto& layout = fields[2];

    if (layout != "0.9.0" && layout != "0.9.1")
        fail (lineNumber, "unknown layout " + layout);

    const auto older = layout == "0.9.0";
    const auto selectedChannel = fields[3].getIntValue();

    std::array<float, numAutomatableParams> values;
    std::copy (std::begin (automatableDefault), std::end (automatableDefault), values.begin());

    juce::StringArray settings;
    settings.addTokens (fields[4], ",", "");
    settings.trim();
    settings.removeEmptyStrings();

    for (const auto& setting : settings)
    {
        const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        const auto ids = idsFor (name);

        if (ids.empty() || valueText.isEmpty())
            fail (lineNumber, "cannot read " + setting);

        for (auto id : ids)
            values[(size_t) id] = valueText.getFloatValue();
    }

    const juce::Identifier rootType (older ? StateFormat::olderRootType : StateFormat::currentRootType);
    juce::ValueTree preset (rootType);
    preset.setProperty ("PARENT_PATH", fields[0], nullptr);
    preset.setProperty ("PRESET_NAME", fields[1], nullptr);

    auto snapshot = StateFormat::makeSnapshot (0);

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        auto value = values[(size_t) id];
        const auto choices = choiceValues.find (controlOf (id));

        if (older && StateFormat::isStoredAsChoiceIndex (id) && choices != choiceValues.end())
        {
            const auto& legal = choices->second;
            const auto found = std::find (legal.begin(), legal.end(), value);

            if (found == legal.end())
                fail (lineNumber, controlOf (id) + " " + juce::String (value) + " is not one of its positions");

            value = (float) std::distance (legal.begin(), found);
        }

        snapshot.appendChild (StateFormat::makeParam (StateFormat::paramNameIn (rootType, id), id, (double) value), nullptr);
    }

    preset.appendChild (snapshot, nullptr);

    juce::ValueTree settingsNode (StateFormat::settingsType);
    const std::pair<int, juce::var> stored[] = { { QUANTIZE_KNOBS, false }, { SELECTED_CHANNEL, selectedChannel } };

    for (const auto& [id, value] : stored)
        settingsNode.appendChild (StateFormat::makeSetting (id, value, rootType), nullptr);

    preset.appendChild (settingsNode, nullptr);
    return preset;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: qk_factory_bank_generator <table.txt> <output.cpp>" << std::endl;
        return 2;
    }

    const juce::File table (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    juce::StringArray lines;
    table.readLines (lines);

    juce::ValueTree bank (bankRootType);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();

        if (line.isNotEmpty() && !line.startsWithChar ('#'))
            bank.appendChild (presetFromLine (line, i + 1), nullptr);
    }

    if (bank.getNumChildren() == 0)
    {
        std::cerr << "factory presets: the table holds no preset" << std::endl;
        return 1;
    }

    juce::MemoryOutputStream stream;
    bank.writeToStream (stream);

    // Written into a stream: appending to a string copies the whole text each time, which made this step take
    // half a minute.
    juce::MemoryOutputStream code;
    code << "// Generated by the build from resources/presets/FactoryPresets.txt. Do not edit.\n\n"
         << "#include \"plugin/FactoryPresetBank.h\"\n\n"
         << "namespace FactoryPresetBank\n{\n"
         << "static const unsigned char bytes[] = {";

    const auto* data = static_cast<const juce::uint8*> (stream.getData());

    for (size_t i = 0; i < stream.getDataSize(); ++i)
        code << (i % 20 == 0 ? "\n    " : " ") << (int) data[i] << ",";

    code << "\n};\n\n"
         << "const void* const data = bytes;\n"
         << "const size_t size = sizeof (bytes);\n"
         << "} // namespace FactoryPresetBank\n";

    output.getParentDirectory().createDirectory();

    if (!output.replaceWithText (code.toString(), false, false, "\n"))
    {
        std::cerr << "factory presets: cannot write " << output.getFullPathName() << std::endl;
        return 1;
    }

    return 0;
}
