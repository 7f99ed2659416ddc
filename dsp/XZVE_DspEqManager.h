#pragma once

#include "XZVE_DspEq.h"
#include "model/ParamsManager.h"

/** Turns the digital-filter parameters into targets of the filter engine, and solos a band of the
    equaliser through the filters while its control is held (audition).

    Normal mode: a channel's DSP HPF/LPF FREQUENCY and SLOPE drive its filters. Audition: while FILTER
    AUDITION (LEFT) or (RIGHT) holds a band, the channel's filters pass only that band, and the other
    channel is muted unless the channels are linked; the return to AUDITION_OFF restores the filters from
    the parameters and unmutes both channels. The manager never writes the audition values itself.

    Runs on the thread that changes the parameters (the message thread); it hands values to the audio
    thread only through the engine's atomics and takes no lock. */
class XZVE_DspEqManager : public juce::QkParamsManager::AutomatableParamListener,
                          public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    /** Registers for the values it follows; each registration delivers the current value at once, which
        puts the engine's targets in step with the parameters before the first block. */
    XZVE_DspEqManager (ZVEqParamsManager& paramsManager, XZVE_DspEq<float>& dspEq);
    ~XZVE_DspEqManager() override;

    void paramValueChanged (AutomatableParamListener* source, int id, float value) override;
    void paramValueChanged (int id, float value) override;
    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    /** Audio thread, at the start of each block: a channel in normal mode takes the host's latest DSP HPF
        and LPF FREQUENCY and SLOPE straight from the host parameters, so that automation reaches the
        filters at the block it changes, also in an offline render that runs far ahead of the message
        thread. Changes made in the model (editor, unit, snapshots) still arrive through the message
        thread. Lock-free; allocates nothing. */
    void followHostValues() noexcept;

    ZVEqParamsManager& paramsManager;
    XZVE_DspEq<float>& dspEq;

    /** The ParamData::AuditionFilterId in force for each channel. */
    std::atomic<int> auditionFilter[2]{ 0, 0 };

private:
    static constexpr int numChannels = 2;

    /** The values the audio thread takes from the host, per channel: HPF FREQUENCY, HPF SLOPE, LPF
        FREQUENCY, LPF SLOPE. */
    static constexpr int numFollowed = 4;

    struct FollowedValue
    {
        juce::QkDawParameter* hostParameter = nullptr;
        juce::uint32 seenSerial = 0;        // audio thread only
        std::atomic<bool> recheck{ false }; // set on the message thread, taken by the audio thread
    };

    FollowedValue followed[numChannels][numFollowed];

    /** Raised while the audio thread may write targets of a channel in normal mode. */
    std::atomic<bool> followingHostValues{ false };

    static int followedId (int channel, int which) noexcept;
    void writeFollowedValue (int channel, int which, double value) noexcept;

    /** Message thread, after writing a normal-mode target from the model: when the host parameter holds
        another value (a host write the model has not taken yet), the audio thread takes that one again. */
    void recheckFollowedValue (int channel, int which, double modelValue);

    double value (int id) const;
    static double snap (int id, double v);
    static int slopeIndex (int id, double v);
    static int slopeIndexOrOne (int id, double v);
    bool isLinked() const;

    void writeHpfFrequency (int channel, double frequency);
    void writeHpfSlope (int channel, int slope);
    void writeLpfFrequency (int channel, double frequency);
    void writeLpfSlope (int channel, int slope);
    void markChannel (int channel);
    void setMuted (int channel, bool muted);
    void mute (int channel);

    /** The band around HI BOOST KHz, both filters at 24 dB/oct, widened by HI BOOST CURVE. */
    void writeHiBoostBand (int channel, double frequency, double curve);

    void applyAudition (int channel, int band);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XZVE_DspEqManager)
};
