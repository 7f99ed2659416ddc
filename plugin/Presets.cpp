// The processor's side of presets: the factory bank install, the preset scan and the preset commands.

#include "FactoryPresetBank.h"
#include "Main.h"
#include "hardware/HidBridgeChannel.h"
#include "hardware/HidBridgeStereo.h"
#include "model/StateFormat.h"
#include "model/StateStream.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <unistd.h>

using namespace ParamData;

namespace
{
const juce::Identifier savePresetCommand{ "Save preset" };
const juce::Identifier loadPresetCommand{ "Load preset" };
const char* const presetExtension = ".qkrp";
const char* const presetPattern = "*.qkrp";

// Root, preset, SNAPSHOT or SETTINGS, PARAM or NA_PARAM.
constexpr int bankDepth = StateStream::stateDepth + 1;

/** A bank entry names its own folder and file: anything that could lead outside the preset folder is
    refused. */
bool isSafeRelativePath (const juce::String& path, bool isFileName)
{
    if (juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
        return false;

    juce::StringArray parts;
    parts.addTokens (path, "/\\", "");

    if (isFileName && parts.size() != 1)
        return false;

    return !parts.contains ("..");
}

juce::String canonicalPath (const juce::File& folder)
{
    char resolved[PATH_MAX];
    return ::realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved) : folder.getFullPathName();
}

void sortByPathIgnoringCase (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().toUpperCase().compare (b.getFullPathName().toUpperCase()) < 0; });
}

void scanFolder (const juce::File& folder, juce::Array<juce::File>& files, std::set<juce::String>& descent)
{
    // A folder reached again through a symbolic link on the way down is not entered again.
    const auto canonical = canonicalPath (folder);

    if (!descent.insert (canonical).second)
        return;

    auto folders = folder.findChildFiles (juce::File::findDirectories, false, "*");
    sortByPathIgnoringCase (folders);

    for (const auto& sub : folders)
        scanFolder (sub, files, descent);

    auto presets = folder.findChildFiles (juce::File::findFiles, false, presetPattern);
    sortByPathIgnoringCase (presets);
    files.addArray (presets);

    descent.erase (canonical);
}

/** The file's bytes, or nothing for an unreadable file or one far larger than any state. */
bool readPresetBytes (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (!file.existsAsFile() || file.getSize() > (juce::int64) StateStream::maximumStreamSize)
        return false;

    return file.loadFileAsData (bytes);
}

/** Writes the bytes to a temporary file beside the target and links it into place only while the
    target is missing, so a failed write never leaves a truncated preset and no file is replaced. */
bool writeNewFile (const juce::File& target, const juce::MemoryBlock& bytes)
{
    if (!target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile(), 32768);

        if (!out.openedOk() || !out.write (bytes.getData(), bytes.getSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    const auto from = temp.getFile().getFullPathName();
    const auto to = target.getFullPathName();

    if (::link (from.toRawUTF8(), to.toRawUTF8()) == 0)
        return true;

    // Without hard links (some file systems), a rename only where the target is still missing.
    return errno != EEXIST && !target.exists() && temp.getFile().moveFileTo (target);
}
} // namespace

//==============================================================================
juce::File ZVEqPluginInstance::getPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Audio/Presets/Quorvik/QK xZVE");
}

void ZVEqPluginInstance::addPresetFilesFromDirectory (juce::File folder, juce::Array<juce::File>& files)
{
    if (!folder.isDirectory())
        return;

    std::set<juce::String> descent;
    scanFolder (folder, files, descent);
}

int ZVEqPluginInstance::installFactoryPresets()
{
    return installPresetBank (FactoryPresetBank::data, FactoryPresetBank::size, getPresetFolder());
}

int ZVEqPluginInstance::installPresetBank (const void* data, size_t size, const juce::File& folder)
{
    const auto bank = StateStream::readTree (data, size, bankDepth);
    int written = 0;

    for (const auto& preset : bank)
    {
        const auto name = preset["PRESET_NAME"].toString();
        const auto parent = preset["PARENT_PATH"].toString();

        if (name.isEmpty() || !isSafeRelativePath (name, true) || !isSafeRelativePath (parent, false))
            continue;

        const auto target = folder.getChildFile (parent).getChildFile (name + presetExtension);

        if (target.exists())
            continue;

        juce::MemoryBlock bytes;
        {
            juce::MemoryOutputStream out (bytes, false);
            preset.writeToStream (out);
        }

        if (writeNewFile (target, bytes))
            ++written;
    }

    return written;
}

//==============================================================================
bool ZVEqPluginInstance::handlePresetCommand (const juce::Identifier& command)
{
    if (command == Ids::qkZVEq::resetPreset)
        resetPreset();
    else if (command == Ids::qkZVEq::revertHardwareSettings)
        revertHardwareSettings();
    else if (command == savePresetCommand)
        launchSavePresetDialog();
    else if (command == loadPresetCommand)
        launchLoadPresetDialog();
    else
        return false;

    return true;
}

void ZVEqPluginInstance::resetPreset()
{
    pauseBoundBridgeForPreset();

    {
        // Sets both channels itself: the stereo linkers must not mirror any of it.
        const juce::QkParamsManager::ScopedUnmirroredWrite unmirrored (*paramsManager);

        for (int id = 0; id < numAutomatableParams; ++id)
        {
            if (id == SNAPSHOT)
                continue;

            paramsManager->beginParamGesture (nullptr, id);
            paramsManager->setParamValue (nullptr, id, automatableDefault[id]);
            paramsManager->endParamGesture (nullptr, id);
        }
    }

    // In a one-channel instance SELECTED CHANNEL is the unit's selection, which a preset leaves alone.
    if (paramsManager->layoutHasTwoChannels())
        paramsManager->setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 0);

    paramsManager->setNonAutomatableParamValue (nullptr, SELECTED_PRESET, juce::String ("Default"));

    requestBoundBridgePushAll();
}

void ZVEqPluginInstance::revertHardwareSettings()
{
    requestBoundBridgeRevert();
}

ZVEqPluginInstance::PresetLoadResult ZVEqPluginInstance::loadPresetFile (const juce::File& file, bool warnUser)
{
    juce::MemoryBlock bytes;

    if (!readPresetBytes (file, bytes))
        return PresetLoadResult::unreadable;

    if (bytes.isEmpty() || bytes[0] == 0)
        return PresetLoadResult::noTree;

    const auto tree = StateStream::readTree (bytes.getData(), bytes.getSize());

    // A corrupt stream counts as foreign: the user learns that the file could not be opened.
    // The first format is not offered as a preset file (StateFormat).
    if (!tree.hasType (StateFormat::currentRootType) && !tree.hasType (StateFormat::olderRootType))
    {
        if (warnUser)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                    "The preset file could not be opened.",
                                                    "It could be corrupt, from another Quorvik plug-in, or it was written by an "
                                                    "incompatible version of this plug-in.");

        return PresetLoadResult::foreignRoot;
    }

    pauseBoundBridgeForPreset();
    paramsManager->setStateInformation (bytes.getData(), (int) bytes.getSize(), true);
    requestBoundBridgePushAll();
    return PresetLoadResult::applied;
}

juce::File ZVEqPluginInstance::presetFileFor (const juce::File& chosen)
{
    return chosen.withFileExtension (presetExtension);
}

bool ZVEqPluginInstance::writePresetFile (const juce::File& target)
{
    juce::MemoryBlock state;
    getStateInformation (state);
    return target.replaceWithData (state.getData(), state.getSize());
}

bool ZVEqPluginInstance::loadPresetFromChosenFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (!readPresetBytes (file, bytes))
        return false;

    paramsManager->setStateInformation (bytes.getData(), (int) bytes.getSize(), true);
    return true;
}

void ZVEqPluginInstance::launchSavePresetDialog()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Save preset...",
                                                       juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                                                       presetPattern,
                                                       true);

    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting;
    juce::WeakReference<ZVEqPluginInstance> weakThis (this);

    fileChooser->launchAsync (flags, [weakThis] (const juce::FileChooser& chooser)
                              {
        const auto chosen = chooser.getResult();

        if (weakThis == nullptr || chosen == juce::File())
            return;

        const auto target = presetFileFor (chosen);

        auto write = [weakThis, target] {
            if (weakThis != nullptr && ! weakThis->writePresetFile (target))
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                        "The preset could not be saved.",
                                                        target.getFullPathName());
        };

        // The dialog asked about the name the user typed; a changed extension may land on another file.
        if (target != chosen && target.exists())
        {
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                                "Replace preset?",
                                                target.getFileName() + " already exists. Do you want to replace it?",
                                                "Replace",
                                                "Cancel",
                                                nullptr,
                                                juce::ModalCallbackFunction::create ([write] (int result) {
                                                    if (result != 0)
                                                        write();
                                                }));
            return;
        }

        write(); });
}

void ZVEqPluginInstance::launchLoadPresetDialog()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Load preset...",
                                                       juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                                                       presetPattern,
                                                       true);

    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::WeakReference<ZVEqPluginInstance> weakThis (this);

    fileChooser->launchAsync (flags, [weakThis] (const juce::FileChooser& chooser)
                              {
        const auto chosen = chooser.getResult();

        if (weakThis != nullptr && chosen != juce::File())
            weakThis->loadPresetFromChosenFile (chosen); });
}

//==============================================================================
// The hardware side of presets. The bridges are created and deleted on the message thread only, so their
// pointers are read here without a lock; the state writes are single atomic stores the HID thread reads at
// its next report.

void ZVEqPluginInstance::pauseBoundBridgeForPreset()
{
    if (hidBridgeStereo != nullptr)
        hidBridgeStereo->beginLoadingPreset();

    if (hidBridgeChannel != nullptr)
        hidBridgeChannel->beginLoadingPreset();
}

void ZVEqPluginInstance::requestBoundBridgePushAll()
{
    if (hidBridgeStereo != nullptr)
        hidBridgeStereo->state.store (pushAllRequested);
    else if (hidBridgeChannel != nullptr)
        hidBridgeChannel->setHeaderState (pushAllRequested);
}

void ZVEqPluginInstance::requestBoundBridgeRevert()
{
    if (hidBridgeStereo != nullptr)
        hidBridgeStereo->state.store (revertRequested);
    else if (hidBridgeChannel != nullptr)
        hidBridgeChannel->setHeaderState (revertRequested);
}
