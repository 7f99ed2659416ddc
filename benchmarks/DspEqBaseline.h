#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The digital filter engine as it stood before its steady state moved to the wavefront kernels: kept,
    unchanged but for its name, so that the filter benchmark can time the two side by side in one process.
    Only the benchmark builds it. */
template <typename SampleType>
class DspEqBaseline
{
public:
    static constexpr int numChannels = 2;
    static constexpr double mutedGain = 0.0001;
    static constexpr double minimumCutoff = 5.0;
    static constexpr double maximumCutoffRatio = 0.49;

    explicit DspEqBaseline (juce::AudioProcessor& owner);
    ~DspEqBaseline() = default;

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

    /** One channel, one sample at a time; the only path for a gliding filter. */
    void processChannel (int channel, SampleType* data, int numSamples) noexcept;
    /** Runs a filter's stages over a sample; the intermediate result is rounded to the sample type. */
    static SampleType runStages (const FilterProcess& process, Stage& stage1, Stage& stage2, SampleType x) noexcept;
    void finishFilterBlock (FilterView filter) noexcept;

    /** Both channels at once; only when neither channel has a gliding filter. */
    void processBothChannels (SampleType* left, SampleType* right, int numSamples) noexcept;

    double preparedSampleRate = 44100.0;
    int preparedBlockSize = 0;
    double hpfRequestedCutoff[numChannels]{ 10.0, 10.0 };
    double lpfRequestedCutoff[numChannels]{ 22000.0, 22000.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspEqBaseline)
};
