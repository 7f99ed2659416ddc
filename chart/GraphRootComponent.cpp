#include "GraphRootComponent.h"

#include "ChartHandle.h"

using namespace ParamData;

ChannelSwitchGraphNode::ChannelSwitchGraphNode (ZVEqParamsManager& p)
    : params (&p)
{
}

ChannelSwitchGraphNode::~ChannelSwitchGraphNode()
{
    params->removeNonAutomatableParamListener (this, SELECTED_CHANNEL);
    params->removeNonAutomatableParamListener (this, PROCESSOR_BUS_COUNT);
    channelNodes.clear();
}

void ChannelSwitchGraphNode::addNode (std::unique_ptr<GraphNode> node)
{
    auto* channelNode = dynamic_cast<ChannelGraphNode*> (node.get());
    GraphSwitchNode::addNode (std::move (node));

    if (channelNode != nullptr)
        channelNodes.push_back (channelNode);
}

void ChannelSwitchGraphNode::updateListenersImplementation (bool add)
{
    if (add)
    {
        params->addNonAutomatableParamListener (this, SELECTED_CHANNEL, juce::QkParamsManager::sendInitialValue);
        params->addNonAutomatableParamListener (this, PROCESSOR_BUS_COUNT, juce::QkParamsManager::noInitialValue);
    }
    else
    {
        params->removeNonAutomatableParamListener (this, SELECTED_CHANNEL);
        params->removeNonAutomatableParamListener (this, PROCESSOR_BUS_COUNT);
    }
}

void ChannelSwitchGraphNode::nonAutomatableParamValueChanged (int id, juce::var value)
{
    // The channel on view depends on the bus count too (a one-channel instance shows its only channel,
    // whatever is selected): a new count shows the selection again under the new rule.
    if (id == PROCESSOR_BUS_COUNT)
        value = params->getNonAutomatableParamValue (SELECTED_CHANNEL);
    else if (id != SELECTED_CHANNEL)
        return;

    const auto selected = params->shownChannel (value);

    if (selected == lastSelection)
        return;

    // A press on the channel that goes out of view must not leave its band drawn as dragged.
    params->setNonAutomatableParamValue (nullptr, MOUSE_DRAG_FILTER, (int) NO_HANDLE);
    lastSelection = selected;

    if (selectedIndex != selected)
    {
        // The channel going out of view stops listening below: a drag of one of its handles ends now, while
        // its part node still applies the release's values (the host and the model keep one value), and its
        // value boxes go, whoever switched (the host or a menu leaves no mouse event to hide them).
        if (juce::isPositiveAndBelow (selectedIndex, (int) channelNodes.size()))
            for (auto& [bandId, part] : channelNodes[(size_t) selectedIndex]->parts)
                if (part->handle != nullptr)
                    part->handle->leaveView();

        selectedIndex = selected;

        if (juce::isPositiveAndBelow (selected, (int) children.size()))
        {
            // Called inside the walk of SELECTED CHANNEL, which the channel nodes join and leave here.
            for (size_t i = 0; i < children.size(); ++i)
                children[i]->updateListeners ((int) i == selected);

            children[(size_t) selected]->recallAllParams();

            if (parentNode != nullptr)
                parentNode->childGraphChanged (this);
        }
    }

    if (parentNode != nullptr)
        parentNode->childGraphChanged (this);
}

//==============================================================================
GraphRootComponent::GraphRootComponent (ZVEqParamsManager& p)
    : params (&p)
{
    setInterceptsMouseClicks (false, false);
}

GraphRootComponent::~GraphRootComponent()
{
    subscribe (false);
    refreshAttachment = {};
    fading = false;

    channelSwitch = nullptr;

    while (!children.empty())
        children.pop_back();
}

void GraphRootComponent::addNode (std::unique_ptr<GraphNode> node)
{
    auto* sw = dynamic_cast<ChannelSwitchGraphNode*> (node.get());
    GraphNode::addNode (std::move (node));

    if (sw != nullptr)
        channelSwitch = sw;
}

void GraphRootComponent::childGraphChanged (GraphNode*)
{
    repaint();
}

void GraphRootComponent::fadeTargetsChanged()
{
    startAnimation (!fading);
}

void GraphRootComponent::paintGraph (juce::Graphics& g)
{
    for (auto& child : children)
        child->paintGraph (g);
}

void GraphRootComponent::paint (juce::Graphics& g)
{
    paintGraph (g);
}

void GraphRootComponent::resized()
{
    setGraphSize (getWidth(), getHeight(), true);
    repaint();
}

void GraphRootComponent::visibilityChanged()
{
    if (channelSwitch != nullptr)
        channelSwitch->updateListenersImplementation (isVisible());
}

void GraphRootComponent::subscribe (bool add)
{
    constexpr int triggers[] = { MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER };

    if (add)
    {
        for (auto id : triggers)
            params->addNonAutomatableParamListener (this, id, juce::QkParamsManager::noInitialValue);

        params->addNonAutomatableParamListener (this, SCALE_FACTOR, juce::QkParamsManager::sendInitialValue);
        params->addParamListener (this, ENGAGE_CH1, juce::QkParamsManager::noInitialValue);
        params->addParamListener (this, ENGAGE_CH2, juce::QkParamsManager::noInitialValue);
        return;
    }

    for (auto id : triggers)
        params->removeNonAutomatableParamListener (this, id);

    params->removeNonAutomatableParamListener (this, SCALE_FACTOR);
    params->removeParamListener (this, ENGAGE_CH1);
    params->removeParamListener (this, ENGAGE_CH2);
}

void GraphRootComponent::paramValueChanged (int id, float)
{
    if (id == ENGAGE_CH1 || id == ENGAGE_CH2)
        startAnimation (!fading);
}

void GraphRootComponent::nonAutomatableParamValueChanged (int id, juce::var value)
{
    switch (id)
    {
        case SCALE_FACTOR:
            scale = scaleFromSetting (value);

            if (getWidth() >= 1 && getHeight() >= 1)
                resized();

            break;

        case MOUSE_OVER_EDITOR:
        case MOUSE_OVER_FILTER:
        case MOUSE_DRAG_FILTER:
            startAnimation (!fading);
            break;

        default:
            break;
    }
}

//==============================================================================
void GraphRootComponent::startAnimation (bool start)
{
    elapsed = 0.0;

    if (!start)
        return;

    lastTime = clock();
    fading = true;

    // A fade that ended moments ago may still hold the refresh until its release arrives: keep it.
    if (refreshAttachment.isEmpty())
        refreshAttachment = juce::VBlankAttachment (this, [this]
                                                    { frameStep (clock()); });
}

void GraphRootComponent::frameStep (double nowMs)
{
    if (!fading)
        return;

    const auto delta = nowMs - lastTime;
    lastTime = nowMs;

    performAnimation (delta);
    repaint();

    elapsed += delta;

    if (elapsed < 250.0)
        return;

    onAnimationEnd();
    repaint();
    fading = false;
    detachWhenIdle();
}

void GraphRootComponent::detachWhenIdle()
{
    // This may run inside the attachment's own callback, which must not destroy the attachment it runs in.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<GraphRootComponent> (this)]
                                     {
                                         if (safe != nullptr && !safe->fading)
                                             safe->refreshAttachment = {}; });
}
