/*
 * Implements the editor's resize grip and a constrainer that applies bounds directly. The grip
 * listens to MOUSE_OVER_EDITOR to decide whether to paint its triangle. A press closes the
 * analyser settings window, then either resets SCALE_FACTOR or records the editor's bounds. A
 * following drag either writes a clamped scale worked out from the design size, or resizes the
 * component directly when there is no design size.
 */
#include "controls/ZVEq_ResizingCorner.h"

#include "controls/GuiTheme.h"
#include "model/ParamData.h"

void QK_ComponentBoundsConstrainer::applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds)
{
    if (auto* positioner = component.getPositioner())
        positioner->applyNewBounds (bounds);
    else
        component.setBounds (bounds);
}

//==============================================================================
QK_MyResizableCornerComponent::QK_MyResizableCornerComponent (juce::Component* componentToResize,
                                                              juce::QkParamsManager* manager)
    : component (componentToResize), paramsManager (manager)
{
    // Triangle for a 20 by 20 grip; resized() rebuilds it for the real size.
    cornerPath.addTriangle (0.0f, 20.0f, 20.0f, 20.0f, 20.0f, 0.0f);
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);

    // No initial value is asked for, so the triangle stays hidden until the model first reports
    // the pointer over the editor.
    if (paramsManager != nullptr)
        paramsManager->addNonAutomatableParamListener (this, ParamData::MOUSE_OVER_EDITOR, juce::QkParamsManager::noInitialValue);
}

QK_MyResizableCornerComponent::~QK_MyResizableCornerComponent()
{
    if (paramsManager != nullptr)
        paramsManager->removeNonAutomatableParamListener (this, ParamData::MOUSE_OVER_EDITOR);
}

void QK_MyResizableCornerComponent::setFixedAspectRatio (double ratio)
{
    // A ratio at or below zero becomes 0, which the JUCE constrainer treats as no fixed ratio.
    constrainer.setFixedAspectRatio (ratio > 0.0 ? ratio : 0.0);
}

void QK_MyResizableCornerComponent::setSizeAndLimits (const int& newDefaultWidth, const int& newDefaultHeight, const int& minWidth, const int& minHeight, const int& maxWidth, const int& maxHeight)
{
    defaultWidth = newDefaultWidth;
    defaultHeight = newDefaultHeight;
    constrainer.setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    // A design size of 0 has no scale: the limits stay at 1 and a drag resizes directly.
    minScale = 1.0f;
    maxScale = 1.0f;

    if (defaultWidth > 0 && defaultHeight > 0)
    {
        // The scale limits are the tightest that keep both sides within the size limits. A design
        // of 800 by 600 with minimum 400 by 400 gives max(0.5, 0.667) = 0.667, and maximum 1600 by
        // 1200 gives min(2, 2) = 2.
        minScale = juce::jmax ((float) minWidth / (float) defaultWidth, (float) minHeight / (float) defaultHeight);
        maxScale = juce::jmin ((float) maxWidth / (float) defaultWidth, (float) maxHeight / (float) defaultHeight);
    }
}

void QK_MyResizableCornerComponent::mouseDown (const juce::MouseEvent& e)
{
    if (component == nullptr || paramsManager == nullptr)
        return;

    if ((bool) paramsManager->getNonAutomatableParamValue (ParamData::ANALYSER_SETTINGS_WINDOW_OPEN))
        paramsManager->setNonAutomatableParamValue (this, ParamData::ANALYSER_SETTINGS_WINDOW_OPEN, false);

    // A reset press clears dragStartValid, so the drag that follows it writes nothing.
    if (e.mods.isCommandDown())
    {
        dragStartValid = false;
        paramsManager->setNonAutomatableParamValue (this, ParamData::SCALE_FACTOR, 1.0);
        return;
    }

    dragStartBounds = component->getBounds();
    dragStartValid = true;
}

void QK_MyResizableCornerComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (component == nullptr || paramsManager == nullptr || !dragStartValid)
        return;

    // Only horizontal travel counts in scale mode: a start width of 800 dragged 200 px right gives
    // 1000, which is 1.25 for design width 800.
    const auto newWidth = juce::roundToInt (e.position.x - e.mouseDownPosition.x) + dragStartBounds.getWidth();

    // Scale mode needs a whole design size; without one the drag resizes directly.
    if (defaultWidth >= 1 && defaultHeight >= 1)
    {
        auto scale = (float) newWidth / (float) defaultWidth;
        scale = scale < minScale ? minScale : juce::jmin (scale, maxScale);
        paramsManager->setNonAutomatableParamValue (this, ParamData::SCALE_FACTOR, (double) scale);
        return;
    }

    const auto newHeight = juce::roundToInt (e.position.y - e.mouseDownPosition.y) + dragStartBounds.getHeight();
    // Only the bottom and right edges stretch, so the top-left corner stays put; negative sizes
    // are clamped to 0 first.
    constrainer.setBoundsForComponent (component.get(),
                                       { dragStartBounds.getX(), dragStartBounds.getY(), juce::jmax (0, newWidth), juce::jmax (0, newHeight) },
                                       false,
                                       false,
                                       true,
                                       true);
}

bool QK_MyResizableCornerComponent::hitTest (int x, int y)
{
    const auto w = getWidth(), h = getHeight();

    // A zero width would divide by zero below. For a 20 by 20 grip at x = 10, points from y = 20 -
    // 10 - 5 = 5 downward hit.
    if (w <= 0)
        return false;

    // A band a quarter of the height wider than the drawn triangle, along its hypotenuse.
    return y >= h - (x * h) / w - h / 4;
}

void QK_MyResizableCornerComponent::paint (juce::Graphics& g)
{
    // Hit testing does not depend on this flag.
    if (!mouseOverEditor.load())
        return;

    g.setColour (GuiTheme::labelColour);
    g.fillPath (cornerPath);
}

void QK_MyResizableCornerComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    cornerPath.clear();
    cornerPath.addTriangle (0.0f, h, w, h, w, 0.0f);
}

void QK_MyResizableCornerComponent::nonAutomatableParamValueChanged (int id, juce::var value)
{
    if (id != ParamData::MOUSE_OVER_EDITOR)
        return;

    // The repaint shows or hides the triangle at once.
    mouseOverEditor.store ((bool) value);
    repaint();
}
