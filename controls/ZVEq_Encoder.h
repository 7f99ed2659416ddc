#pragma once

#include "ZVEq_EncoderLabel.h"
#include "ZVEq_Slider.h"

#include <memory>

class ZVEq_Encoder;

/** A small icon beside an encoder, drawn into an image of its own size whenever it is resized. */
class ZVEqPictogram : public juce::Component
{
public:
    explicit ZVEqPictogram (ZVEq_Encoder& owner)
        : encoder (owner) {}

    void paint (juce::Graphics&) override;
    void resized() override { preparePictogram(); }

    virtual void preparePictogram() = 0;

    juce::Image image;

protected:
    ZVEq_Encoder& encoder;
};

/** The wide boost curve beside HI BOOST CURVE: a click sets the widest curve (the range's end). */
class BoostCurveWide : public ZVEqPictogram
{
public:
    using ZVEqPictogram::ZVEqPictogram;
    void preparePictogram() override;
    void mouseDown (const juce::MouseEvent&) override;
};

/** The narrow boost curve beside HI BOOST CURVE: a click sets the narrowest curve (the range's start). */
class BoostCurveNarrow : public ZVEqPictogram
{
public:
    using ZVEqPictogram::ZVEqPictogram;
    void preparePictogram() override;
    void mouseDown (const juce::MouseEvent&) override;
};

/** A rotary control of the hardware on a channel panel: the base knob with its stacked name label left of it,
    a body that turns endlessly with the hand (the product look-and-feel's rotation slots), drags quantised to
    17 positions while QUANTIZE KNOBS is on (HI CUT: its own 17 stops), and for HI BOOST CURVE the two
    boost-curve icons that set either end. The name label hands its mouse events to the knob.
    Message thread only. */
class ZVEq_Encoder : public ZVEq_Slider
{
public:
    ZVEq_Encoder();
    ~ZVEq_Encoder() override;

    void defineSliderParam (ZVEqParamsManager& manager, const int& id) override;
    void addSliderToParent (juce::Component* parent, const bool& visible) override;
    void buildPictograms() override;

    void lookAndFeelChanged() override;
    void resized() override;

    /** The name label, value box and icons are the parent's children: they follow the knob when it moves. */
    void moved() override { resized(); }
    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    /** Rebuilds the snapping of dragged values from the slider's range: 16 equal steps (HI CUT: 17 stops)
        when quantise is on, the range's own interval otherwise. */
    void setQuantizedRange (bool quantise);

    const juce::NormalisableRange<double>& getQuantisationRange() const noexcept { return quantisationRange; }

    ZVEq_EncoderLabel nameLabel;
    std::unique_ptr<ZVEqPictogram> narrowPictogram, widePictogram;

    /** How far the name label sits left of the knob, in design units, by id. */
    static float labelOffsetFor (int id) noexcept;

protected:
    ZVEq_LAF* getRotationSlots() const override { return registered ? lookAndFeel : nullptr; }
    double snapDraggedValue (double value) override;

private:
    void addPictogramsTo (juce::Component& parent);

    juce::NormalisableRange<double> quantisationRange;
    bool registered = false;
    ZVEq_LAF* lookAndFeel = nullptr;
    bool pictogramsBuilt = false;
    bool registeredForQuantise = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEq_Encoder)
};
