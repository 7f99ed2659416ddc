#pragma once

#include "controls/HandleValueTextBox.h"
#include "controls/ZVEq_ParamBinding.h"
#include "model/ParamsManager.h"

#include <memory>
#include <vector>

/** The translucent panel beside a chart band handle: two or three stacked lines showing the band's values,
    each of which takes a typed value on double-click.

    The box never decides where it stands or when it is seen: its handle sizes, places, shows and hides it
    and opens a line for typing. The box takes no mouse events and hides itself whenever it is put into a
    parent, so only its handle ever makes it visible.

    Each band kind describes its lines (id, text format) and its background's image cache key; the base
    does the rest: formats the values as they change, reads typed text back, lays the lines out and renders
    the background once per key and process. Message thread only. */
class ChartTextBox : public juce::Component,
                     public juce::QkParamsManager::AutomatableParamListener,
                     public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    ChartTextBox (ZVEqParamsManager& manager, int channel);

    /** Leaves the list of SCALE FACTOR; each line's binding leaves its id's list. */
    ~ChartTextBox() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;
    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    int getNumLines() const noexcept { return labels.size(); }
    HandleValueTextBox* getLine (int index) const noexcept { return labels[index]; }
    float getScaleFactor() const noexcept { return scaleFactor; }
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }
    juce::int64 getCacheKey() const noexcept { return cacheKey; }

    /** SCALE FACTOR as the editor takes it: a value that is not a finite number gives 1, anything else is
        held to 0.5 .. 2, so a damaged setting can neither divide by zero nor blow the fonts up. */
    static float scaleFromSetting (const juce::var& value);

    ZVEqParamsManager& paramsManager;
    const int channel;
    int freqParamId = -1;
    int amountParamId = -1;
    int shapeParamId = -1;

protected:
    enum class LineFormat
    {
        hertz,            // 120.0 Hz
        lowPassKilohertz, // 12.5 kHz; restored as 12.5 kHz / 20 kHz; numbers below 30 are kHz
        kilohertz,        // 8.0 kHz; numbers below 30 are kHz
        slope,            // OFF / 12 dB/oct; a typed "off" switches the filter off
        amount,           // 5.0
        curve             // 3.0 BW
    };

    struct LineDescription
    {
        int channel1Id;
        LineFormat format;
    };

    /** For each kind's constructor: creates the lines top to bottom for the box's channel, then registers
        for SCALE FACTOR and the lines' ids, each reporting its value at once. */
    void createLines (std::initializer_list<LineDescription> lineDescriptions, juce::int64 backgroundCacheKey);

private:
    struct Line
    {
        int id;
        LineFormat format;
        std::unique_ptr<ZVEq_ParamBinding> binding;
    };

    enum class TextUse
    {
        shown,   // a value reported by the model
        typed,   // a value the user just typed, after snapping
        restored // the current value written back over unreadable text
    };

    static juce::String textFor (LineFormat format, float value, TextUse use);
    static juce::String unitFor (LineFormat format);
    static bool takesKilohertz (LineFormat format) noexcept;

    void applyTypedText (int lineIndex);
    void renderBackground();

    juce::Image backgroundImage;
    float scaleFactor = 1.0f;
    juce::int64 cacheKey = 0;
    std::vector<Line> lines;
    juce::OwnedArray<HandleValueTextBox> labels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartTextBox)
};

//==============================================================================
/** Digital high-pass: cutoff in Hz, slope. */
class HpfChartTextBox : public ChartTextBox
{
public:
    HpfChartTextBox (ZVEqParamsManager& manager, int channel);
};

/** Digital low-pass: cutoff in kHz, slope. Shares its background with the high-pass box. */
class LpfChartTextBox : public ChartTextBox
{
public:
    LpfChartTextBox (ZVEqParamsManager& manager, int channel);
};

/** Lo boost: LO Hz, LO BOOST. */
class PassiveLobChartTextBox : public ChartTextBox
{
public:
    PassiveLobChartTextBox (ZVEqParamsManager& manager, int channel);
};

/** Lo cut: LO Hz, LO CUT. */
class PassiveLocChartTextBox : public ChartTextBox
{
public:
    PassiveLocChartTextBox (ZVEqParamsManager& manager, int channel);
};

/** Hi boost: HI BOOST KHz, HI BOOST, HI BOOST CURVE. */
class PassiveHibChartTextBox : public ChartTextBox
{
public:
    PassiveHibChartTextBox (ZVEqParamsManager& manager, int channel);
};

/** Hi cut: HI CUT KHz, HI CUT. */
class PassiveHicChartTextBox : public ChartTextBox
{
public:
    PassiveHicChartTextBox (ZVEqParamsManager& manager, int channel);
};
