#pragma once

namespace juce
{

/** The display model of the spectrum analyser: for every stream of the spectrum engine the latest
    magnitudes, a smoothed level per bin and the curve that is drawn, with the mappings from frequency to
    x and from level to y, the zoom (dB span), the slope (tilt about 1 kHz) and the rise/fall smoothing.

    Curves are built in a fixed reference frame (referenceWidth x referenceHeight, referenceMinDb to
    referenceMaxDb filling the height, logarithmic frequency axis) and mapped onto the drawing area by one
    affine transform that carries size, zoom and slope. Every per-bin buffer holds M entries, half the
    engine's largest FFT size, so a resolution change never reallocates.

    A frame is drawn with the FFT size that produced it: bin width, normalisation, the bins drawn and the
    per-bin response's table follow the size the engine reports with each frame, never above M.

    Message thread only (parameter listeners, display-refresh callbacks, paint). */
class QK_FFT_Analyser
{
public:
    /** Builds buffers for every stream of the engine on a 10..30000 Hz logarithmic axis. */
    explicit QK_FFT_Analyser (QK_FFT_Processor& engine);

    /** Switches the engine's analysis off (the worker stops about a second later). */
    virtual ~QK_FFT_Analyser();

    /** Draws every visible stream: fill, then outline, in stream order. */
    virtual void drawAnalyser (Graphics& g);

    /** Called at the end of every refresh update; for subclasses. */
    virtual void customCallback() {}

    /** Called when the reference frame is set up and after every resize of the view; for subclasses. */
    virtual void resized() {}

    //==============================================================================
    /** (Re)builds the per-stream buffers when the order grows or the stream count or overlap changes. The
        buffer length always comes from the engine's largest FFT size. */
    void createAndAddNewFFT (const int& fftOrder, const int& numStreamsToBuild, const FFT_OverlapOrder& overlap);

    /** The engine's rate, at every refresh; a change of the whole-hertz rate resets the display. */
    void updateSampleRate (const float& rate);

    /** The frequency axis; minHz must be above 0 and below maxHz, else the axis is kept. */
    void setHzRange (const float& newMinHz, const float& newMaxHz);

    /** Installs the logarithmic bin-to-x mapping (the only one there is) and recomputes the axis. */
    void setFrequencyLogScale (int);

    /** Installs the rise/fall smoothing (the only one there is). */
    void enableBuiltInFallDownSmoothing (bool);

    /** Clears the magnitudes and drops every smoothed level to the bottom of the reference frame. */
    void reset();

    /** Requests an FFT size from the engine and resets the display. */
    void setResolution (const FFT_Resolution& newResolution);

    /** Speed 0..1 of the fall: fall divisor 153 at 0 down to 13 at 1 (100 for a resolution outside 0..13). */
    void setSpeed (const float& newSpeed);

    /** Tilt in dB per octave about 1000 Hz; lowers the floor so a tilted curve still reaches the bottom. */
    void setSlope (float dBPerOctave);

    /** The negative dB span of the display (-120..-30 in the product); its magnitude counts. */
    void setZoom (float zoom);

    /** While frozen, falling levels hold and rising ones still rise. */
    void setFreeze (bool shouldFreeze);

    /** Installs the per-bin gain provider of stream modes 1 and 2 (the previous one is deleted) and gives
        it the rate and the FFT size in use. */
    void setFilterSpectralPlot (std::unique_ptr<FilterSpectralPlot> plot);
    FilterSpectralPlot* getFilterSpectralPlot() const noexcept { return filterSpectralPlot.get(); }

    /** Rebuilds pathTransform from size, zoom, slope and axis. */
    void updatePathTransform();

    /** The per-refresh update: takes the engine's newest frame, if any, and rebuilds every stream's curve
        in view coordinates. Allocates nothing once the buffers are built. */
    void vBlankCallback();

    /** The per-refresh update as the display runs it: the same as vBlankCallback, but a refresh that has
        nothing new to draw rebuilds nothing. That is one without a new frame or silence from the engine,
        without a change of any setting, size or per-bin gain since the last build, and after a build that
        left every smoothed level where it was. Returns true when the curves may have changed, so the
        picture must be repainted; a build whose levels all stayed put (a frozen or steady spectrum) does
        not ask for one. */
    bool refreshFrame();

    /** Tells the display that its owner changed the magnitudes, the stream modes or other public members
        the curves are built from: the next refreshFrame rebuilds them. */
    void markChanged() noexcept { ++revision; }

    /** Curve builds so far (one per refresh that rebuilt the curves), for tests and benchmarks. */
    uint32 getNumCurveBuilds() const noexcept { return curveBuilds; }

    /** The level of bin b of stream s in reference-frame y, before smoothing. */
    float levelToY (int stream, int bin) const;

    /** FFT size N for a resolution index: 2^(r + 3), 2048 for an index outside 0..13. */
    static int fftSizeForResolution (int resolution) noexcept;

    /** Refreshes without data before the magnitudes are cleared. */
    static constexpr int refreshesBeforeSilence = 10;

    //==============================================================================
    std::vector<AudioBuffer<float>> streamMagnitudes;
    /** Per stream: the area under the curve, closed below the bottom edge (filled), and the measured curve
        alone (stroked). */
    std::vector<Path> paths;
    std::vector<Path> curves;
    int numBinsToDraw = 0;
    std::function<float (const int&)> binToX;
    std::function<void (float&, const int&, const int&, const float&)> smoothing;

    /** 0 plain; 1 add the per-bin response; 2 subtract it. Set by the owner. */
    std::vector<int> streamModes;
    std::vector<std::vector<float>> smoothedY;

    float curveTension = 0.14f;
    float referenceWidth = 400.0f;
    float width = 400.0f;
    float sampleRate = -1.0f;
    float binWidthHz = 0.0f;
    float minHz = 10.0f;
    float maxHz = 30000.0f;
    float xScale = 0.0f;
    float firstPointX = -10.0f;
    float pivotX = 0.0f;
    float pixelsPerOctave = 0.0f;
    float minXStep = 1.0f;
    float floorDb = -130.0f;
    float referenceHeight = 250.0f;
    float height = 250.0f;
    float magnitudeNorm = 0.0f;
    float minDb = -90.0f;
    float maxDb = 0.0f;
    float dbRange = 90.0f;
    float referenceMinDb = -120.0f;
    float referenceMaxDb = 0.0f;
    float referenceDbRange = 120.0f;
    float pixelsPerDb = 250.0f / 90.0f;
    float maxDbOffset = 0.0f;
    float slope = -6.0f;
    float riseDivisor = 2.0f;
    float fallDivisor = 25.0f;
    std::atomic<bool> freeze{ false };
    float floorY = 252.0f;
    AffineTransform pathTransform;
    FFT_Resolution resolution = fft2048;
    float speed = 1.0f;
    int builtForOrder = 2;
    int numStreams = 1;
    FFT_OverlapOrder overlapOrder = overlap1;
    std::vector<float> strokeThickness;
    std::vector<Colour> strokeColours;
    std::vector<Colour> fillColours;
    OwnedArray<std::atomic<bool>> streamVisible;

    /** M: entries of every per-bin buffer. */
    int getNumBufferBins() const noexcept { return numBufferBins; }

    /** The FFT size the display draws with (the engine's size in use, at most 2 M). */
    int getFftSizeInUse() const noexcept { return fftSizeInUse; }

    /** New spectra have been arriving; refreshes since the last one. Per analyser. */
    bool hasSignal() const noexcept { return isSignal; }
    int getTimesWithNoNewBuffer() const noexcept { return timesWithNoNewBuffer; }

private:
    QK_FFT_Processor& processor;
    std::unique_ptr<FilterSpectralPlot> filterSpectralPlot;

    int numBufferBins = 0;
    int fftSizeInUse = 2048;
    std::vector<float*> frameDestinations;
    bool isSignal = false;
    int timesWithNoNewBuffer = 0;

    /** The size the engine works at now, or has been asked for when it has not said yet, at most 2 M. */
    int engineFftSize() const noexcept;

    /** Bin width, normalisation and the per-bin response's table for an FFT size. */
    void applyFftSize (int fftSize);

    /** Takes the engine's newest frame; true when the magnitudes changed (a new frame, or the silence
        that clears them). */
    bool takeFrame();
    void buildCurves();
    void buildPath (int stream);

    uint32 revision = 0;
    uint32 builtRevision = 0;
    uint32 builtPlotChanges = 0;
    bool built = false;
    bool levelsMoved = true;
    uint32 curveBuilds = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QK_FFT_Analyser)
};

} // namespace juce
