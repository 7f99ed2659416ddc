#pragma once

namespace juce
{

/** A provider of a gain in dB for every bin of the analyser's FFT, for example a modelled equaliser response
    that the analyser adds to or takes off a spectrum. The analyser display owns it through a pointer and
    deletes it. Message thread only. */
class FilterSpectralPlot
{
public:
    virtual ~FilterSpectralPlot() = default;

    /** The sample rate of the analysed audio changed. */
    virtual void setSampleRate (double sampleRate) = 0;

    /** The FFT size (number of bins) changed. */
    virtual void setFFTSize (int fftSize) = 0;

    /** The gain of a bin in dB; 0 for a bin the provider has no value for. */
    virtual double getGainForBin (int bin) const = 0;

    /** Counts the changes of what getGainForBin answers: a display that drew with the same count draws
        the same gains. */
    uint32 getChangeCount() const noexcept { return changeCount; }

protected:
    /** To be called by a provider whenever any bin's gain may have changed. */
    void gainsChanged() noexcept { ++changeCount; }

private:
    uint32 changeCount = 0;
};

} // namespace juce
