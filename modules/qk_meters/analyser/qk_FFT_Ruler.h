#pragma once

namespace juce
{

/** The grid and scale labels of the spectrum analyser: horizontal level lines with dB labels and vertical
    frequency lines on a logarithmic axis with frequency labels, in the analyser view's coordinates.
    Owned by the view, which passes it its size and asks it to draw lines, labels or both.

    The owner writes minDb, dbStep, minHz, maxHz and colour; setSize writes the metrics. Frequency lines
    need 0 < minHz and a finite maxHz above 2 minHz, else none is drawn. Message thread only. */
class QK_FFT_Ruler
{
public:
    enum Options : int
    {
        onlyText = 0,
        onlyLines = 1,
        textAndLines = 2
    };

    /** One label: its text and its box (whole pixels) with the justification it is drawn with. */
    struct Label
    {
        String text;
        Rectangle<int> box;
        Justification justification;
    };

    QK_FFT_Ruler() = default;
    virtual ~QK_FFT_Ruler() = default;

    /** Stores the size and recomputes the metrics (everything scales with width / 1182). */
    virtual void setSize (const int& width, const int& height);

    /** 2 lines and labels in one pass, 1 lines, 0 labels; anything else draws nothing. */
    virtual void drawRuller (Graphics& g, const Options& options);
    virtual void drawRullerOnlyLines (Graphics& g);
    virtual void drawRullerOnlyText (Graphics& g);

    void drawTextAndLines (Graphics& g);

    //==============================================================================
    /** y of a level and x of a frequency in the drawing area. */
    float yForDb (float db) const noexcept;
    float xForHz (float hz) const noexcept;

    /** The frequency walk: 2 minHz, 3 minHz, ..., then every decade in steps of itself, below maxHz; a
        position is labelled when it is a decade value or its double or five-fold. */
    struct FrequencyPosition
    {
        float hz;
        bool labelled;
    };
    std::vector<FrequencyPosition> frequencyPositions() const;

    /** The levels the grid lines sit on: maxDb - dbStep down to above minDb. */
    std::vector<float> dbLineLevels() const;

    /** Texts of the labels: "20", "1k", "1.5k"; "-10", "-0". */
    static String frequencyLabelText (float hz);
    static String dbLabelText (float db);

    /** The dB labels of the text pass (maxDb included) and the frequency labels at hzLabelY. */
    std::vector<Label> dbLabels() const;
    std::vector<Label> frequencyLabels (Justification justification) const;

    float minDb = -90.0f;
    float maxDb = -0.0f;
    int dbStep = 10;
    float minHz = 10.0f;
    float maxHz = 30000.0f;
    float rulerWidth = 1000.0f;
    float rulerHeight = 200.0f;
    float labelWidth = 50.0f;
    float labelHeight = 25.0f;
    float dbLabelX = -4.0f;
    float hzLabelY = 27.0f;
    float dbLabelYOffset = 2.0f;
    float fontHeight = 20.0f;
    float lineThickness = 0.25f;
    Colour colour{ 0xFFFFFFFF };

protected:
    /** A box with every coordinate truncated toward zero. */
    static Rectangle<int> wholeBox (float x, float y, float w, float h) noexcept;

    void drawLabels (Graphics& g, const std::vector<Label>& labels) const;
    void drawFrequencyLines (Graphics& g);

    /** Which of the grid's two fills a list of lines is: each keeps its scanline table between paints. */
    enum class LineSet
    {
        levels,
        frequencies
    };

    /** Draws lines that cross no other line of the list, as drawLine would draw each, in one fill. */
    void fillLines (Graphics& g, LineSet set, const std::vector<Line<float>>& lines, float thickness);

private:
    std::array<QkCachedPathFill, 2> lineFills;

    JUCE_LEAK_DETECTOR (QK_FFT_Ruler)
};

} // namespace juce
