#pragma once

#include "GraphRootComponent.h"
#include "controls/HandleValueTextBox.h"

/** The mouse surface of the curve chart: it covers the chart, holds the graph root and turns the mouse into
    the chart's hover state (the band of the nearest handle and the parameters it shows) and into drags,
    double-clicks and wheel steps of the hovered handle. It draws nothing itself.

    While a line of a value box is being typed into, the box stays as it is: moves, drags, double-clicks and
    wheel steps are ignored. A press in the chart ends the edit as a loss of focus does (the typed value is
    applied, or the shown value put back when it cannot be read) and then acts as any press; the pointer
    leaving the chart is reported, then or as the edit ends. Message thread only. */
class ChartPanel : public juce::Component
{
public:
    explicit ChartPanel (ZVEqParamsManager& manager);
    ~ChartPanel() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override {}
    void paint (juce::Graphics&) override {}
    void resized() override;

    /** MOUSE OVER PARAM for a hovered band: its frequency, amount and shape parameters, of both channels
        while linked; 0x80000000 for no band. */
    static int hoverParamMask (int handleId, bool linked) noexcept;

    /** The channel node the chart shows, or nullptr before the first selection. */
    ChannelGraphNode* shownChannel() const;

    /** The handle of a band of the shown channel, or nullptr. */
    ChartHandle* shownHandle (int bandId) const;

    /** A line of a value box closed its editor, however the edit ended. While the line was edited it held
        the mouse (JUCE blocks the rest of the window's mouse events for it): a pointer that left the chart
        meanwhile is reported now. */
    void valueEditorHidden();

    static constexpr float hoverDistance = 200.0f;

    ZVEqParamsManager& paramsManager;
    int hoveredHandleId = -1;
    GraphRootComponent graphRoot;

private:
    /** The value box line of the shown channel whose editor is open, or nullptr. */
    HandleValueTextBox* lineBeingEdited() const;
    bool isEditingAValue() const;

    /** A line's editor has been made and does not hold the mouse yet. */
    bool isOpeningAValueEditor() const;
    void publish (int id, juce::var value);

    /** Ends the edit of any value box line as a loss of focus does. */
    void finishValueEdit();

    /** No band hovered and the pointer off the chart, published even when unchanged. */
    void reportExit();

    /** Finds the handle nearest to m (chart coordinates) and publishes the hovered band when it changed. */
    void updateHover (juce::Point<float> m);

    /** Ends the drag of the pressed handle, if one is still under way, and forgets the handle. */
    void endPressedDrag();

    /** The handle a press began a drag on: its release ends that drag whatever the chart shows by then. */
    ChartHandle* pressedHandle = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartPanel)
};

/** Builds the chart's node tree in the panel's graph root: for each channel a curve node with its six part
    nodes, handles and value boxes; subscribes the root and the shown channel; sets the chart's ranges
    (10 to 35000 Hz, -20 to +20 dB) and lays the panel out if it has a size. Called once per panel. */
void buildChartTree (ChartPanel& panel, ZVEqParamsManager& manager);
