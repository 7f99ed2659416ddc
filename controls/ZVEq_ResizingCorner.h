#pragma once

#include <qk_core/qk_core.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** A bounds constrainer that applies its result straight to the component (or to its positioner) and does
    nothing when a resize starts or ends. */
class QK_ComponentBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void resizeStart() override {}
    void resizeEnd() override {}
    void applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds) override;
};

/** The grip in the editor's bottom-right corner.

    Once the editor has given it its design size, a drag does not resize the editor: it turns the drag into a
    GUI scale between the limits and writes it to SCALE FACTOR, and the editor resizes itself when that value
    changes. A press with the command modifier (Ctrl on Linux) resets the scale to 1.0, and every press closes
    the analyser settings window. Without a design size a drag resizes the component through the constrainer.

    The triangle is painted only while the pointer is over the editor (MOUSE OVER EDITOR); the grip works
    whether or not it is painted. Message thread only. */
class QK_MyResizableCornerComponent : public juce::Component,
                                      public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    QK_MyResizableCornerComponent (juce::Component* componentToResize, juce::QkParamsManager* paramsManager);
    ~QK_MyResizableCornerComponent() override;

    /** Fixes the width-over-height ratio of direct resizing; 0 or less means none. */
    void setFixedAspectRatio (double ratio);

    /** Sets the design size at scale 1 and the size limits, from which the scale limits follow. */
    void setSizeAndLimits (const int& defaultWidth, const int& defaultHeight, const int& minWidth, const int& minHeight, const int& maxWidth, const int& maxHeight);

    int getDefaultWidth() const noexcept { return defaultWidth; }
    int getDefaultHeight() const noexcept { return defaultHeight; }
    float getMinScale() const noexcept { return minScale; }
    float getMaxScale() const noexcept { return maxScale; }
    QK_ComponentBoundsConstrainer& getConstrainer() noexcept { return constrainer; }

    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void nonAutomatableParamValueChanged (int id, juce::var value) override;

private:
    juce::WeakReference<juce::Component> component;
    QK_ComponentBoundsConstrainer constrainer;
    int defaultWidth = 0, defaultHeight = 0;
    float minScale = 1.0f, maxScale = 1.0f;
    juce::QkParamsManager* paramsManager = nullptr;
    juce::Rectangle<int> dragStartBounds;
    juce::Path cornerPath;
    std::atomic<bool> mouseOverEditor{ false };

    // A drag rescales only after a plain press has taken fresh start bounds, so the drag that follows a
    // reset press cannot undo the reset from stale bounds.
    bool dragStartValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QK_MyResizableCornerComponent)
};
