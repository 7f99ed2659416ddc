/*
 * Lays out and draws the analyser's grid: level lines on a linear dB axis and frequency lines on a
 * logarithmic axis, each with labels. setSize derives every metric from the width and height, so
 * it runs before drawing for the grid to match the view. yForDb and xForHz map values to pixels,
 * while the frequency walk and the level list choose where lines go. One pass fills all lines of
 * one direction as a single cached path and draws labels separately; the combined pass draws each
 * line and label with its own call.
 */
namespace juce
{

void QK_FFT_Ruler::setSize (const int& width, const int& height)
{
    // Width 1182 gives scale 1 and font height 10; width 591 gives font height 5, label box 12.5
    // by 6, and hzLabelY 8.1 above the bottom.
    const auto s = (float) width / 1182.0f;

    rulerWidth = (float) width;
    rulerHeight = (float) height;
    fontHeight = 10.0f * s;
    dbLabelX = -4.0f * s;
    labelWidth = 2.5f * fontHeight;
    labelHeight = 1.2f * fontHeight;
    hzLabelY = rulerHeight - 1.35f * labelHeight;
    dbLabelYOffset = 2.0f * s;
    lineThickness = 0.25f * s;
}

void QK_FFT_Ruler::drawRuller (Graphics& g, const Options& options)
{
    switch (options)
    {
        case textAndLines:
            drawTextAndLines (g);
            break;
        case onlyLines:
            drawRullerOnlyLines (g);
            break;
        case onlyText:
            drawRullerOnlyText (g);
            break;
        default:
            break;
    }
}

float QK_FFT_Ruler::yForDb (float db) const noexcept
{
    // Linear map with maxDb at y 0 and minDb at rulerHeight. With -90 to 0 dB over a height of
    // 200, -45 dB maps to y 100.
    return (db - minDb) * (-rulerHeight) / (maxDb - minDb) + rulerHeight;
}

float QK_FFT_Ruler::xForHz (float hz) const noexcept
{
    // Logarithmic map with minHz at x 0 and maxHz at rulerWidth. With 10 Hz to 30 kHz over a width
    // of 1000, 1 kHz lands near x 575.
    return std::log10 (hz / minHz) / (std::log10 (maxHz / minHz) / rulerWidth);
}

std::vector<QK_FFT_Ruler::FrequencyPosition> QK_FFT_Ruler::frequencyPositions() const
{
    std::vector<FrequencyPosition> positions;

    // At minHz 0 the walk would never advance, and an infinite maxHz would never end it.
    if (!(minHz > 0.0f && std::isfinite (maxHz) && maxHz > 2.0f * minHz))
        return positions;

    auto f = 2.0f * minHz;
    auto step = minHz;
    int counter = 1;

    while (f < maxHz)
    {
        // With minHz 10 the walk gives 20, 30, ... 90, then steps by 100 from 100 and by 1000 from
        // 1000. Counter 0, 1 and 4 fall on 100, 200 and 500 and their like, so 20, 50, 100, 200,
        // 500, 1k, 2k, 5k, 10k and 20k are labelled.
        positions.push_back ({ f, counter == 0 || counter == 1 || counter == 4 });
        f += step;

        // After nine steps f has reached ten times the decade's start, which becomes the new step.
        if (counter > 7)
        {
            counter = 0;
            step = f;
        }
        else
        {
            ++counter;
        }
    }

    return positions;
}

std::vector<float> QK_FFT_Ruler::dbLineLevels() const
{
    std::vector<float> levels;

    if (dbStep <= 0)
        return levels;

    // Starts one step below maxDb and stops before minDb: 0 to -90 dB in steps of 10 gives -10 to
    // -80.
    for (auto db = maxDb - (float) dbStep; db > minDb; db -= (float) dbStep)
        levels.push_back (db);

    return levels;
}

String QK_FFT_Ruler::frequencyLabelText (float hz)
{
    if (hz < 1000.0f)
        return String (hz);

    // Whole thousands lose the decimal: 2000 gives "2k" while 1500 keeps one place.
    const auto wholeThousands = roundToInt (hz) % 1000 == 0;
    return String (hz * 0.001f, wholeThousands ? 0 : 1) + "k";
}

String QK_FFT_Ruler::dbLabelText (float db)
{
    return String (db);
}

Rectangle<int> QK_FFT_Ruler::wholeBox (float x, float y, float w, float h) noexcept
{
    return { (int) x, (int) y, (int) w, (int) h };
}

std::vector<QK_FFT_Ruler::Label> QK_FFT_Ruler::dbLabels() const
{
    std::vector<Label> labels;

    if (dbStep <= 0)
        return labels;

    // Unlike the line levels this includes maxDb, so 0 to -90 dB in steps of 10 gives nine labels.
    for (auto db = maxDb; db > minDb; db -= (float) dbStep)
        labels.push_back ({ dbLabelText (db), wholeBox (dbLabelX, yForDb (db) + dbLabelYOffset, labelWidth, labelHeight), Justification::centredRight });

    return labels;
}

std::vector<QK_FFT_Ruler::Label> QK_FFT_Ruler::frequencyLabels (Justification justification) const
{
    std::vector<Label> labels;

    for (const auto& p : frequencyPositions())
        if (p.labelled)
            labels.push_back ({ frequencyLabelText (p.hz), wholeBox (xForHz (p.hz) - 0.5f * labelWidth, hzLabelY, labelWidth, labelHeight), justification });

    return labels;
}

void QK_FFT_Ruler::drawLabels (Graphics& g, const std::vector<Label>& labels) const
{
    for (const auto& label : labels)
        g.drawText (label.text, label.box, label.justification, true);
}

void QK_FFT_Ruler::fillLines (Graphics& g, LineSet set, const std::vector<Line<float>>& lines, float thickness)
{
    // Lines of one direction never share a pixel, so one fill of all of them leaves exactly what a fill per
    // line would, while the renderer builds its scanline table once instead of once per line: for the
    // full-height frequency lines that table is most of the cost of the grid. The grid stays put from
    // one frame to the next, so the table is kept too.
    Path p;

    for (const auto& line : lines)
        p.addLineSegment (line, thickness);

    lineFills[(size_t) set].fill (g, p);
}

void QK_FFT_Ruler::drawFrequencyLines (Graphics& g)
{
    std::vector<Line<float>> lines;

    for (const auto& p : frequencyPositions())
    {
        const auto x = xForHz (p.hz);
        lines.emplace_back (x, 0.0f, x, rulerHeight);
    }

    fillLines (g, LineSet::frequencies, lines, lineThickness);
}

void QK_FFT_Ruler::drawRullerOnlyLines (Graphics& g)
{
    // One colour serves both fills.
    g.setColour (colour);

    std::vector<Line<float>> lines;

    for (auto db : dbLineLevels())
        lines.emplace_back (0.0f, yForDb (db), rulerWidth, yForDb (db));

    fillLines (g, LineSet::levels, lines, lineThickness);
    drawFrequencyLines (g);
}

void QK_FFT_Ruler::drawRullerOnlyText (Graphics& g)
{
    g.setColour (colour);
    g.setFont (g.getCurrentFont().withHeight (fontHeight));
    drawLabels (g, dbLabels());
    drawLabels (g, frequencyLabels (Justification::centredBottom));
}

void QK_FFT_Ruler::drawTextAndLines (Graphics& g)
{
    g.setColour (colour);
    g.setFont (g.getCurrentFont().withHeight (fontHeight));

    // maxDb has no grid line, so its label is drawn here alone, at yForDb (maxDb), which is 0,
    // plus the offset.
    g.drawFittedText (dbLabelText (maxDb), wholeBox (dbLabelX, dbLabelYOffset, labelWidth, labelHeight), Justification::centredRight, 1, 0.0f);

    for (auto db : dbLineLevels())
    {
        // This pass calls drawLine for each line rather than using the cached fills.
        g.drawLine (0.0f, yForDb (db), rulerWidth, yForDb (db), lineThickness);
        g.drawText (dbLabelText (db), wholeBox (dbLabelX, yForDb (db) + dbLabelYOffset, labelWidth, labelHeight), Justification::centredRight, true);
    }

    for (const auto& p : frequencyPositions())
    {
        const auto x = xForHz (p.hz);
        g.drawLine (x, 0.0f, x, rulerHeight, lineThickness);

        if (p.labelled)
            g.drawText (frequencyLabelText (p.hz), wholeBox (x - 0.5f * labelWidth, hzLabelY, labelWidth, labelHeight), Justification::centredTop, true);
    }
}

} // namespace juce
