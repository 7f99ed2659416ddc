#pragma once

namespace juce
{

/** Fades the edges of a drawing area into a colour: per edge an optional solid margin band and a linear
    fade inwards from it. The owner sets sizes and switches directly.

    Each fade is drawn once into a picture of its band, and painted from it: a fade from top to bottom as
    one solid fill per row in the picture's exact colours, anything else as a copy of the picture.
    Either leaves exactly what the gradient fill would, at a fraction of the renderer's cost for a
    gradient. A picture is redrawn when its band's size or its colours change. */
class QK_FFT_GradientMask
{
public:
    /** Paints the switched-on edges in the order left, top, right, bottom. */
    void maskChartsEdgesWithGradient (Graphics& g, const Colour& colour);

    /** Frees the pictures of the fades (the next paint draws them anew). */
    void forgetPictures();

    int bottomFade = 80;
    int topFade = 80;
    int leftFade = 80;
    int rightFade = 80;
    int bottomMargin = 0;
    int topMargin = 0;
    int leftMargin = 0;
    int rightMargin = 0;
    int width = 0;
    int height = 0;
    bool maskBottom = true;
    bool maskTop = false;
    bool maskLeft = false;
    bool maskRight = false;

private:
    /** One edge's fade: its band in the drawing area and the gradient, from and to relative to the band. */
    struct Fade
    {
        Rectangle<int> band;
        Colour from, to;
        Point<int> fromPoint, toPoint;

        bool operator== (const Fade& other) const noexcept;
    };

    /** A fade as drawn: its picture, and when the picture is one colour per row, those colours as solid
        fills that blend exactly as the picture's pixels do. */
    struct Strip
    {
        Fade fade;
        Image picture;
        std::vector<Colour> rows;
    };

    static void buildStrip (Strip& strip, const Fade& fade);
    void paintFade (Graphics& g, int edge, const Fade& fade);

    std::array<Strip, 4> strips;
};

//==============================================================================
/** The component that shows the spectrum analyser: while it and every parent are visible it takes the
    engine's newest spectra at every display refresh, rebuilds the curves and repaints, as far as anything
    changed (see QK_FFT_Analyser::refreshFrame): still curves cost no rebuild and no repaint. It draws background, ruler grid and
    labels, curves and edge mask in one of the orders drawMode selects:

    0 analyser; 1 ruler (lines and labels), analyser; 2 ruler lines, analyser, mask, ruler labels;
    3 analyser, ruler; 4 analyser, ruler lines, mask, ruler labels; 5 analyser, mask; 6 analyser, ruler
    labels; any other value the background only.

    Message thread only. */
class QK_FFT_AnalyserView : public Component
{
public:
    /** Takes ownership of analyser and ruler; a null one is replaced by a default one. */
    QK_FFT_AnalyserView (QK_FFT_Processor& engine, QK_FFT_Analyser* analyserToUse, QK_FFT_Ruler* rulerToUse);
    ~QK_FFT_AnalyserView() override;

    /** Installs the per-refresh update as the frame callback (the constructor does). */
    void useProcessorVBlank (const bool&);

    /** Runs the frame callback once, as a display refresh does: for a view that is not on screen. */
    void runFrameUpdate() { frameCallback(); }

    /** Display refreshes that asked for a repaint, and paints, so far: for tests and benchmarks. */
    uint32 getNumFramesRepainted() const noexcept { return framesRepainted; }
    uint32 getNumPaints() const noexcept { return paints; }

    void visibilityChanged() override;
    void paint (Graphics& g) override;
    void resized() override;

    QK_FFT_Analyser& getAnalyser() noexcept { return *analyser; }
    QK_FFT_Ruler& getRuler() noexcept { return *ruler; }
    QK_FFT_Processor& getProcessor() noexcept { return processor; }

    /** True while the view is attached to the display refresh: while it and all its parents are visible. */
    bool isAttachedToDisplayRefresh() noexcept { return !vBlankAttachment.isEmpty(); }

    QK_FFT_GradientMask gradientMask;
    Colour backgroundColour{ 0xff000000 };
    int drawMode = 2;

private:
    class ParentVisibilityWatcher;

    /** Attaches to the display refresh while the view and all its parents are visible, else detaches: a
        refresh attachment fires for a component on a window whatever its parents' visibility. */
    void updateRefreshAttachment();

    VBlankAttachment vBlankAttachment;
    QK_FFT_Processor& processor;
    std::unique_ptr<QK_FFT_Analyser> analyser;
    std::unique_ptr<QK_FFT_Ruler> ruler;
    std::function<void()> frameCallback;
    std::unique_ptr<ParentVisibilityWatcher> parentWatcher;
    uint32 framesRepainted = 0;
    uint32 paints = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QK_FFT_AnalyserView)
};

} // namespace juce
