namespace juce
{

namespace
{
    constexpr float silenceDb = -250.0f;
    constexpr int firstOrderToBuild = 16;
    constexpr int lastOrderToBuild = 3;
} // namespace

int QK_FFT_Analyser::fftSizeForResolution (int r) noexcept
{
    return isPositiveAndBelow (r, 14) ? 1 << (r + 3) : 2048;
}

QK_FFT_Analyser::QK_FFT_Analyser (QK_FFT_Processor& engine)
    : processor (engine)
{
    enableBuiltInFallDownSmoothing (true);
    sampleRate = (float) processor.sampleRate.load();

    for (int s = 0; s < processor.numStreams; ++s)
        streamVisible.add (new std::atomic<bool> (true));

    // Only the first (largest) order builds: the buffers are sized by the engine's largest FFT anyway.
    for (int order = firstOrderToBuild; order >= lastOrderToBuild; --order)
        createAndAddNewFFT (order, processor.numStreams, processor.overlapOrder);

    updateSampleRate ((float) processor.sampleRate.load());

    referenceWidth = std::trunc (referenceWidth);
    referenceHeight = std::trunc (referenceHeight);
    width = referenceWidth;
    height = referenceHeight;
    floorY = height + 2.0f;
    dbRange = maxDb - minDb;
    pixelsPerDb = referenceHeight / dbRange;
    maxDbOffset = maxDb * pixelsPerDb;
    floorDb = std::abs (slope) * -40.0f / 6.0f + minDb;
    updatePathTransform();

    setHzRange (minHz, maxHz);
    resized();
    setFrequencyLogScale (0);
}

QK_FFT_Analyser::~QK_FFT_Analyser()
{
    // Closing the display stops the analysis; the product view switches it on again when it is rebuilt.
    processor.setActive (false);
}

//==============================================================================
int QK_FFT_Analyser::engineFftSize() const noexcept
{
    auto n = processor.getCurrentFftSize();

    if (n <= 0)
        n = fftSizeForResolution (processor.requestedResolution.load());

    return jlimit (2, jmax (2, 2 * numBufferBins), n);
}

void QK_FFT_Analyser::applyFftSize (int fftSize)
{
    ++revision;
    fftSizeInUse = jlimit (2, jmax (2, 2 * numBufferBins), fftSize);
    binWidthHz = sampleRate / (float) fftSizeInUse;
    magnitudeNorm = 2.0f / (float) fftSizeInUse;

    if (filterSpectralPlot != nullptr)
    {
        filterSpectralPlot->setSampleRate ((double) sampleRate);
        filterSpectralPlot->setFFTSize (fftSizeInUse);
    }
}

void QK_FFT_Analyser::createAndAddNewFFT (const int& fftOrder, const int& numStreamsToBuild, const FFT_OverlapOrder& overlap)
{
    if (builtForOrder >= fftOrder && numStreamsToBuild == numStreams && overlap == overlapOrder)
        return;

    ++revision;
    builtForOrder = fftOrder;
    numStreams = jmax (0, numStreamsToBuild);
    overlapOrder = overlap;

    streamMagnitudes.clear();
    streamModes.clear();
    paths.clear();
    curves.clear();
    strokeThickness.clear();
    strokeColours.clear();
    fillColours.clear();
    smoothedY.clear();

    numBufferBins = jmax (0, processor.maxFftSize / 2);

    for (int s = 0; s < numStreams; ++s)
    {
        streamMagnitudes.emplace_back (1, numBufferBins);
        streamMagnitudes.back().clear();
        streamModes.push_back (0);
        paths.emplace_back();
        paths.back().preallocateSpace (7 * numBufferBins + 16);
        curves.emplace_back();
        curves.back().preallocateSpace (7 * numBufferBins + 16);
        strokeThickness.push_back (1.0f);
        strokeColours.push_back (Colours::white);
        fillColours.push_back (Colours::white.withAlpha ((uint8) 0x40));
        smoothedY.emplace_back ((size_t) numBufferBins, floorY);
    }

    frameDestinations.assign ((size_t) numStreams, nullptr);

    fftSizeInUse = engineFftSize();
    binWidthHz = sampleRate / (float) fftSizeInUse;
    magnitudeNorm = 2.0f / (float) fftSizeInUse;
}

void QK_FFT_Analyser::updateSampleRate (const float& rate)
{
    if (roundToInt (rate) == roundToInt (sampleRate))
        return;

    sampleRate = rate;
    applyFftSize (fftSizeInUse);
    reset();
}

void QK_FFT_Analyser::setHzRange (const float& newMinHz, const float& newMaxHz)
{
    // At 0 Hz the axis has no logarithm, and the ruler's walk would never advance.
    if (!(newMinHz > 0.0f && newMaxHz > newMinHz && std::isfinite (newMaxHz)))
        return;

    minHz = newMinHz;
    maxHz = newMaxHz;
    xScale = referenceWidth / std::log (maxHz / minHz);
    pivotX = std::log (1000.0f / minHz) * xScale;
    pixelsPerOctave = std::log (2.0f) * xScale;
    firstPointX = binWidthHz >= minHz ? -10.0f : std::log (binWidthHz / minHz) * xScale;
    updatePathTransform();
}

void QK_FFT_Analyser::setFrequencyLogScale (int)
{
    binToX = [this] (const int& bin)
    { return std::log ((float) bin * binWidthHz / minHz) * xScale; };
    setHzRange (minHz, maxHz);
}

void QK_FFT_Analyser::enableBuiltInFallDownSmoothing (bool)
{
    smoothing = [this] (float& value, const int& stream, const int& bin, const float&)
    {
        auto& smoothed = smoothedY[(size_t) stream][(size_t) bin];
        const auto old = smoothed;

        if (old > value)
            smoothed = old + (value - old) / riseDivisor;
        else if (!freeze.load())
            smoothed = old + (value - old) / fallDivisor;

        value = smoothed;
    };
}

void QK_FFT_Analyser::reset()
{
    ++revision;

    for (size_t s = 0; s < streamMagnitudes.size(); ++s)
    {
        streamMagnitudes[s].clear();
        std::fill (smoothedY[s].begin(), smoothedY[s].end(), referenceHeight);
    }
}

void QK_FFT_Analyser::setResolution (const FFT_Resolution& newResolution)
{
    resolution = newResolution;
    processor.requestedResolution.exchange ((int) newResolution);

    // The engine switches between two passes; the frames say when it has (see takeFrame).
    applyFftSize (fftSizeForResolution (newResolution));
    reset();
    setSpeed (speed);
}

void QK_FFT_Analyser::setSpeed (const float& newSpeed)
{
    // The fall divisor decides where a level comes to rest.
    ++revision;
    speed = newSpeed;
    const auto x = std::log10 (99.0f * speed + 1.0f);
    fallDivisor = isPositiveAndBelow ((int) resolution, 14) ? (1.0f - 0.5f * x) * 140.0f + 13.0f : 100.0f;
}

void QK_FFT_Analyser::setSlope (float dBPerOctave)
{
    slope = dBPerOctave;
    floorDb = std::abs (slope) * -40.0f / 6.0f + minDb;
    updatePathTransform();
}

void QK_FFT_Analyser::setZoom (float zoom)
{
    minDb = maxDb - std::abs (zoom);
    dbRange = maxDb - minDb;
    pixelsPerDb = referenceHeight / dbRange;
    maxDbOffset = maxDb * pixelsPerDb;
    floorDb = std::abs (slope) * -40.0f / 6.0f + minDb;
    updatePathTransform();
}

void QK_FFT_Analyser::setFreeze (bool shouldFreeze)
{
    freeze.store (shouldFreeze);
    ++revision;
}

void QK_FFT_Analyser::setFilterSpectralPlot (std::unique_ptr<FilterSpectralPlot> plot)
{
    filterSpectralPlot = std::move (plot);
    ++revision;

    // The table must have the size of the frames it is read with, not whatever the plot started with.
    if (filterSpectralPlot != nullptr && sampleRate > 0.0f)
    {
        filterSpectralPlot->setSampleRate ((double) sampleRate);
        filterSpectralPlot->setFFTSize (fftSizeInUse);
    }
}

void QK_FFT_Analyser::updatePathTransform()
{
    const auto shear = -slope * pixelsPerDb / pixelsPerOctave;
    const auto z = referenceDbRange / dbRange;
    const auto sx = width / referenceWidth;
    const auto sy = height / referenceHeight;

    ++revision;
    pathTransform = AffineTransform (sx, 0.0f, 0.0f, sy * shear, sy * z, sy * (maxDbOffset - shear * pivotX));
}

//==============================================================================
float QK_FFT_Analyser::levelToY (int stream, int bin) const
{
    const auto v = streamMagnitudes[(size_t) stream].getReadPointer (0)[bin] * magnitudeNorm;

    // An infinite magnitude is as meaningless as a NaN: both are drawn at the floor.
    auto level = v > 0.0f && std::isfinite (v) ? jmax (silenceDb, 20.0f * std::log10 (v)) : silenceDb;
    const auto mode = streamModes[(size_t) stream];

    if (filterSpectralPlot != nullptr && (mode == 1 || mode == 2))
    {
        // A response below the display's floor is taken at the floor: a bin where the response has no gain
        // at all reads -10000 dB (bin 0, and a NaN), and subtracted it would lift the curve 10000 dB high.
        const auto response = filterSpectralPlot->getGainForBin (bin);
        const auto gain = response > (double) floorDb ? response : (double) floorDb;
        level = (float) (mode == 2 ? (double) level - gain : (double) level + gain);
    }

    level = jmax (level, floorDb);
    return (level - referenceMinDb) * (0.0f - referenceHeight) / (referenceMaxDb - referenceMinDb) + referenceHeight;
}

bool QK_FFT_Analyser::takeFrame()
{
    for (size_t s = 0; s < frameDestinations.size(); ++s)
        frameDestinations[s] = streamMagnitudes[s].getWritePointer (0);

    // Whole frames only: the engine hands over the last completed frame through its three frame buffers,
    // without a lock (a pass running meanwhile writes another one), and says how many bins the frame has.
    const auto bins = processor.isThreadRunning()
                          ? processor.takeNewFrame (frameDestinations.data(), (int) frameDestinations.size(), numBufferBins)
                          : 0;

    if (bins <= 0)
    {
        if (isSignal && timesWithNoNewBuffer++ >= refreshesBeforeSilence)
        {
            isSignal = false;

            for (auto& buffer : streamMagnitudes)
                buffer.clear();

            return true;
        }

        return false;
    }

    if (2 * bins != fftSizeInUse)
        applyFftSize (2 * bins);

    timesWithNoNewBuffer = 0;
    isSignal = true;
    return true;
}

void QK_FFT_Analyser::vBlankCallback()
{
    updateSampleRate ((float) processor.sampleRate.load());

    takeFrame();
    buildCurves();
    customCallback();
}

bool QK_FFT_Analyser::refreshFrame()
{
    updateSampleRate ((float) processor.sampleRate.load());

    const auto newMagnitudes = takeFrame();
    const auto plotChanges = filterSpectralPlot != nullptr ? filterSpectralPlot->getChangeCount() : 0u;
    const auto inputsChanged = !built || revision != builtRevision || plotChanges != builtPlotChanges;

    // Levels that stood still on the same magnitudes and settings stand still again: the curves would come
    // out as they are.
    if (!newMagnitudes && !inputsChanged && !levelsMoved)
        return false;

    buildCurves();
    customCallback();
    return inputsChanged || levelsMoved;
}

void QK_FFT_Analyser::buildCurves()
{
    // After the frame: a frame of a new size is drawn with that size's bin count, not the previous one's.
    numBinsToDraw = jmin (fftSizeInUse / 2, numBufferBins);
    levelsMoved = false;

    for (int s = 0; s < (int) streamMagnitudes.size(); ++s)
        buildPath (s);

    ++curveBuilds;
    built = true;
    builtRevision = revision;
    builtPlotChanges = filterSpectralPlot != nullptr ? filterSpectralPlot->getChangeCount() : 0u;
}

void QK_FFT_Analyser::buildPath (int s)
{
    auto& path = curves[(size_t) s];
    path.clear();
    paths[(size_t) s].clear();

    // Reading a bin marks nothing, but the next silence must clear what the curve was built from.
    streamMagnitudes[(size_t) s].setNotClear();

    const int numBins = jmin (numBinsToDraw, numBufferBins);

    if (numBins < 2)
        return;

    // Every drawn point is a smoothed level: the curve changes only where one of them moves.
    auto& levels = smoothedY[(size_t) s];
    const auto smooth = [&] (float& y, int bin, float x)
    {
        const auto before = levels[(size_t) bin];
        smoothing (y, s, bin, x);
        levelsMoved = levelsMoved || levels[(size_t) bin] != before;
    };

    auto y0 = levelToY (s, 0);
    smooth (y0, 0, firstPointX);
    Point<float> p0 (firstPointX, y0);
    path.startNewSubPath (p0);

    const auto x1 = binToX (1);
    auto y1 = levelToY (s, 1);
    smooth (y1, 1, x1);
    Point<float> p1 (0.0f, y0);
    Point<float> p2 (x1, y1);

    curveTension = 0.14f;
    path.cubicTo (p0 + (p1 - p0) * curveTension, p1 - (p2 - p0) * curveTension, p1);

    bool lastAccepted = true;
    float skippedX = 0.0f, skippedY = 0.0f;

    for (int i = 2; i <= numBins - 2; ++i)
    {
        const auto xi = binToX (i);
        auto yi = levelToY (s, i);
        const auto dx = xi - p2.x;

        // Bins closer than one reference pixel thin out to the first one that is at least a pixel further.
        if (dx < minXStep)
        {
            lastAccepted = false;
            skippedX = xi;
            skippedY = yi;
            continue;
        }

        lastAccepted = true;
        smooth (yi, i, xi);
        const Point<float> p3 (xi, yi);

        if (dx < 2.1f)
            curveTension = 0.12727273f * dx - 0.11727273f;

        const auto k = curveTension;
        path.cubicTo (p1 + (p2 - p0) * k, p2 - (p3 - p1) * k, p2);
        p0 = p1;
        p1 = p2;
        p2 = p3;
    }

    if (lastAccepted)
    {
        path.lineTo (p2.x + 1.0f, p2.y);
    }
    else
    {
        path.lineTo (p2);
        smooth (skippedY, numBins - 1, skippedX);
        path.lineTo (skippedX + 1.0f, skippedY);
    }

    path.applyTransform (pathTransform);

    // The area under the curve, closed below the bottom edge: filled, never stroked (its closing edge at the
    // last bin would read as a signal line).
    auto& area = paths[(size_t) s];
    area.addPath (path);
    const auto end = path.getCurrentPosition();
    area.lineTo (end.x, floorY);
    area.lineTo (firstPointX, floorY);
    area.closeSubPath();
}

void QK_FFT_Analyser::drawAnalyser (Graphics& g)
{
    for (int i = 0; i < (int) paths.size(); ++i)
    {
        const auto* visible = streamVisible[i];

        if (visible == nullptr || !visible->load() || paths[(size_t) i].isEmpty())
            continue;

        if (fillColours[(size_t) i].getAlpha() > 0)
        {
            g.setColour (fillColours[(size_t) i]);
            QkFastSolidFill::fillPath (g, paths[(size_t) i]);
        }

        if (strokeColours[(size_t) i].getAlpha() > 0)
        {
            g.setColour (strokeColours[(size_t) i]);
            QkFastSolidFill::strokePath (g, curves[(size_t) i], PathStrokeType (strokeThickness[(size_t) i], PathStrokeType::mitered, PathStrokeType::butt));
        }
    }
}

} // namespace juce
