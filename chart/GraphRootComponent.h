#pragma once

#include "ChannelGraphNode.h"

#include <functional>

/** Holds one channel curve node per channel and shows the one SELECTED CHANNEL names (a mono instance always
    the first); only the shown channel's nodes are subscribed to parameters. Message thread only. */
class ChannelSwitchGraphNode : public GraphSwitchNode,
                               public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    explicit ChannelSwitchGraphNode (ZVEqParamsManager& params);
    ~ChannelSwitchGraphNode() override;

    void addNode (std::unique_ptr<GraphNode> node) override;
    void recalculatePath() override {}

    /** Joins (with the current value reported at once) or leaves the list of SELECTED CHANNEL. */
    void updateListenersImplementation (bool add) override;
    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    std::vector<ChannelGraphNode*> channelNodes;
    ZVEqParamsManager* params;
    int lastSelection = -1;
};

//==============================================================================
/** The curve chart's one component: it owns the node tree, gives it its size, paints it and runs its fades.
    After every change that aims a node at new opacities it follows the display refresh for 250 ms, stepping
    every node with the real elapsed time, and then lets go of the refresh, so nothing runs while the chart
    is still. The handles' value boxes are its children. It takes no mouse clicks: the chart panel routes
    the mouse. Message thread only, the refresh callback included. */
class GraphRootComponent : public GraphNode,
                           public juce::Component,
                           public juce::QkParamsManager::AutomatableParamListener,
                           public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    explicit GraphRootComponent (ZVEqParamsManager& params);

    /** Leaves its listener lists and lets go of the refresh, then deletes the tree while the component (the
        value boxes' parent) still exists. */
    ~GraphRootComponent() override;

    void addNode (std::unique_ptr<GraphNode> node) override;
    void childGraphChanged (GraphNode* child) override;
    void fadeTargetsChanged() override;
    void recalculatePath() override {}
    void paintGraph (juce::Graphics& g) override;

    void visibilityChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;
    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    /** Joins the lists of ENGAGE of both channels, MOUSE OVER EDITOR, MOUSE OVER FILTER, MOUSE DRAG FILTER
        and SCALE FACTOR (the last reporting its value at once), or leaves them. */
    void subscribe (bool add);

    /** Restarts the 250 ms of the fade; with start, also takes the time and follows the display refresh. */
    void startAnimation (bool start);

    /** One display refresh at the given time (ms, the clock's): steps the fades by the time since the last
        one and ends them once 250 ms have passed since the last (re)start. */
    void frameStep (double nowMs);

    bool isFading() const noexcept { return fading; }
    bool isFollowingRefresh() noexcept { return !refreshAttachment.isEmpty(); }

    ChannelSwitchGraphNode* channelSwitch = nullptr;

    /** The time source of the fades, in ms; tests give their own. */
    std::function<double()> clock = []
    { return juce::Time::getMillisecondCounterHiRes(); };

    double lastTime = 0.0;
    double elapsed = 0.0;

private:
    /** Lets go of the refresh once no fade wants it: never from inside the refresh callback itself. */
    void detachWhenIdle();

    ZVEqParamsManager* params;
    juce::VBlankAttachment refreshAttachment;
    bool fading = false;
    bool subscribed = false;
};
