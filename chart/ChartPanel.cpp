#include "ChartPanel.h"

#include "ChartHandle.h"
#include "DigitalPartGraphNodes.h"
#include "PassivePartGraphNodes.h"
#include "controls/GuiTheme.h"

#include <cmath>
#include <limits>

using namespace ParamData;

ChartPanel::ChartPanel (ZVEqParamsManager& manager)
    : paramsManager (manager), graphRoot (manager)
{
    graphRoot.setInterceptsMouseClicks (false, false);
}

ChartPanel::~ChartPanel()
{
    // A drag still under way ends with its handle, which closes its gestures and audition.
    pressedHandle = nullptr;
}

void ChartPanel::resized()
{
    graphRoot.setBounds (0, 0, getWidth(), getHeight());
}

//==============================================================================
int ChartPanel::hoverParamMask (int handleId, bool linked) noexcept
{
    // Channel 1's frequency, amount and shape parameter of each band; channel 2's are the next ids.
    int ids[3] = { -1, -1, -1 };

    switch (handleId)
    {
        case HPF_LEFT:
        case HPF_RIGHT:
            ids[0] = DSP_HPF_FREQUENCY_CH1;
            ids[1] = DSP_HPF_SLOPE_CH1;
            break;
        case LPF_LEFT:
        case LPF_RIGHT:
            ids[0] = DSP_LPF_FREQUENCY_CH1;
            ids[1] = DSP_LPF_SLOPE_CH1;
            break;
        case LO_BOOST_LEFT:
        case LO_BOOST_RIGHT:
            ids[0] = LO_BOOST_CH1;
            ids[1] = LO_HZ_CH1;
            break;
        case LO_CUT_LEFT:
        case LO_CUT_RIGHT:
            ids[0] = LO_CUT_CH1;
            ids[1] = LO_HZ_CH1;
            break;
        case HI_BOOST_LEFT:
        case HI_BOOST_RIGHT:
            ids[0] = HI_BOOST_CURVE_CH1;
            ids[1] = HI_BOOST_CH1;
            ids[2] = HI_BOOST_KHZ_CH1;
            break;
        case HI_CUT_LEFT:
        case HI_CUT_RIGHT:
            ids[0] = HI_CUT_CH1;
            ids[1] = HI_CUT_KHZ_CH1;
            break;
        default:
            return (int) 0x80000000u;
    }

    const auto rightChannel = handleId >= HPF_RIGHT;
    juce::uint32 mask = 0;

    for (auto id : ids)
    {
        if (id < 0)
            continue;

        if (linked || !rightChannel)
            mask |= 1u << id;

        if (linked || rightChannel)
            mask |= 1u << (id + 1);
    }

    return (int) mask;
}

ChannelGraphNode* ChartPanel::shownChannel() const
{
    auto* sw = graphRoot.channelSwitch;

    if (sw == nullptr || !juce::isPositiveAndBelow (sw->selectedIndex, (int) sw->channelNodes.size()))
        return nullptr;

    return sw->channelNodes[(size_t) sw->selectedIndex];
}

ChartHandle* ChartPanel::shownHandle (int bandId) const
{
    if (auto* channel = shownChannel())
        if (auto it = channel->parts.find (bandId); it != channel->parts.end())
            return it->second->handle.get();

    return nullptr;
}

HandleValueTextBox* ChartPanel::lineBeingEdited() const
{
    if (auto* channel = shownChannel())
        for (auto& [id, part] : channel->parts)
            if (part->handle != nullptr && part->handle->valueBox != nullptr)
                for (int i = 0; i < part->handle->valueBox->getNumLines(); ++i)
                    if (auto* line = part->handle->valueBox->getLine (i); line != nullptr && line->isBeingEdited())
                        return line;

    return nullptr;
}

bool ChartPanel::isEditingAValue() const
{
    return lineBeingEdited() != nullptr;
}

bool ChartPanel::isOpeningAValueEditor() const
{
    auto* line = lineBeingEdited();
    return line != nullptr && !line->isCurrentlyModal (false);
}

void ChartPanel::publish (int id, juce::var value)
{
    paramsManager.setNonAutomatableParamValue (nullptr, id, std::move (value));
}

void ChartPanel::finishValueEdit()
{
    while (auto* line = lineBeingEdited())
        line->hideEditor (false);
}

void ChartPanel::valueEditorHidden()
{
    // Off the screen there is no pointer to ask: the panel's own exit events are all there is.
    if (!isShowing())
        return;

    // Where the mouse sources last found the pointer, which they track while the line holds the mouse.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (auto* under = source.getComponentUnderMouse(); under == this || isParentOf (under))
            return;

    if (hoveredHandleId != NO_HANDLE || (bool) paramsManager.getNonAutomatableParamValue (MOUSE_OVER_CHART))
        reportExit();
}

//==============================================================================
void ChartPanel::mouseMove (const juce::MouseEvent& e)
{
    if (isEditingAValue())
        return;

    updateHover (e.position);
}

void ChartPanel::updateHover (juce::Point<float> m)
{
    auto best = std::numeric_limits<float>::max();
    int id = NO_HANDLE;

    if (auto* channel = shownChannel())
    {
        // The map runs in ascending band order: an equal distance keeps the lower id.
        for (auto& [bandId, part] : channel->parts)
        {
            const auto* handle = part->handle.get();

            if (handle == nullptr)
                continue;

            const auto c = handle->bounds.getCentre();
            const auto d = std::hypot (c.x - (m.x + handle->hitOffset.x), c.y - (m.y + handle->hitOffset.y));

            if (d < best && d < hoverDistance)
            {
                best = d;
                id = bandId;
            }
        }
    }

    if (id == hoveredHandleId)
        return;

    hoveredHandleId = id;
    const auto linked = juce::roundToInt (paramsManager.getParamValue (CHANNEL_LINKED)) != 0;
    publish (MOUSE_OVER_FILTER, id);
    publish (MOUSE_OVER_PARAM, hoverParamMask (id, linked));
}

void ChartPanel::mouseEnter (const juce::MouseEvent& e)
{
    if (isEditingAValue())
        return;

    publish (MOUSE_OVER_CHART, true);
    mouseMove (e);
}

void ChartPanel::mouseExit (const juce::MouseEvent&)
{
    // As a line's editor comes up, and before the line takes the mouse, JUCE tells the panel under the
    // pointer that the mouse left: the pointer has not moved, and the box being typed into stays.
    if (isOpeningAValueEditor())
        return;

    finishValueEdit();
    reportExit();
}

void ChartPanel::reportExit()
{
    publish (MOUSE_OVER_CHART, false);
    hoveredHandleId = NO_HANDLE;
    publish (MOUSE_OVER_FILTER, (int) NO_HANDLE);
    publish (MOUSE_OVER_PARAM, (int) 0x80000000u);
}

void ChartPanel::mouseDown (const juce::MouseEvent& e)
{
    // A press outside the box ends its edit; the chart then takes the press as any other. (In a window JUCE
    // has already ended it by then: the line holds the mouse while edited and gives way to the press.)
    finishValueEdit();

    // A release that never came (the pointer captured elsewhere) leaves no drag open behind the new one.
    endPressedDrag();

    // The press grabs what is under it: no move may have come before it (the editor just opened under a
    // still pointer), or the last one may have found a channel that is no longer shown.
    updateHover (e.position);
    publish (MOUSE_DRAG_FILTER, hoveredHandleId);

    if (hoveredHandleId != NO_HANDLE)
    {
        if (auto* handle = shownHandle (hoveredHandleId))
        {
            handle->skipNextDrag = false;
            handle->dragStartBounds = handle->bounds;
            handle->dragStartMouse = e.position;
            handle->performDragStart();
            handle->isDragging = true;
            pressedHandle = handle;
        }
    }

    repaint();
}

void ChartPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (isEditingAValue())
        return;

    // The pressed handle is the target until the release; a channel switch may have ended its drag already.
    auto* handle = pressedHandle;

    if (handle == nullptr || !handle->isDragging)
        return;

    if (handle->skipNextDrag)
    {
        handle->skipNextDrag = false;
        return;
    }

    handle->performDragging (handle->dragStartBounds.getCentre() + (e.position - handle->dragStartMouse));
}

void ChartPanel::mouseUp (const juce::MouseEvent&)
{
    // Before the guard: a value box line opened while the button was held must not leave the drag open.
    endPressedDrag();

    if (isEditingAValue())
        return;

    repaint();
}

void ChartPanel::endPressedDrag()
{
    auto* handle = std::exchange (pressedHandle, nullptr);

    if (handle == nullptr || !handle->isDragging)
        return;

    handle->skipNextDrag = false;
    handle->performDragEnd();
    handle->isDragging = false;
}

void ChartPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEditingAValue())
        return;

    if (auto* handle = shownHandle (hoveredHandleId))
        handle->doubleClicked (e);
}

void ChartPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (isEditingAValue())
        return;

    if (auto* handle = shownHandle (hoveredHandleId))
    {
        handle->skipNextDrag = true;
        handle->wheelMoved (e, wheel);
        handle->dragStartBounds = handle->bounds;
        handle->dragStartMouse = e.position;
    }
}

//==============================================================================
void buildChartTree (ChartPanel& panel, ZVEqParamsManager& manager)
{
    auto& root = panel.graphRoot;
    auto channelSwitch = std::make_unique<ChannelSwitchGraphNode> (manager);

    for (int channel = 0; channel < 2; ++channel)
    {
        auto channelNode = std::make_unique<ChannelGraphNode> (manager, channel);
        const auto shift = channel == 0 ? 0 : 6;

        std::unique_ptr<XZVE_GraphPartNode> parts[] = {
            std::make_unique<LoBoostPartGraphNode> (manager, channel, GuiTheme::filterLoBColour, (FilterHandleId) (LO_BOOST_LEFT << shift)),
            std::make_unique<LoCutPartGraphNode> (manager, channel, GuiTheme::filterLoCColour, (FilterHandleId) (LO_CUT_LEFT << shift)),
            std::make_unique<HiBoostPartGraphNode> (manager, channel, GuiTheme::filterHiBColour, (FilterHandleId) (HI_BOOST_LEFT << shift)),
            std::make_unique<HiCutPartGraphNode> (manager, channel, GuiTheme::filterHicColour, (FilterHandleId) (HI_CUT_LEFT << shift)),
            std::make_unique<HpfPartGraphNode> (manager, channel, GuiTheme::filterHpfColour, (FilterHandleId) (HPF_LEFT << shift)),
            std::make_unique<LpfPartGraphNode> (manager, channel, GuiTheme::filterLpfColour, (FilterHandleId) (LPF_LEFT << shift)),
        };

        for (auto& part : parts)
        {
            part->defineHandle();

            if (part->handle != nullptr && part->handle->valueBox != nullptr)
            {
                auto& box = *part->handle->valueBox;
                root.addChildComponent (box);

                for (int i = 0; i < box.getNumLines(); ++i)
                    if (auto* line = box.getLine (i))
                        line->onEditorHide = [&panel]
                        { panel.valueEditorHidden(); };
            }

            channelNode->addNode (std::move (part));
        }

        channelSwitch->addNode (std::move (channelNode));
    }

    root.addNode (std::move (channelSwitch));
    root.setVisible (true);
    panel.addAndMakeVisible (root);
    root.subscribe (true);

    // The curves are rebuilt by a layout, not by a new range: lay out again even at an unchanged size.
    const auto layOut = [&panel, &root]
    {
        if (panel.getWidth() <= 0 || panel.getHeight() <= 0)
            return;

        if (root.getBounds() == panel.getLocalBounds())
            root.resized();
        else
            panel.resized();
    };

    for (auto& child : root.children)
        child->setChartFrequencyRange ({ 10.0f, 35000.0f }, true);

    root.chartFreqRange = { 10.0f, 35000.0f };
    layOut();

    root.setChartGainRange ({ -20.0f, 20.0f }, true);
    layOut();
}
