#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

/** The product's look-and-feel: popup menus, value labels, push buttons and rotary knobs.

    Nothing it draws comes from a bitmap: knob, scale, shadow and button images are rendered for the size in
    use when a knob or a button group is laid out, kept here and in the process-wide juce::ImageCache under
    small fixed keys, so a second editor reuses them; painting only composes the prepared images.

    One instance belongs to the editor; knobs, button groups, labels and menus that use it must drop it
    before it is destroyed. Message thread only. */
class ZVEq_LAF : public juce::LookAndFeel_V4
{
public:
    ZVEq_LAF();
    ~ZVEq_LAF() override;

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    /** Composes a knob from the knob images. The slider must be a ZVEq_Slider registered with addSliderId. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle, float endAngle, juce::Slider&) override;

    //==============================================================================
    /** Recomputes the knob geometry for knobs of this width and prepares the knob images; a repeated width
        does nothing. Called from a knob's resized(). */
    virtual void sliderSizeUpdated (const int& size);

    /** Prepares the push-button images for buttons of this size; a repeated size does nothing. Called from
        a button group's resized(). */
    virtual void buttonSizeUpdated (const int& size);

    virtual void prepareKnobRuller();
    virtual void prepareKnobConicalGrad();
    virtual void prepareKnobShadow();
    virtual void prepareKnobImage();

    /** Registers a knob and returns its index (0, 1, 2 ... in registration order, never reused). */
    int addSliderId();

    //==============================================================================
    // Knob geometry, written by sliderSizeUpdated.
    float knobScale = 1.0f;
    float knobCentre = 0.0f;
    float knobDiameter = 0.0f;
    float knobRadius = 0.0f;
    float knobMargin = 0.0f;
    float edgeWidth = 0.0f;
    int lastKnobSize = 0;
    /** Diameter of the dial's scale marks; the LED's diode is twice as wide. */
    float markDiameter = 0.0f;

    juce::Image rulerImage, shadowImage, sheenImage, faceImage, edgeImage, ledImage;

    // Per-knob registry, indexed by the knob index. The drag-start cells are written by the knobs with an
    // atomic exchange; the look-and-feel never reads them.
    std::vector<std::unique_ptr<std::atomic<float>>> knobTurnAtDragStart;
    std::vector<float> knobTurn;
    std::vector<float> knobAngle;
    int knobCount = 0;

    juce::Font knobFont;
    juce::Colour labelFillColour;
    juce::Colour labelOutlineColour;
    juce::Colour labelTextColour;

    // Push-button images and geometry.
    juce::Image capImage, pressedGlowImage, capShadowImage, pressedShadeImage;
    float capOffset = 0.0f;
    float lastButtonSize = 2.0f;
    float capShadowOffset = 0.0f;

    // Image-cache keys of the knob images that the filter-knob look uses other values for.
    juce::int64 shadowImageKey = 4;
    juce::int64 edgeImageKey = 5;
    juce::int64 faceImageKey = 6;
    juce::int64 sheenImageKey = 7;

    static constexpr juce::int64 rulerImageKey = 3;
    static constexpr juce::int64 ledImageKey = 8;
    static constexpr juce::int64 capImageKey = 13;
    static constexpr juce::int64 capShadowImageKey = 14;
    static constexpr juce::int64 pressedShadeImageKey = 15;
    static constexpr juce::int64 pressedGlowImageKey = 16;

    /** The scale mark (0 .. 16) that the LED lights for a knob of this parameter id. */
    static int getLedStep (int paramId, float sliderPos, float value) noexcept;

    /** The face angle of a knob index; the start angle for an index outside the registry. */
    float getKnobAngle (int knobIndex) const noexcept;

protected:
    /** The image under a cache key when it has the given size; a null image otherwise. */
    static juce::Image getCachedImage (juce::int64 key, int width, int height);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEq_LAF)
};
