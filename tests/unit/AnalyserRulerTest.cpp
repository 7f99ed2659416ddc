/*
 * Tests the analyser's ruler as plain objects, with no window: the label texts and boxes it
 * computes for dB levels and frequencies, the frequency walk over a range, the sizes it takes at a
 * given width, and which marks each drawing option leaves. The base ruler and the product's
 * derived ruler are both checked, so the cases also show where the product differs from the base.
 * Drawing is checked by rendering into transparent images and counting the pixels one column gets.
 */
#include <gtest/gtest.h>

#include "analyser/ZveqFftAnalyserView.h"

using Ruler = juce::QK_FFT_Ruler;
using ProductRuler = ZveqFftAnalyserView::CustomRuller;

namespace
{
// Keeps the label order, so comparisons with an expected list also check that the labels are
// ordered.
std::vector<juce::String> texts (const std::vector<Ruler::Label>& labels)
{
    std::vector<juce::String> t;

    for (const auto& l : labels)
        t.push_back (l.text);

    return t;
}

std::vector<juce::String> strings (std::initializer_list<const char*> list)
{
    return { list.begin(), list.end() };
}

/** Counts the pixels in a column that differ from the background. */
int markedPixels (const juce::Image& image, int x)
{
    // The image starts fully transparent, so any alpha above zero means the ruler drew something
    // in that column.
    int n = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return n;
}
} // namespace

TEST (AnalyserRuler, DbLabelsAndSteps)
{
    struct Case
    {
        float minDb;
        int step;
        std::vector<juce::String> labels;
    };

    const Case cases[] = {
        { -90.0f, 10, strings ({ "-0", "-10", "-20", "-30", "-40", "-50", "-60", "-70", "-80" }) },
        { -30.0f, 5, strings ({ "-0", "-5", "-10", "-15", "-20", "-25" }) },
        { -120.0f, 20, strings ({ "-0", "-20", "-40", "-60", "-80", "-100" }) },
    };

    // A new ruler for each case, so one case's settings cannot leak into the next.
    for (const auto& c : cases)
    {
        ProductRuler ruler;
        ruler.setSize (1182, 300);
        ruler.minDb = c.minDb;
        ruler.dbStep = c.step;
        const auto labels = ruler.analyserDbLabels();
        EXPECT_EQ (texts (labels), c.labels) << c.minDb;
        // The derived labels and the base's text pass must give the same texts for every range.
        EXPECT_EQ (texts (ruler.dbLabels()), c.labels) << "base text pass, " << c.minDb;
        // The top label sits at a fixed y of 2; the others are centred on their levels.
        EXPECT_EQ (labels[0].box.getY(), 2);
        EXPECT_EQ (labels[1].box.getCentreY(), (int) ruler.yForDb (-(float) c.step));
        // Example: -90 dB in steps of 10 gives nine labels and eight line levels, one fewer than
        // the labels.
        EXPECT_EQ (ruler.dbLineLevels().size(), c.labels.size() - 1);
    }
}

TEST (AnalyserRuler, FrequencyWalk)
{
    Ruler ruler;
    ruler.minHz = 10.0f;
    ruler.maxHz = 35000.0f;
    const auto positions = ruler.frequencyPositions();
    ASSERT_FALSE (positions.empty());
    // The walk starts at 20 Hz, not at minHz (10), and its last position, 30000 Hz, carries no
    // label.
    EXPECT_EQ (positions.front().hz, 20.0f);
    EXPECT_EQ (positions.back().hz, 30000.0f);
    EXPECT_FALSE (positions.back().labelled);
    EXPECT_EQ (texts (ruler.frequencyLabels (juce::Justification::centredBottom)), strings ({ "20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k" }));

    ruler.maxHz = 30000.0f;
    // With maxHz at exactly 30000 the walk ends at 20000, so a position equal to maxHz is not
    // included.
    EXPECT_EQ (ruler.frequencyPositions().back().hz, 20000.0f);

    // Too narrow, or a range the walk cannot cover: nothing.
    for (auto [lo, hi] : { std::pair{ 10.0f, 20.0f }, std::pair{ 0.0f, 30000.0f }, std::pair{ -5.0f, 30000.0f }, std::pair{ 10.0f, std::numeric_limits<float>::infinity() } })
    {
        ruler.minHz = lo;
        ruler.maxHz = hi;
        EXPECT_TRUE (ruler.frequencyPositions().empty()) << lo << ".." << hi;
    }

    EXPECT_EQ (Ruler::frequencyLabelText (1500.0f), "1.5k");
    EXPECT_EQ (Ruler::frequencyLabelText (2000.0f), "2k");
}

TEST (AnalyserRuler, ProductMetricsAndChartLabels)
{
    ProductRuler ruler;
    ruler.setSize (1182, 394);
    EXPECT_EQ (ruler.fontHeight, 10.0f);
    EXPECT_EQ (ruler.chartFontHeight, 12.0f);
    EXPECT_EQ (ruler.labelWidth, 25.0f);
    EXPECT_EQ (ruler.labelHeight, 12.0f);
    EXPECT_EQ (ruler.chartLabelWidth, 30);
    EXPECT_EQ (ruler.chartLabelHeight, 14);
    EXPECT_EQ (ruler.dbLabelX, -4.0f);
    EXPECT_EQ (ruler.chartLabelX, 21);
    EXPECT_EQ (ruler.dbLabelYOffset, -6.0f);
    EXPECT_EQ (ruler.chartLabelYOffset, -7);
    EXPECT_FLOAT_EQ (ruler.lineThickness, 0.2f);

    // The chart's labels stay where they are whatever the analyser's range.
    const auto chart = ruler.chartLabels();
    EXPECT_EQ (texts (chart), strings ({ "15", "10", "5", "0", "-5", "-10", "-15" }));
    ruler.minDb = -30.0f;
    ruler.dbStep = 5;
    EXPECT_EQ (ruler.chartLabels()[3].box, chart[3].box);
    // The "0" label, index 3, is centred vertically: 394 / 2 - 7 = 190.
    EXPECT_EQ (chart[3].box.getY(), (int) (394.0f / 2.0f - 7.0f));

    Ruler base;
    base.setSize (2364, 400);
    EXPECT_EQ (base.fontHeight, 20.0f);
    EXPECT_EQ (base.labelWidth, 50.0f);
    EXPECT_EQ (base.dbLabelYOffset, 4.0f);
    // 400 - 1.35 * 24 = 367.6, which is why a float comparison is used.
    EXPECT_FLOAT_EQ (base.hzLabelY, 400.0f - 1.35f * 24.0f);
}

TEST (AnalyserRuler, OptionsSelectWhatIsDrawn)
{
    // Column 300 crosses the 300 Hz line and no label; what is drawn there tells lines from labels.
    const auto render = [] (Ruler& ruler, int options)
    {
        ruler.setSize (1182, 300);
        juce::Image image (juce::Image::ARGB, 1182, 300, true);
        juce::Graphics g (image);
        // The int goes in as a raw Options value, so -1 and 7 test values beyond the single flags.
        ruler.drawRuller (g, (Ruler::Options) options);
        return image;
    };

    Ruler base;
    ProductRuler product;
    base.setSize (1182, 300);
    const auto x300 = (int) base.xForHz (300.0f);

    // A column that is more than 250 of the 300 pixels high means a full-height line was drawn,
    // not a label.
    EXPECT_GT (markedPixels (render (base, 1), x300), 250);
    EXPECT_GT (markedPixels (render (base, 2), x300), 250);
    EXPECT_EQ (markedPixels (render (base, 0), x300), 0);

    for (int options : { 2, 3, -1 })
    {
        const auto image = render (product, options);
        EXPECT_EQ (markedPixels (image, x300), 0) << options;
        // Column 15 sits in the dB label area, so no marks there means no dB labels were drawn.
        EXPECT_EQ (markedPixels (image, 15), 0) << options;
    }

    EXPECT_EQ (markedPixels (render (base, 7), x300), 0);
    EXPECT_GT (markedPixels (render (product, 1), x300), 250);
    // With option 0 the product ruler still draws something in column 15, but the base ruler draws
    // nothing at 300 Hz.
    EXPECT_GT (markedPixels (render (product, 0), 15), 0);
}
