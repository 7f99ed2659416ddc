#pragma once

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/WaitUntil.h"

#include <dlfcn.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace qkhost
{
/** Loads the built bundle the way a DAW does and plays the host's part: processes blocks so that
    parameter changes reach the plug-in, and records the values and gestures the plug-in reports. */
class PluginHost : private juce::AudioProcessorListener
{
public:
    /** Loads the bundle at the given path (the one this build makes unless told). */
    explicit PluginHost (const juce::String& bundle = QK_VST3_BUNDLE)
    {
        formatManager.addDefaultFormats();

        juce::OwnedArray<juce::PluginDescription> found;
        juce::VST3PluginFormat format;
        format.findAllTypesForFile (found, bundle);

        if (found.isEmpty())
            return;

        juce::String error;
        instance = formatManager.createPluginInstance (*found[0], sampleRate, blockSize, error);

        if (instance == nullptr)
            return;

        instance->addListener (this);
        instance->prepareToPlay (sampleRate, blockSize);
    }

    ~PluginHost() override
    {
        if (instance != nullptr)
        {
            instance->removeListener (this);
            instance->releaseResources();
        }
    }

    juce::AudioPluginInstance* operator->() const { return instance.get(); }
    explicit operator bool() const { return instance != nullptr; }

    juce::AudioProcessorParameter& param (int index) const { return *instance->getParameters()[index]; }

    /** Processes blocks and runs the host's message loop for a while, so that host writes reach the
        plug-in and the plug-in's reports come back. */
    void run (int milliseconds = 150)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    /** Processes blocks and runs the host's message loop until the condition holds, for at most timeoutMs
        (many times what the plug-in needs on a quiet machine); when it gives up, the result names what was
        awaited. */
    ::testing::AssertionResult runUntil (const std::function<bool()>& condition, const std::string& awaited, int timeoutMs = 20000)
    {
        return qktest::waitUntil (condition, awaited, timeoutMs, [this]
                                  { run (5); });
    }

    /** A host automation write: the value goes to the plug-in with the next blocks. */
    void automate (int index, float normalised)
    {
        param (index).setValue (normalised);
        run();
    }

    int gestureBegins (int index)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return begins[index];
    }

    int gestureEnds (int index)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return ends[index];
    }

    void clearGestures()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        begins.clear();
        ends.clear();
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

private:
    // Called on the plug-in's threads.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++begins[index];
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++ends[index];
    }

    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::mutex mutex;
    std::map<int, int> begins, ends;
};
/** A host installs its own X error handler; without one, Xlib's default ends the process on the first
    error (a query of a window already gone, say). */
inline void ignoreXErrorsAsAHostDoes()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*)
                 { return 0; });
}

using Settings = std::initializer_list<std::pair<const char*, juce::var>>;

/** The plug-in's own state stream (what its component writes) with some of its saved settings replaced (by
    their names); empty when one of the names is not among the saved settings. */
inline juce::MemoryBlock withSettingsInStream (const juce::MemoryBlock& stream, Settings settings)
{
    auto tree = juce::ValueTree::readFromData (stream.getData(), stream.getSize());
    auto saved = tree.getChildWithName ("SETTINGS");
    int replaced = 0;

    for (const auto& [name, value] : settings)
        for (auto setting : saved)
            if (setting["NAME"].toString() == name)
            {
                setting.setProperty ("VALUE", value, nullptr);
                ++replaced;
            }

    if (replaced != (int) settings.size())
        return {};

    juce::MemoryOutputStream bytes;
    tree.writeToStream (bytes);
    return bytes.getMemoryBlock();
}

/** The host state (as JUCE's hosting saves it) with some of the plug-in's saved settings replaced (by their
    names); empty when one of the names is not among the saved settings. */
inline juce::MemoryBlock withSettings (const juce::MemoryBlock& hostBlob, Settings settings)
{
    juce::MemoryBlock stream;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            stream.fromBase64Encoding (component->getAllSubText());

    const auto edited = withSettingsInStream (stream, settings);

    if (edited.isEmpty())
        return {};

    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (edited.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    return blob;
}

/** Restores the plug-in's current state with some settings replaced; false when a name is unknown. */
inline bool applySettings (juce::AudioPluginInstance& instance, Settings settings)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    const auto blob = withSettings (saved, settings);

    if (blob.isEmpty())
        return false;

    instance.setStateInformation (blob.getData(), (int) blob.getSize());
    return true;
}
} // namespace qkhost
