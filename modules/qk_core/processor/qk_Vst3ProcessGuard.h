#pragma once

// The SDK's own headers warn under our flags.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wshadow-field", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant", "-Wextra-semi", "-Wpedantic", "-Wunused-parameter", "-Wsign-conversion")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace juce
{

/** The IAudioProcessor the VST3 host talks to: it forwards every call to the one JUCE's wrapper implements,
    and in process() it lets the wrapper see no more channel buffers than the active bus arrangement has.

    Some hosts declare a mono arrangement and then pass two channel buffers (a mono track with strict I/O in
    the DAW Debian 12 ships). JUCE 7.0.5's wrapper then finds the layout invalid and processes silence, so the
    track goes quiet. Here the first channels are processed and every further output channel carries its
    input channel unchanged (or silence where it has none), as a plug-in of that width would leave it. Every
    other call, and a process() call whose buffers fit the arrangement, reaches the wrapper untouched.

    Reference counting and every other interface belong to the wrapper's component, so the host sees one
    object. */
class QkVst3ProcessGuard : public Steinberg::Vst::IAudioProcessor
{
public:
    explicit QkVst3ProcessGuard (AudioProcessor& owner);

    /** Any thread (the wrapper's queryInterface): hands out this interface for IAudioProcessor when the
        processor runs inside JUCE's VST3 wrapper. Returns a tresult. */
    int32_t query (const Steinberg::TUID interfaceId, void** obj);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns, Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index, Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override;
    /** Audio thread. Allocates nothing. A call whose bus count has no bus array behind it is refused with
        kInvalidArgument, and nothing is read or written. */
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

private:
    Steinberg::Vst::IAudioProcessor* wrapped();

    AudioProcessor& owner;
    std::atomic<Steinberg::Vst::IAudioProcessor*> inner{ nullptr };

    JUCE_DECLARE_NON_COPYABLE (QkVst3ProcessGuard)
};

} // namespace juce
