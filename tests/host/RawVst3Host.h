#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <dlfcn.h>

namespace qkhost
{
/** queryInterface of a host-side object that implements one interface besides FUnknown. */
template <typename Object>
Steinberg::tresult answerFor (Object* object, const Steinberg::TUID ownId, const Steinberg::TUID interfaceId, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::FUnknown::iid)
        || Steinberg::FUnknownPrivate::iidEqual (interfaceId, ownId))
    {
        *obj = object;
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNoInterface;
}

/** A realtime 32-bit process call on one main input and one main output bus. */
inline Steinberg::Vst::ProcessData oneBusProcessData (int numSamples, Steinberg::Vst::AudioBusBuffers& input, Steinberg::Vst::AudioBusBuffers& output)
{
    Steinberg::Vst::ProcessData data;
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    return data;
}

/** The host's context as a plug-in sees it: a name, and no objects of its own to lend. Lives as long as the
    test that made it. */
class RawHostContext : public Steinberg::Vst::IHostApplication
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override
    {
        const juce::String ours ("qk host tests");
        ours.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name), 128 * sizeof (Steinberg::Vst::TChar));
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNotImplemented;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** obj) override
    {
        return answerFor (this, Steinberg::Vst::IHostApplication::iid, interfaceId, obj);
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

/** The host's side of the edits a plug-in reports: answers for the interface and takes every edit; a test
    overrides what it wants to see. Called on whichever thread the plug-in reports from. */
class RawComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** obj) override
    {
        return answerFor (this, Steinberg::Vst::IComponentHandler::iid, interfaceId, obj);
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

/** The parameter changes a host hands to one process() call: one point per parameter, at the block's start.
    It takes no output changes. */
class RawParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    void add (Steinberg::Vst::ParamID id, double value) { queues.push_back (std::make_unique<Queue> (id, value)); }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return juce::isPositiveAndBelow (index, (Steinberg::int32) queues.size()) ? queues[(size_t) index].get() : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32& index) override
    {
        index = 0;
        return nullptr;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** obj) override
    {
        return answerFor (this, Steinberg::Vst::IParameterChanges::iid, interfaceId, obj);
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Queue : public Steinberg::Vst::IParamValueQueue
    {
        Queue (Steinberg::Vst::ParamID paramId, double paramValue)
            : id (paramId), value (paramValue) {}

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }

        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset, Steinberg::Vst::ParamValue& pointValue) override
        {
            if (index != 0)
                return Steinberg::kResultFalse;

            sampleOffset = 0;
            pointValue = value;
            return Steinberg::kResultTrue;
        }

        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
        {
            return Steinberg::kResultFalse;
        }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** obj) override
        {
            return answerFor (this, Steinberg::Vst::IParamValueQueue::iid, interfaceId, obj);
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        const Steinberg::Vst::ParamID id;
        const double value;
    };

    std::vector<std::unique_ptr<Queue>> queues;
};

/** The bundle driven through the bare VST3 interfaces, for the orders and buffers a host may use that
    JUCE's own hosting never produces (its teardown order, its buffer layouts). */
class RawVst3Module
{
public:
    RawVst3Module()
    {
        const auto binary = juce::File (QK_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux").findChildFiles (juce::File::findFiles, false, "*.so");

        if (binary.isEmpty())
            return;

        handle = ::dlopen (binary[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return;

        using Entry = bool (*) (void*);
        using GetFactory = Steinberg::IPluginFactory* (*) ();
        auto entry = reinterpret_cast<Entry> (::dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<GetFactory> (::dlsym (handle, "GetPluginFactory"));

        if (entry == nullptr || getFactory == nullptr || !entry (handle))
            return;

        entered = true;
        factory = getFactory();

        if (factory == nullptr)
            return;

        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info;

            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
                && juce::String (info.category) == kVstAudioEffectClass)
            {
                std::memcpy (componentClass, info.cid, sizeof (Steinberg::TUID));
                found = true;
            }
        }
    }

    ~RawVst3Module()
    {
        if (factory != nullptr)
            factory->release();

        if (entered)
            if (auto exitModule = reinterpret_cast<bool (*)()> (::dlsym (handle, "ModuleExit")))
                exitModule();

        if (handle != nullptr)
            ::dlclose (handle);
    }

    explicit operator bool() const { return found; }

    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::TUID componentClass{};

private:
    void* handle = nullptr;
    bool entered = false, found = false;
};

/** One instance as a VST3 host holds it: a component and its edit controller, initialised and connected.
    The test decides when each is terminated and released. */
struct RawVst3Instance
{
    RawVst3Instance (RawVst3Module& module, Steinberg::FUnknown* hostContext)
    {
        using namespace Steinberg;

        if (module.factory->createInstance (module.componentClass, Vst::IComponent::iid, (void**) &component) != kResultOk
            || component == nullptr || component->initialize (hostContext) != kResultOk)
            return;

        component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);

        TUID controllerClass;

        if (component->getControllerClassId (controllerClass) != kResultOk
            || module.factory->createInstance (controllerClass, Vst::IEditController::iid, (void**) &controller) != kResultOk
            || controller == nullptr || controller->initialize (hostContext) != kResultOk)
            return;

        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentConnection);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerConnection);

        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }

        ready = processor != nullptr;
    }

    /** The usual order: disconnect, terminate the controller, then the component, and release both. */
    ~RawVst3Instance()
    {
        terminateController();
        releaseComponent();
    }

    /** Disconnects component and controller from each other, as a host does before terminating them. */
    void disconnect()
    {
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }

        for (auto** p : { &componentConnection, &controllerConnection })
            if (*p != nullptr)
                std::exchange (*p, nullptr)->release();
    }

    /** With disconnectFirst off, a controller still connected is terminated so: it lets go of the component
        itself, as a host that skips the disconnect leaves it to. */
    void terminateController (bool disconnectFirst = true)
    {
        if (disconnectFirst)
            disconnect();

        for (auto** p : { &componentConnection, &controllerConnection })
            if (*p != nullptr)
                std::exchange (*p, nullptr)->release();

        if (controller != nullptr)
        {
            controller->terminate();
            std::exchange (controller, nullptr)->release();
        }
    }

    void releaseComponent()
    {
        if (processor != nullptr)
            std::exchange (processor, nullptr)->release();

        if (component != nullptr)
        {
            component->terminate();
            std::exchange (component, nullptr)->release();
        }
    }

    /** The VST3 id of the parameter the controller lists at the given index. */
    Steinberg::Vst::ParamID parameterId (int index) const
    {
        Steinberg::Vst::ParameterInfo info{};
        controller->getParameterInfo (index, info);
        return info.id;
    }

    /** Stereo in and out at the given rate and block size, active and processing. */
    bool startProcessing (double sampleRate, int blockSize)
    {
        using namespace Steinberg;

        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };

        return processor->setBusArrangements (&stereo, 1, &stereo, 1) == kResultTrue
               && processor->setupProcessing (setup) == kResultOk
               && component->activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk
               && component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk
               && component->setActive (true) == kResultOk
               && processor->setProcessing (true) == kResultOk;
    }

    /** One block of silence, with the given parameter changes (or none). */
    Steinberg::tresult processSilence (int numSamples, Steinberg::Vst::IParameterChanges* changes = nullptr)
    {
        using namespace Steinberg;

        std::vector<float> in ((size_t) numSamples * 2, 0.0f), out ((size_t) numSamples * 2, 0.0f);
        float* inPointers[] = { in.data(), in.data() + numSamples };
        float* outPointers[] = { out.data(), out.data() + numSamples };

        Vst::AudioBusBuffers input, output;
        input.numChannels = output.numChannels = 2;
        input.channelBuffers32 = inPointers;
        output.channelBuffers32 = outPointers;

        auto data = oneBusProcessData (numSamples, input, output);
        data.inputParameterChanges = changes;

        return processor->process (data);
    }

    void stopProcessing()
    {
        processor->setProcessing (false);
        component->setActive (false);
    }

    /** The component's state, as a host saves it. */
    juce::MemoryBlock getState() const
    {
        Steinberg::MemoryStream stream;
        component->getState (&stream);
        return { stream.getData(), (size_t) stream.getSize() };
    }

    /** Restores a saved state as a host does: the component reads it, then the controller (when there is one
        and alsoController is set) is given the same stream. */
    void setState (const juce::MemoryBlock& state, bool alsoController = true) const
    {
        Steinberg::MemoryStream stream;
        Steinberg::int32 written = 0;
        stream.write (const_cast<void*> (state.getData()), (Steinberg::int32) state.getSize(), &written);
        stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        component->setState (&stream);

        if (alsoController && controller != nullptr)
        {
            stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
            controller->setComponentState (&stream);
        }
    }

    bool ready = false;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
};
} // namespace qkhost
