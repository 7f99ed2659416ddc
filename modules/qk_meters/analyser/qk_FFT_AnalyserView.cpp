namespace juce
{

void QK_FFT_GradientMask::maskChartsEdgesWithGradient (Graphics& g, const Colour& colour)
{
    const auto transparent = colour.withAlpha ((uint8) 0);

    const auto fade = [&] (int x, int y, int w, int h, Colour from, Point<int> fromPoint, Colour to, Point<int> toPoint)
    {
        g.setGradientFill (ColourGradient (from, fromPoint.toFloat(), to, toPoint.toFloat(), false));
        g.fillRect (x, y, w, h);
    };

    if (maskLeft)
    {
        if (leftMargin > 0)
        {
            g.setColour (colour);
            g.fillRect (0, 0, leftMargin, height);
        }

        fade (leftMargin, 0, leftFade, height, colour, { leftMargin, 0 }, transparent, { leftMargin + leftFade, 0 });
    }

    if (maskTop)
    {
        if (topMargin > 0)
        {
            g.setColour (colour);
            g.fillRect (0, 0, width, topMargin);
        }

        fade (0, topMargin, width, topFade, colour, { 0, topMargin }, transparent, { 0, topMargin + topFade });
    }

    if (maskRight)
    {
        if (rightMargin > 0)
        {
            g.setColour (colour);
            g.fillRect (width - rightMargin, 0, rightMargin, height);
        }

        const auto start = width - rightMargin - rightFade;
        fade (start, 0, rightFade, height, transparent, { start, 0 }, colour, { width - rightMargin, 0 });
    }

    if (maskBottom)
    {
        if (bottomMargin > 0)
        {
            g.setColour (colour);
            g.fillRect (0, height - bottomMargin, width, bottomMargin);
        }

        const auto start = height - bottomMargin - bottomFade;
        fade (0, start, width, bottomFade, transparent, { 0, start }, colour, { 0, height - bottomMargin });
    }
}

//==============================================================================
QK_FFT_AnalyserView::QK_FFT_AnalyserView (QK_FFT_Processor& engine, QK_FFT_Analyser* analyserToUse, QK_FFT_Ruler* rulerToUse)
    : processor (engine), analyser (analyserToUse != nullptr ? analyserToUse : new QK_FFT_Analyser (engine)), ruler (rulerToUse != nullptr ? rulerToUse : new QK_FFT_Ruler())
{
    useProcessorVBlank (true);
    setOpaque (true);
}

QK_FFT_AnalyserView::~QK_FFT_AnalyserView()
{
    if (!vBlankAttachment.isEmpty())
        vBlankAttachment = VBlankAttachment();

    frameCallback = nullptr;
}

void QK_FFT_AnalyserView::useProcessorVBlank (const bool&)
{
    frameCallback = [this]
    {
        analyser->vBlankCallback();
        repaint();
    };
}

void QK_FFT_AnalyserView::visibilityChanged()
{
    // Hidden, the view does no refresh work at all; shown again, it resumes with the levels it had.
    if (isVisible() && vBlankAttachment.isEmpty())
        vBlankAttachment = VBlankAttachment (this, [this]
                                             { frameCallback(); });
    else if (!isVisible() && !vBlankAttachment.isEmpty())
        vBlankAttachment = VBlankAttachment();
}

void QK_FFT_AnalyserView::paint (Graphics& g)
{
    g.fillAll (backgroundColour);

    const auto rulerPass = [&] (QK_FFT_Ruler::Options options)
    { ruler->drawRuller (g, options); };
    const auto mask = [&]
    { gradientMask.maskChartsEdgesWithGradient (g, backgroundColour); };

    switch (drawMode)
    {
        case 0:
            analyser->drawAnalyser (g);
            break;
        case 1:
            rulerPass (QK_FFT_Ruler::textAndLines);
            analyser->drawAnalyser (g);
            break;
        case 2:
            rulerPass (QK_FFT_Ruler::onlyLines);
            analyser->drawAnalyser (g);
            mask();
            rulerPass (QK_FFT_Ruler::onlyText);
            break;
        case 3:
            analyser->drawAnalyser (g);
            rulerPass (QK_FFT_Ruler::textAndLines);
            break;
        case 4:
            analyser->drawAnalyser (g);
            rulerPass (QK_FFT_Ruler::onlyLines);
            mask();
            rulerPass (QK_FFT_Ruler::onlyText);
            break;
        case 5:
            analyser->drawAnalyser (g);
            mask();
            break;
        case 6:
            analyser->drawAnalyser (g);
            rulerPass (QK_FFT_Ruler::onlyText);
            break;
        default:
            break;
    }
}

void QK_FFT_AnalyserView::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (drawMode == 1 || drawMode == 3 || drawMode == 6 || drawMode == 2 || drawMode == 4)
        ruler->setSize (w, h);

    if (drawMode == 2 || drawMode == 4 || drawMode == 5)
    {
        gradientMask.width = w;
        gradientMask.height = h;
    }

    analyser->width = (float) w;
    analyser->height = (float) h;
    analyser->floorY = analyser->height + 2.0f;
    analyser->updatePathTransform();
    analyser->resized();
}

} // namespace juce
