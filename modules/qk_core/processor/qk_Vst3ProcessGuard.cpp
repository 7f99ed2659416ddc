namespace juce
{

namespace
{
    // IAudioProcessor's interface id, spelt out: the SDK's definition of it lives in JUCE's wrapper, which only
    // the bundle links.
    const Steinberg::TUID audioProcessorIid = INLINE_UID (0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

    // Buses a process() call may carry for the fix-up; a call with more passes through as it is.
    constexpr int maxBuses = 8;

    template <typename Sample>
    Sample** channelsOf (Steinberg::Vst::AudioBusBuffers& bus) noexcept;

    template <>
    float** channelsOf<float> (Steinberg::Vst::AudioBusBuffers& bus) noexcept
    {
        return bus.channelBuffers32;
    }

    template <>
    double** channelsOf<double> (Steinberg::Vst::AudioBusBuffers& bus) noexcept
    {
        return bus.channelBuffers64;
    }

    /** Output channels beyond the arrangement: the input channel of the same index, or silence. */
    template <typename Sample>
    void passExtraChannels (Steinberg::Vst::ProcessData& data, int firstExtra) noexcept
    {
        auto** outs = channelsOf<Sample> (data.outputs[0]);
        auto** ins = data.numInputs > 0 && data.inputs != nullptr ? channelsOf<Sample> (data.inputs[0]) : nullptr;
        const int numIns = ins != nullptr ? data.inputs[0].numChannels : 0;

        if (outs == nullptr)
            return;

        for (int ch = firstExtra; ch < data.outputs[0].numChannels; ++ch)
        {
            auto* out = outs[ch];

            if (out == nullptr)
                continue;

            auto* in = ch < numIns ? ins[ch] : nullptr;

            if (in == nullptr)
                std::fill (out, out + data.numSamples, Sample());
            else if (in != out)
                std::copy (in, in + data.numSamples, out);
        }
    }
} // namespace

QkVst3ProcessGuard::QkVst3ProcessGuard (AudioProcessor& p)
    : owner (p) {}

Steinberg::Vst::IAudioProcessor* QkVst3ProcessGuard::wrapped()
{
    if (auto* known = inner.load())
        return known;

    // JUCE's VST3 component makes itself the processor's play head, and it is also the IAudioProcessor.
    auto* found = dynamic_cast<Steinberg::Vst::IAudioProcessor*> (owner.getPlayHead());

    if (found == nullptr || found == this)
        return nullptr;

    inner.store (found);
    return found;
}

int32_t QkVst3ProcessGuard::query (const Steinberg::TUID interfaceId, void** obj)
{
    *obj = nullptr;

    if (owner.wrapperType != AudioProcessor::wrapperType_VST3 || !Steinberg::FUnknownPrivate::iidEqual (interfaceId, audioProcessorIid)
        || wrapped() == nullptr)
        return -1; // not ours: the wrapper answers

    addRef();
    *obj = static_cast<Steinberg::Vst::IAudioProcessor*> (this);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API QkVst3ProcessGuard::queryInterface (const Steinberg::TUID interfaceId, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual (interfaceId, audioProcessorIid))
    {
        addRef();
        *obj = static_cast<Steinberg::Vst::IAudioProcessor*> (this);
        return Steinberg::kResultOk;
    }

    return wrapped()->queryInterface (interfaceId, obj);
}

Steinberg::uint32 PLUGIN_API QkVst3ProcessGuard::addRef() { return wrapped()->addRef(); }
Steinberg::uint32 PLUGIN_API QkVst3ProcessGuard::release() { return wrapped()->release(); }

Steinberg::tresult PLUGIN_API QkVst3ProcessGuard::setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns, Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts)
{
    return wrapped()->setBusArrangements (inputs, numIns, outputs, numOuts);
}

Steinberg::tresult PLUGIN_API QkVst3ProcessGuard::getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index, Steinberg::Vst::SpeakerArrangement& arr)
{
    return wrapped()->getBusArrangement (dir, index, arr);
}

Steinberg::tresult PLUGIN_API QkVst3ProcessGuard::canProcessSampleSize (Steinberg::int32 size) { return wrapped()->canProcessSampleSize (size); }
Steinberg::uint32 PLUGIN_API QkVst3ProcessGuard::getLatencySamples() { return wrapped()->getLatencySamples(); }
Steinberg::tresult PLUGIN_API QkVst3ProcessGuard::setupProcessing (Steinberg::Vst::ProcessSetup& setup) { return wrapped()->setupProcessing (setup); }
Steinberg::tresult PLUGIN_API QkVst3ProcessGuard::setProcessing (Steinberg::TBool state) { return wrapped()->setProcessing (state); }
Steinberg::uint32 PLUGIN_API QkVst3ProcessGuard::getTailSamples() { return wrapped()->getTailSamples(); }

Steinberg::tresult PLUGIN_API QkVst3ProcessGuard::process (Steinberg::Vst::ProcessData& data)
{
    auto* target = wrapped();

    // A bus count without its buses is a malformed call: the wrapper would read through the missing array.
    if (data.numInputs < 0 || data.numOutputs < 0 || (data.numInputs > 0 && data.inputs == nullptr)
        || (data.numOutputs > 0 && data.outputs == nullptr))
        return Steinberg::kInvalidArgument;

    // Only the main buses are ever narrowed; a bus whose arrangement is disabled is left to the wrapper.
    const int arrangedIns = owner.getMainBusNumInputChannels();
    const int arrangedOuts = owner.getMainBusNumOutputChannels();
    const bool widerIn = data.numInputs > 0 && arrangedIns > 0 && data.inputs[0].numChannels > arrangedIns;
    const bool widerOut = data.numOutputs > 0 && arrangedOuts > 0 && data.outputs[0].numChannels > arrangedOuts;

    if ((!widerIn && !widerOut) || data.numInputs > maxBuses || data.numOutputs > maxBuses)
        return target->process (data);

    Steinberg::Vst::AudioBusBuffers inputs[maxBuses], outputs[maxBuses];
    std::copy (data.inputs, data.inputs + data.numInputs, inputs);
    std::copy (data.outputs, data.outputs + data.numOutputs, outputs);

    if (widerIn)
        inputs[0].numChannels = arrangedIns;

    if (widerOut)
        outputs[0].numChannels = arrangedOuts;

    auto narrowed = data;
    narrowed.inputs = data.inputs != nullptr ? inputs : nullptr;
    narrowed.outputs = outputs;
    const auto result = target->process (narrowed);

    for (int bus = 0; bus < data.numOutputs; ++bus)
        data.outputs[bus].silenceFlags = outputs[bus].silenceFlags;

    if (widerOut)
    {
        // The extra channels are not known to be silent.
        data.outputs[0].silenceFlags &= (((Steinberg::uint64) 1) << arrangedOuts) - 1;

        if (data.symbolicSampleSize == Steinberg::Vst::kSample64)
            passExtraChannels<double> (data, arrangedOuts);
        else
            passExtraChannels<float> (data, arrangedOuts);
    }

    return result;
}

} // namespace juce
