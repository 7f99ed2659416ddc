#pragma once

#include "XZVE_DspEqWavefront.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace qk::dspeq
{
/** Which path filters a block of both channels. A steady block runs `steady[c]` (nullptr: the stage pairs)
    when it holds at least `minimumBlock[c]` samples, and the stage pairs when it is shorter, where c is 0
    when neither channel runs more than two stages (12 dB filters) and 1 otherwise (24 dB). A gliding block
    runs `gliding`, or one sample at a time when that is nullptr. Every path gives the same bits. */
struct KernelChoice
{
    WavefrontKernel steady[2]{};
    int minimumBlock[2]{ 1, 1 };
    WavefrontKernel gliding = nullptr;

    /** One kernel for every steady block, whatever its length, and for every gliding one; nullptr: the
        stage pairs, and glides one sample at a time. */
    static KernelChoice everywhere (WavefrontKernel kernel) noexcept { return { { kernel, kernel }, { 1, 1 }, kernel }; }

    /** The kernel for a block whose longer channel runs `stages` stages (nullptr: the stage pairs, or one
        sample at a time for a glide). Both channels' last stages share the wavefront's last slot, so the
        longer chain sets the case. */
    WavefrontKernel kernelFor (int stages, int numSamples, bool isGliding) const noexcept
    {
        const int steadyCase = stages > 2 ? 1 : 0;
        return isGliding ? gliding : (numSamples >= minimumBlock[steadyCase] ? steady[steadyCase] : nullptr);
    }
};

/** The fastest path on this processor for each steady case, and the block length below which the stage
    pairs beat it: every path this processor has is timed on the first call, in the calling thread, for
    a millisecond or two; later calls return that result. The widest kernel glides. Safe from several
    threads at once; never call it on the audio thread. */
const KernelChoice& measuredKernelChoice();

/** The block length from which a kernel takes over from the stage pairs, given both timed at shorter and
    shorter blocks (`shorterBlocks`, longest first) below `measuredAt`, where the kernel won: the shortest
    length down to which it keeps winning (a tie goes to the kernel). */
int kernelMinimumBlock (int measuredAt, const int* shorterBlocks, const double* kernelNs, const double* pairsNs, int count) noexcept;
} // namespace qk::dspeq

/** The digital high-pass and low-pass filters of up to two channels, applied in place to the audio the
    plug-in passes through: per channel a gain ramp (mute), then the high-pass, then the low-pass, each of
    0, 1 or 2 cascaded 12 dB/oct state-variable (TPT) Butterworth sections with a cut-off that glides
    geometrically over 20 ms.

    Targets are written by the filter manager on the message thread: it stores a value, raises that value's
    flag, and after all values of one update raises channelChanged of the channel; every store is a
    sequentially consistent exchange. The audio thread consumes them at the start of a block. Everything
    that is not atomic belongs to the audio thread once constructed (and to preparation, which the host
    never runs at the same time as processing).

    The stages compute in double, and each stage's output is rounded to the buffer's sample type before the
    next stage sees it. When both channels run steady filters, all their stages advance together in vector
    registers (XZVE_DspEqWavefront.h); the results are the same bits as one stage at a time.

    A non-finite input sample never reaches a stage's state: with a filter on, every stage of the channel
    starts afresh at that sample and its output is 0; with both filters off it passes as it came. */
template <typename SampleType>
class XZVE_DspEq
{
public:
    static constexpr int numChannels = 2;
    static constexpr double mutedGain = 0.0001;
    static constexpr double minimumCutoff = 5.0;
    static constexpr double maximumCutoffRatio = 0.49;

    explicit XZVE_DspEq (juce::AudioProcessor& owner);
    ~XZVE_DspEq() = default;

    /** Host's preparation call, never concurrent with processing: sizes the ramp buffers, stops every
        glide at its target, clears the stage states and bounds every cut-off to the new rate. */
    void prepareToPlay (double sampleRate, int blockSize);

    /** Audio thread: consumes pending changes and filters channels 0 and 1 in place; further channels pass
        untouched. A block longer than the prepared size is processed in slices of that size. Never
        allocates, locks or waits. */
    void processBlock (juce::AudioBuffer<SampleType>& buffer);

    /** Audio thread (and the constructor): selects the high-pass processing of a channel, the per-sample
        ramp variant or the steady one of its current slope. */
    void updateFilterHpfFunc (const int& channel, bool ramp);
    /** The low-pass twin of updateFilterHpfFunc. */
    void updateFilterLpfFunc (const int& channel, bool ramp);

    /** The requested cut-off bounded to 5 Hz .. 0.49 x the sample rate the engine is prepared for. */
    double boundCutoff (double frequency) const noexcept;

    //==============================================================================
    /** A multiplicative glide of one value. */
    template <typename BufferType>
    struct Ramp
    {
        juce::AudioBuffer<BufferType> buffer;
        int stepsToTarget = 100;
        int countdown = 0;
        double current = 1.0;
        double target = 0.0;
        double step = 1.0;

        /** Starts a glide to v, jumps there when it is within 1e-6, or leaves a glide to v running.
            A frequency ramp (floorTarget) never glides towards a target below the 0.0001 floor. */
        void retarget (double v, bool floorTarget) noexcept;

        /** Frequency ramps: the value of the next sample; clears `ramping` once the glide has ended. */
        double advance (bool& ramping) noexcept;
    };

    /** One 12 dB/oct state-variable section with topology-preserving transform: the same arithmetic as
        JUCE's StateVariableTPTFilter<double> at resonance 1/sqrt(2), one channel of state. */
    struct Stage
    {
        double cutoff = 1000.0;
        double sampleRate = 44100.0;
        double g = 0.0, h = 0.0, gPlusR2 = 0.0;
        double s1 = 0.0, s2 = 0.0;
        bool highpass = false;

        void setCutoff (double frequency) noexcept;
        void prepare (double newSampleRate) noexcept;
        void snapToZero() noexcept;

        double process (double x) noexcept
        {
            const auto yHP = h * (x - s1 * gPlusR2 - s2);
            const auto gHP = yHP * g;
            const auto yBP = gHP + s1;
            s1 = gHP + yBP;
            const auto gBP = yBP * g;
            const auto yLP = gBP + s2;
            s2 = gBP + yLP;
            return highpass ? yHP : yLP;
        }

        /** Sets the coefficients computed for a cut-off, as setCutoff would. */
        void setCoefficients (double frequency, double newG, double newH) noexcept;
        static double resonanceReciprocal() noexcept;
    };

    /** How a filter is processed: its number of stages, per block or per sample with a gliding cut-off.
        The audio thread switches it; nothing is allocated or freed. */
    struct FilterProcess
    {
        int stages = 0;
        bool ramp = false;
    };

    //==============================================================================
    juce::AudioProcessor& processor;

    std::atomic<bool> channelChanged[numChannels]{};
    std::atomic<bool> channelMuted[numChannels]{};
    Ramp<float> gainRamp[numChannels];
    std::atomic<bool> gainChanged[numChannels]{};

    std::atomic<double> hpfFrequency[numChannels]{ 10.0, 10.0 };
    std::atomic<int> hpfSlope[numChannels]{};
    Ramp<double> hpfRamp[numChannels];
    Stage hpfStage1[numChannels];
    Stage hpfStage2[numChannels];
    FilterProcess hpfProcess[numChannels];
    std::atomic<bool> hpfFrequencyChanged[numChannels]{};
    std::atomic<bool> hpfSlopeChanged[numChannels]{};
    bool hpfRamping[numChannels]{};

    std::atomic<double> lpfFrequency[numChannels]{ 22000.0, 22000.0 };
    std::atomic<int> lpfSlope[numChannels]{};
    Ramp<double> lpfRamp[numChannels];
    Stage lpfStage1[numChannels];
    Stage lpfStage2[numChannels];
    FilterProcess lpfProcess[numChannels];
    std::atomic<bool> lpfFrequencyChanged[numChannels]{};
    std::atomic<bool> lpfSlopeChanged[numChannels]{};
    bool lpfRamping[numChannels]{};

    /** Forces one steady-state path for every case, by its vector width in doubles: 8 or 4 for the
        wavefront kernels (of the two 256-bit builds, the AVX-512VL one where the processor has it), 2 for
        the stage pairs. Returns false and changes nothing when the processor lacks that width. Construction takes
        the measured choice; tests and benchmarks use this to reach the others. Never while processing. */
    bool useVectorWidth (int doublesPerVector) noexcept;

    /** Replaces the measured choice of paths. Never while processing. */
    void useKernels (const qk::dspeq::KernelChoice& choice) noexcept { kernels = choice; }
    const qk::dspeq::KernelChoice& getKernels() const noexcept { return kernels; }

    /** The rate and block size of the last preparation (0 samples until the first one). */
    double getPreparedSampleRate() const noexcept { return preparedSampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

private:
    /** One filter of one channel seen through the members that make it up. */
    struct FilterView
    {
        std::atomic<double>& frequency;
        std::atomic<int>& slope;
        Ramp<double>& ramp;
        Stage& stage1;
        Stage& stage2;
        FilterProcess& process;
        std::atomic<bool>& frequencyChanged;
        std::atomic<bool>& slopeChanged;
        bool& ramping;
        double& requestedCutoff;
    };

    FilterView hpf (int channel) noexcept;
    FilterView lpf (int channel) noexcept;

    void updateFilterFunc (FilterView filter, bool ramp) noexcept;
    void prepareFilter (FilterView filter, int rampLength);
    void consumeChanges (int channel) noexcept;
    void consumeFrequency (FilterView filter) noexcept;
    void applyGain (int channel, SampleType* data, int numSamples) noexcept;

    /** One filter's coefficients for each sample of a block while it glides: a triple { g, h, gPlusR2 } per
        sample of the prepared block size, with room on either side for the triples the wavefront's lanes
        read before their first sample and after their last. */
    struct GlideCoefficients
    {
        static constexpr int margin = qk::dspeq::WavefrontLanes::maxDelay;
        static constexpr int tripleSize = qk::dspeq::GlideLanes::tripleSize;

        std::vector<double> triples;

        void prepare (int blockSize) { triples.assign ((size_t) (blockSize + 2 * margin) * tripleSize, 0.0); }
        double* at (int i) noexcept { return triples.data() + (size_t) (margin + i) * tripleSize; }
        const double* at (int i) const noexcept { return triples.data() + (size_t) (margin + i) * tripleSize; }
    };

    /** [channel][0 high-pass, 1 low-pass]: a gliding filter's coefficients for the block, or nullptr. */
    using GlideSet = const GlideCoefficients* [numChannels][2];

    /** Advances every gliding filter of the channels over the block and points `glide` at its
        coefficients. A channel whose glide equals channel 0's reuses its coefficients. */
    void computeGlides (int channels, int numSamples, GlideSet& glide) noexcept;
    /** Advances a gliding filter over the block and writes its per-sample coefficients. */
    static void computeGlide (FilterView filter, GlideCoefficients& out, int numSamples) noexcept;

    /** One sample at a time: the path of a mono block, and of a block that brings non-finite samples. */
    void processChannels (SampleType* const* channelData, int channels, int numSamples) noexcept;
    void runChannels (SampleType* const* channelData, int channels, int numSamples, const GlideSet& glide) noexcept;
    void processChannel (int channel, SampleType* data, int numSamples, const GlideCoefficients* const* glide) noexcept;
    void finishFilterBlock (FilterView filter) noexcept;

    /** Both channels at once, gliding or not, in the kernels. */
    void processBothChannels (SampleType* left, SampleType* right, int numSamples) noexcept;

    double preparedSampleRate = 44100.0;
    int preparedBlockSize = 0;
    qk::dspeq::KernelChoice kernels = qk::dspeq::measuredKernelChoice();
    /** The block as it entered the filters, to run it again one sample at a time if it brought a
        non-finite sample. Channels x prepared block size. */
    juce::AudioBuffer<SampleType> filterInput;
    /** [channel][0 high-pass, 1 low-pass] */
    GlideCoefficients glides[numChannels][2];
    double hpfRequestedCutoff[numChannels]{ 10.0, 10.0 };
    double lpfRequestedCutoff[numChannels]{ 22000.0, 22000.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XZVE_DspEq)
};
