/*
 * Paints the spectrum view and the fades that blend its edges into the background colour. The
 * gradient mask draws each edge's fade once into a picture kept per edge. It paints that picture
 * back as solid row fills when every row is one colour a solid fill reproduces exactly, and as a
 * copy otherwise. The view attaches a display refresh callback only while it and every parent are
 * visible; each refresh asks the analyser for a new frame and repaints when there was one. paint
 * layers background, ruler, curves and mask in the order drawMode picks, and resized passes the
 * size on to the ruler, the mask and the analyser.
 */
namespace juce
{

bool QK_FFT_GradientMask::Fade::operator== (const Fade& other) const noexcept
{
    // Only the band's size counts, not its position: the picture holds the band alone and is drawn
    // at the band's current position, so a band that only moved reuses its picture.
    return band.getWidth() == other.band.getWidth() && band.getHeight() == other.band.getHeight() && from == other.from
           && to == other.to && fromPoint == other.fromPoint && toPoint == other.toPoint;
}

void QK_FFT_GradientMask::forgetPictures()
{
    // An emptied strip has an invalid picture, which makes paintFade rebuild it on the next paint.
    for (auto& strip : strips)
        strip = {};
}

namespace
{
    /** The colour whose solid fill blends exactly as this premultiplied pixel does, if there is one. */
    std::optional<Colour> colourFillingAs (PixelARGB pixel)
    {
        // Searches each channel for the smallest straight value v whose premultiplied value (v *
        // alpha + 0x7f) >> 8 equals the pixel's. For example, alpha 128 and red 64 gives v 128,
        // since (128 * 128 + 127) >> 8 is 64 while 127 gives only 63.
        const auto alpha = pixel.getAlpha();
        std::array<uint8, 3> rgb{};
        const std::array<uint8, 3> wanted{ pixel.getRed(), pixel.getGreen(), pixel.getBlue() };

        for (size_t i = 0; i < 3; ++i)
        {
            int found = -1;

            for (int v = 0; v < 256 && found < 0; ++v)
                if ((alpha == 255 ? v : (v * alpha + 0x7f) >> 8) == wanted[i])
                    found = v;

            if (found < 0)
                return std::nullopt;

            rgb[i] = (uint8) found;
        }

        // The search assumes one premultiplying rule, so the colour's own premultiplied pixel is
        // compared with the original: only a colour whose fill writes exactly these bytes is
        // returned.
        const Colour colour (rgb[0], rgb[1], rgb[2], alpha);

        if (colour.getPixelARGB().getNativeARGB() != pixel.getNativeARGB())
            return std::nullopt;

        return colour;
    }
} // namespace

void QK_FFT_GradientMask::buildStrip (Strip& strip, const Fade& fade)
{
    // Resetting first leaves rows empty, so every early return below sends paintFade down the
    // picture-copy path.
    strip = {};
    strip.fade = fade;

    // Drawn onto clear pixels, every pixel holds the gradient's own colour, which a copy then blends as
    // the fill would have.
    strip.picture = Image (Image::ARGB, fade.band.getWidth(), fade.band.getHeight(), true);

    {
        Graphics pg (strip.picture);
        // fromPoint and toPoint are already relative to the band, so the gradient lands on the
        // picture exactly as it would in the drawing area.
        pg.setGradientFill (ColourGradient (fade.from, fade.fromPoint.toFloat(), fade.to, fade.toPoint.toFloat(), false));
        pg.fillAll();
    }

    // A fade from top to bottom is one colour per row: one solid fill per row blends the same pixels for a
    // third of what a copy costs. (One fill per column costs more than the copy, as every row of a narrow
    // fill has its own overhead.)
    const Image::BitmapData pixels (strip.picture, Image::BitmapData::readOnly);
    const auto at = [&pixels] (int x, int y)
    { return *reinterpret_cast<const PixelARGB*> (pixels.getPixelPointer (x, y)); };

    std::vector<Colour> rows;

    for (int y = 0; y < pixels.height; ++y)
    {
        // One pixel that differs from its row's first pixel means the fade is not one colour per
        // row, and the picture is copied instead.
        for (int x = 1; x < pixels.width; ++x)
            if (at (x, y).getNativeARGB() != at (0, y).getNativeARGB())
                return;

        const auto colour = colourFillingAs (at (0, y));

        if (!colour.has_value())
            return;

        rows.push_back (*colour);
    }

    // Rows are stored only when every row passed both checks.
    strip.rows = std::move (rows);
}

void QK_FFT_GradientMask::paintFade (Graphics& g, int edge, const Fade& fade)
{
    // A zero fade size (leftFade 0, for example) gives an empty band and paints nothing.
    if (fade.band.isEmpty())
        return;

    // Only whole pixels match the gradient fill exactly: a scaled context fills in place.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        const auto origin = fade.band.getPosition();
        g.setGradientFill (ColourGradient (fade.from, (fade.fromPoint + origin).toFloat(), fade.to, (fade.toPoint + origin).toFloat(), false));
        g.fillRect (fade.band);
        return;
    }

    // edge is 0 to 3 (left, top, right, bottom), as maskChartsEdgesWithGradient passes it, so each
    // edge keeps its own strip.
    auto& strip = strips[(size_t) edge];

    // Rebuilds on the first paint, after forgetPictures, or when the fade's size, colours or end
    // points changed.
    if (!strip.picture.isValid() || !(strip.fade == fade))
        buildStrip (strip, fade);

    if (strip.rows.empty())
    {
        // drawImageAt applies the context's opacity, so it is set to 1 so that the copy matches
        // the gradient fill.
        g.setOpacity (1.0f);
        g.drawImageAt (strip.picture, fade.band.getX(), fade.band.getY());
        return;
    }

    const auto& rows = strip.rows;

    // Run-length walk: rows [A, A, B] fill two rows of A at the band's top and one row of B one
    // pixel lower, then two rows further down.
    for (size_t i = 0; i < rows.size();)
    {
        // A run of equal rows is one fill; a clear one changes nothing.
        auto end = i + 1;

        while (end < rows.size() && rows[end] == rows[i])
            ++end;

        // Skipping clear rows is what lets the transparent end of a fade cost nothing.
        if (!rows[i].isTransparent())
        {
            g.setColour (rows[i]);
            QkFastSolidFill::fillRect (g, { fade.band.getX(), fade.band.getY() + (int) i, fade.band.getWidth(), (int) (end - i) });
        }

        i = end;
    }
}

void QK_FFT_GradientMask::maskChartsEdgesWithGradient (Graphics& g, const Colour& colour)
{
    // Same RGB with zero alpha, so the fade changes only opacity and never passes through another
    // hue.
    const auto transparent = colour.withAlpha ((uint8) 0);

    // The gradient runs from fromPoint to toPoint in the drawing area; the picture holds the band only.
    const auto fade = [&] (int edge, int x, int y, int w, int h, Colour from, Point<int> fromPoint, Colour to, Point<int> toPoint)
    {
        const Point<int> origin (x, y);
        paintFade (g, edge, { { x, y, w, h }, from, to, fromPoint - origin, toPoint - origin });
    };

    if (maskLeft)
    {
        if (leftMargin > 0)
        {
            g.setColour (colour);
            QkFastSolidFill::fillRect (g, { 0, 0, leftMargin, height });
        }

        // With leftMargin 10 and leftFade 80, the solid band covers x 0 to 10 and the fade runs
        // over x 10 to 90, opaque at x 10 and clear at x 90.
        fade (0, leftMargin, 0, leftFade, height, colour, { leftMargin, 0 }, transparent, { leftMargin + leftFade, 0 });
    }

    if (maskTop)
    {
        if (topMargin > 0)
        {
            g.setColour (colour);
            QkFastSolidFill::fillRect (g, { 0, 0, width, topMargin });
        }

        fade (1, 0, topMargin, width, topFade, colour, { 0, topMargin }, transparent, { 0, topMargin + topFade });
    }

    if (maskRight)
    {
        if (rightMargin > 0)
        {
            g.setColour (colour);
            QkFastSolidFill::fillRect (g, { width - rightMargin, 0, rightMargin, height });
        }

        // With width 1000, rightMargin 0 and rightFade 80, the band starts at 920 and fades from
        // clear to the colour at the right edge.
        const auto start = width - rightMargin - rightFade;
        fade (2, start, 0, rightFade, height, transparent, { start, 0 }, colour, { width - rightMargin, 0 });
    }

    if (maskBottom)
    {
        if (bottomMargin > 0)
        {
            g.setColour (colour);
            QkFastSolidFill::fillRect (g, { 0, height - bottomMargin, width, bottomMargin });
        }

        const auto start = height - bottomMargin - bottomFade;
        fade (3, 0, start, width, bottomFade, transparent, { 0, start }, colour, { 0, height - bottomMargin });
    }
}

//==============================================================================
/** Tells the view when the visibility of any of its parents changes, and when it gets new parents. */
class QK_FFT_AnalyserView::ParentVisibilityWatcher : public ComponentMovementWatcher
{
public:
    // Watches the view so that the base class follows every component above it.
    explicit ParentVisibilityWatcher (QK_FFT_AnalyserView& viewToWatch)
        : ComponentMovementWatcher (&viewToWatch), view (viewToWatch)
    {
    }

    using ComponentMovementWatcher::componentMovedOrResized;
    // Position, size and peer changes play no part in refresh attachment, so these overrides do
    // nothing.
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}

    // A change in any parent's visibility re-runs the visibility walk.
    void componentVisibilityChanged (Component&) override { view.updateRefreshAttachment(); }

    void componentParentHierarchyChanged (Component& c) override
    {
        // The base call lets the watcher follow the new chain of parents before the view re-checks
        // its visibility.
        ComponentMovementWatcher::componentParentHierarchyChanged (c);
        view.updateRefreshAttachment();
    }

private:
    QK_FFT_AnalyserView& view;
};

//==============================================================================
QK_FFT_AnalyserView::QK_FFT_AnalyserView (QK_FFT_Processor& engine, QK_FFT_Analyser* analyserToUse, QK_FFT_Ruler* rulerToUse)
    : processor (engine), analyser (analyserToUse != nullptr ? analyserToUse : new QK_FFT_Analyser (engine)), ruler (rulerToUse != nullptr ? rulerToUse : new QK_FFT_Ruler())
{
    // The callback is set before the watcher exists, because the watcher can attach a refresh that
    // calls frameCallback, and calling an empty std::function throws.
    useProcessorVBlank (true);
    setOpaque (true);
    parentWatcher = std::make_unique<ParentVisibilityWatcher> (*this);
}

QK_FFT_AnalyserView::~QK_FFT_AnalyserView()
{
    // The watcher goes first so that no parent change can call back into a view being destroyed.
    // The refresh is then detached before the callback it invokes is cleared.
    parentWatcher.reset();

    if (!vBlankAttachment.isEmpty())
        vBlankAttachment = VBlankAttachment();

    frameCallback = nullptr;
}

void QK_FFT_AnalyserView::useProcessorVBlank (const bool&)
{
    frameCallback = [this]
    {
        // A refresh with nothing new leaves the picture as it is.
        if (analyser->refreshFrame())
        {
            // Counts only refreshes that brought a new frame, not every display refresh.
            ++framesRepainted;
            repaint();
        }
    };
}

void QK_FFT_AnalyserView::updateRefreshAttachment()
{
    auto shown = true;

    // Walks from the view up through its parents and stops at the first hidden one.
    for (auto* c = static_cast<Component*> (this); c != nullptr && shown; c = c->getParentComponent())
        shown = c->isVisible();

    // Hidden, the view does no refresh work at all; shown again, it resumes with the levels it had.
    if (shown && vBlankAttachment.isEmpty())
        vBlankAttachment = VBlankAttachment (this, [this]
                                             { frameCallback(); });
    else if (!shown && !vBlankAttachment.isEmpty())
        vBlankAttachment = VBlankAttachment();
}

void QK_FFT_AnalyserView::visibilityChanged()
{
    updateRefreshAttachment();

    // A hidden view frees its fade pictures; the next paint rebuilds them.
    if (!isVisible())
        gradientMask.forgetPictures();
}

void QK_FFT_AnalyserView::paint (Graphics& g)
{
    ++paints;

    if (!backgroundColour.isTransparent())
    {
        // As g.fillAll (backgroundColour).
        const Graphics::ScopedSaveState saved (g);
        g.setColour (backgroundColour);
        // Filling only the clip bounds covers every pixel this paint can touch.
        QkFastSolidFill::fillRect (g, g.getClipBounds());
    }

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
            // In modes 2 and 4 the mask covers curves and grid lines but is drawn before the
            // labels, so the labels stay unfaded.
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

    // The ruler is sized only in modes that draw it, and the mask only in modes 2, 4 and 5.
    if (drawMode == 1 || drawMode == 3 || drawMode == 6 || drawMode == 2 || drawMode == 4)
        ruler->setSize (w, h);

    if (drawMode == 2 || drawMode == 4 || drawMode == 5)
    {
        gradientMask.width = w;
        gradientMask.height = h;
    }

    // The analyser gets the new size before its path transform is updated and before its own
    // resized runs.
    analyser->width = (float) w;
    analyser->height = (float) h;
    analyser->floorY = analyser->height + 2.0f;
    analyser->updatePathTransform();
    analyser->resized();
}

} // namespace juce
