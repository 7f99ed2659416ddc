#include "RawVst3Host.h"

#include <gtest/gtest.h>

namespace
{
constexpr int numSamples = 256;

struct Block
{
    std::vector<float> in[2], out[2];
    float* inPointers[2]{};
    float* outPointers[2]{};

    Block()
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            in[ch].resize (numSamples);
            out[ch].assign (numSamples, 12345.0f);

            for (int i = 0; i < numSamples; ++i)
                in[ch][(size_t) i] = (ch == 0 ? 0.5f : -0.25f) * std::sin (0.05f * (float) i + (float) ch);

            inPointers[ch] = in[ch].data();
            outPointers[ch] = out[ch].data();
        }
    }
};
} // namespace

// A host may declare a mono arrangement and still hand the plug-in two channel buffers per bus (a mono track
// with strict I/O in Debian 12's DAW does). The first channel is processed as the mono plug-in it is (the
// filters are off at the defaults, so it passes unchanged), the second carries its input through; before,
// the whole block came out silent. A call that names buses it does not pass is refused.
TEST (HostChannelBuffers, MoreBuffersThanTheArrangementHasAreProcessedNotSilenced)
{
    using namespace Steinberg;

    qkhost::RawVst3Module module;
    ASSERT_TRUE (module);
    qkhost::RawHostContext host;
    auto* hostContext = &host;

    {
        qkhost::RawVst3Instance instance (module, hostContext);
        ASSERT_TRUE (instance.ready);
        auto& processor = *instance.processor;

        Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
        ASSERT_EQ (processor.setBusArrangements (&mono, 1, &mono, 1), kResultTrue);

        Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, numSamples, 48000.0 };
        ASSERT_EQ (processor.setupProcessing (setup), kResultOk);
        instance.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        instance.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        ASSERT_EQ (instance.component->setActive (true), kResultOk);
        processor.setProcessing (true);

        // A malformed call, a bus count with no bus array behind it, is refused and changes nothing; the
        // blocks that follow are processed as ever.
        for (int channelsPassed : { 1, 2 })
            for (bool inputsMissing : { true, false })
            {
                Block block;
                Vst::AudioBusBuffers input, output;
                input.numChannels = output.numChannels = channelsPassed;
                input.channelBuffers32 = block.inPointers;
                output.channelBuffers32 = block.outPointers;

                Vst::ProcessData data;
                data.symbolicSampleSize = Vst::kSample32;
                data.numSamples = numSamples;
                data.numInputs = data.numOutputs = 1;
                data.inputs = inputsMissing ? nullptr : &input;
                data.outputs = inputsMissing ? &output : nullptr;

                EXPECT_EQ (processor.process (data), kInvalidArgument) << channelsPassed << (inputsMissing ? " inputs" : " outputs");
                EXPECT_EQ (block.out[0], std::vector<float> ((size_t) numSamples, 12345.0f));
            }

        for (int channelsPassed : { 1, 2 })
        {
            Block block;
            Vst::AudioBusBuffers input, output;
            input.numChannels = output.numChannels = channelsPassed;
            input.channelBuffers32 = block.inPointers;
            output.channelBuffers32 = block.outPointers;

            auto data = qkhost::oneBusProcessData (numSamples, input, output);
            ASSERT_EQ (processor.process (data), kResultOk);

            for (int ch = 0; ch < channelsPassed; ++ch)
                EXPECT_EQ (block.out[ch], block.in[ch]) << channelsPassed << " buffers passed, channel " << ch;
        }

        processor.setProcessing (false);
        instance.component->setActive (false);
    }
}
