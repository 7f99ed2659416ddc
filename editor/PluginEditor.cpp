#include "PluginEditor.h"

#include "chart/ChartPanel.h"
#include "plugin/Main.h"

#include <cmath>

using namespace ParamData;

namespace
{
/** An int read from a stored value; a number that is not finite reads as -1 and a huge one is held to the
    int range, so an odd saved value never becomes undefined behaviour. */
int toInt (const juce::var& value)
{
    if (value.isDouble())
    {
        const auto d = (double) value;

        if (!std::isfinite (d))
            return -1;

        return (int) juce::jlimit (-2147483648.0, 2147483647.0, d);
    }

    return (int) value;
}

int roundHalfEven (double x)
{
    return ZVEqParamsManager::roundHalfEven (x);
}

constexpr int imageCacheTimeoutMs = 24 * 60 * 60 * 1000;

/** The window's picture, kept between paints by the component that holds it: the window's parent (the
    plug-in window's own component in a host) copies it, and only the areas repainted since are drawn into it
    again. Kept only where the window covers whole device pixels (its size times the device scale is whole):
    where it ends partway into a pixel, that pixel is shared with what lies beside it, and every paint draws
    the window itself, as without a picture. */
class KeptWindowPicture final : public juce::CachedComponentImage
{
public:
    explicit KeptWindowPicture (juce::Component& window)
        : owner (window)
    {
    }

    void paint (juce::Graphics& g) override
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto bounds = owner.getLocalBounds();
        const auto width = (float) bounds.getWidth() * scale, height = (float) bounds.getHeight() * scale;
        const auto isWhole = [] (float x)
        { return std::abs (x - std::round (x)) < 1.0e-3f; };

        if (bounds.isEmpty() || !isWhole (width) || !isWhole (height))
        {
            releaseResources();
            owner.paintEntireComponent (g, false);
            return;
        }

        const juce::Rectangle<int> imageBounds (juce::roundToInt (width), juce::roundToInt (height));

        if (image.isNull() || image.getBounds() != imageBounds)
        {
            image = juce::Image (juce::Image::RGB, imageBounds.getWidth(), imageBounds.getHeight(), false);
            valid.clear();
        }

        if (!valid.containsRectangle (bounds))
        {
            juce::Graphics into (image);
            auto& context = into.getInternalContext();
            context.addTransform (juce::AffineTransform::scale (scale));

            for (const auto& area : valid)
                context.excludeClipRectangle (area);

            owner.paintEntireComponent (into, true);
            valid = bounds;
        }

        g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
    }

    bool invalidateAll() override
    {
        valid.clear();
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        valid.subtract (area);
        return true;
    }

    void releaseResources() override
    {
        image = {};
        valid.clear();
    }

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> valid;
};
} // namespace

//==============================================================================
ZVEqAudioProcessorEditor::ZVEqAudioProcessorEditor (ZVEqPluginInstance& p, ZVEqParamsManager& m)
    : juce::QkPluginEditor (p), pluginInstance (p), paramsManager (m), leftPanel (p, m, laf, CHANNEL_1), rightPanel (p, m, laf, CHANNEL_2), chartView (p.fftProcessor, p.inputStreamId, p.outputStreamId, m), menuBar (*this, p, m, chartView.getAnalyserView(), laf), hintBar (m), resizeCorner (this, &m)
{
    // The curve chart lies over the analyser; its value boxes live on the graph root so they can overlap
    // every curve.
    {
        auto chartPanel = std::make_unique<ChartPanel> (paramsManager);
        buildChartTree (*chartPanel, paramsManager);
        chartView.setChartPanel (std::move (chartPanel));
    }

    // Editor value 0 holds the applied GUI scale; the hint bar sizes its font from it.
    editorParams.add (new EditorParam{ 1.0, {} });
    guiScaleParamIndex = 0;

    // The widgets render their pictures once and share them through the image cache under small keys: they
    // must stay cached for as long as the plug-in runs, not a few seconds. The first editor of the process
    // (no panel texture cached yet) says so; later ones leave the setting alone.
    if (!juce::ImageCache::getFromHashCode (MainView::textureKey).isValid())
        juce::ImageCache::setCacheTimeout (imageCacheTimeoutMs);

    const auto [resetModifiers, fineModifiers] = modifiersForWrapper (pluginInstance.wrapperType);

    addChildComponent (snapshotBar);
    snapshotBar.onOpenStateChange = [this]
    { snapshotBarOpenStateChanged(); };
    snapshotBar.snapshots.onSnapshotSelected = [this] (int index)
    { selectSnapshot (index); };
    snapshotBar.addMouseListener (this, true);

    addChildComponent (chartView);
    chartView.addMouseListener (this, true);

    menuBar.onSnapshotLabelClick = [this]
    { toggleSnapshotBar(); };
    menuBar.resetModifiers = resetModifiers;
    menuBar.fineModifiers = fineModifiers;
    addAndMakeVisible (menuBar);
    menuBar.setAlwaysOnTop (true);
    menuBar.addMouseListener (this, true);

    for (auto* panel : { &rightPanel, &leftPanel })
    {
        for (ZVEq_Slider* knob : { static_cast<ZVEq_Slider*> (&panel->loBoostKnob), static_cast<ZVEq_Slider*> (&panel->loCutKnob), static_cast<ZVEq_Slider*> (&panel->hiBoostCurveKnob), static_cast<ZVEq_Slider*> (&panel->hiBoostKnob), static_cast<ZVEq_Slider*> (&panel->hiCutKnob), static_cast<ZVEq_Slider*> (&panel->gainKnob), static_cast<ZVEq_Slider*> (&panel->dspPanel.hpfKnob), static_cast<ZVEq_Slider*> (&panel->dspPanel.lpfKnob) })
        {
            knob->resetModifiers = resetModifiers;
            knob->fineModifiers = fineModifiers;
        }

        addAndMakeVisible (*panel);
        panel->setAlwaysOnTop (true);
        panel->addMouseListener (this, true);
    }

    addAndMakeVisible (resizeCorner);
    resizeCorner.setAlwaysOnTop (true);
    resizeCorner.addMouseListener (this, true);

    addChildComponent (hintBar);
    hintBar.setAlwaysOnTop (true);

    menuBar.setBounds (0, 0, internalWidth, menuBarHeight);
    snapshotBar.setBounds (0, menuBarHeight, internalWidth, snapshotBarHeight);
    leftPanel.setBounds (0, menuBarHeight, internalWidth, panelHeight);
    rightPanel.setBounds (0, menuBarHeight, internalWidth, panelHeight);

    setOpaque (true);

    // Each registration reports the stored value at once: together they size and lay out the window.
    paramsManager.addNonAutomatableParamListener (this, PROCESSOR_BUS_COUNT, juce::QkParamsManager::sendInitialValue);
    snapshotBinding.bind (paramsManager, SNAPSHOT, juce::QkParamsManager::sendInitialValue);

    for (auto id : { SCALE_FACTOR, ANALYSER_ON_OFF, ANALYSER_HEIGHT, SNAPSHOT_VISIBLE, SELECTED_CHANNEL, HINTS_VISIBLE })
        paramsManager.addNonAutomatableParamListener (this, id, juce::QkParamsManager::sendInitialValue);

    animator.addChangeListener (this);

    // The window's size follows SCALE FACTOR only, which the resize corner writes while it is dragged.
    setResizable (false, false);
}

ZVEqAudioProcessorEditor::~ZVEqAudioProcessorEditor()
{
    closing = true;
    animator.removeChangeListener (this);
    animator.cancelAllAnimations();
    stopTimer();

    // Hover state shown elsewhere (the resize grip, the chart, the knobs' value boxes, the hint bar) must not
    // outlive the window: the parts still listening hear it leave as if the pointer had gone.
    pointerStateReset.apply();

    paramsManager.removeParamListener (this, CHANNEL_LINKED);
    snapshotBinding.unbind();

    for (auto id : { SCALE_FACTOR, ANALYSER_ON_OFF, ANALYSER_HEIGHT, SNAPSHOT_VISIBLE, SELECTED_CHANNEL, DOUBLE_WINDOW, PROCESSOR_BUS_COUNT, IS_CONNECTED, CONNECTED_DEV_CHANNEL, HINTS_VISIBLE })
        paramsManager.removeNonAutomatableParamListener (this, id);

    deleteProxies();

    snapshotBar.onOpenStateChange = nullptr;
    snapshotBar.snapshots.onSnapshotSelected = nullptr;
    menuBar.onSnapshotLabelClick = nullptr;
}

void ZVEqAudioProcessorEditor::PointerStateReset::apply() const
{
    // At rest, as a window that was never under the pointer leaves them: no band hovered or pressed, no value
    // box asked for, no hint. A value already at rest is not written again.
    const std::pair<int, juce::var> atRest[] = {
        { MOUSE_OVER_EDITOR, false },
        { MOUSE_OVER_CHART, false },
        { MOUSE_OVER_FILTER, (int) NO_HANDLE },
        { MOUSE_DRAG_FILTER, (int) NO_HANDLE },
        { MOUSE_OVER_PARAM, (int) ZVEq_Slider::noHoverBit },
        { AUTOMATABLE_PARAM_ID, -1 },
        { NON_AUTOMATABLE_PARAM_ID, -1 },
    };

    for (const auto& [id, value] : atRest)
        if (manager.getNonAutomatableParamValue (id) != value)
            manager.setNonAutomatableParamValue (nullptr, id, value);
}

//==============================================================================
double ZVEqAudioProcessorEditor::appliedScale (const juce::var& storedScale)
{
    const auto s = storedScale.isVoid() || storedScale.isUndefined() ? std::numeric_limits<double>::quiet_NaN()
                                                                     : (double) storedScale;

    if (!std::isfinite (s))
        return 1.0;

    return juce::jlimit (0.5, 2.0, s);
}

std::pair<float, int> ZVEqAudioProcessorEditor::logicalHeightAndLayout (bool doublePanel, bool snapshotsVisible, bool analyserOn, juce::ANAL_HEIGHT_ID analyserHeight, bool hintsVisible)
{
    auto height = 222.0f;
    int combination = snapshotsVisible ? 1 : 0;

    if (doublePanel)
        height += 198.0f;

    if (snapshotsVisible)
        height += 90.0f;

    if (analyserOn)
    {
        const auto heightIndex = analyserHeight == 0 ? 0 : (analyserHeight == 1 ? 1 : 2);
        height += heightIndex == 0 ? 197.0f : (heightIndex == 1 ? 295.5f : 394.0f);
        combination = (snapshotsVisible ? 5 : 2) + heightIndex;
    }

    if (hintsVisible)
        height += 40.0f;

    return { height, 1 + (doublePanel ? 1 : 0) + 2 * combination + (hintsVisible ? 16 : 0) };
}

std::pair<int, int> ZVEqAudioProcessorEditor::modifiersForWrapper (juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_VST:
        case juce::AudioProcessor::wrapperType_VST3:
            return { juce::ModifierKeys::commandModifier, juce::ModifierKeys::shiftModifier };

        case juce::AudioProcessor::wrapperType_AAX:
            return { juce::ModifierKeys::altModifier, juce::ModifierKeys::commandModifier };

        case juce::AudioProcessor::wrapperType_Undefined:
        case juce::AudioProcessor::wrapperType_AudioUnit:
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
        case juce::AudioProcessor::wrapperType_Unity:
        case juce::AudioProcessor::wrapperType_Standalone:
        case juce::AudioProcessor::wrapperType_LV2:
        default:
            return { juce::ModifierKeys::altModifier, juce::ModifierKeys::shiftModifier };
    }
}

int ZVEqAudioProcessorEditor::secondPanelY (bool doublePanel, bool snapshotsVisible)
{
    if (doublePanel)
        return snapshotsVisible ? 626 : 446;

    return snapshotsVisible ? 230 : 50;
}

bool ZVEqAudioProcessorEditor::readBool (int id) const
{
    return (bool) paramsManager.getNonAutomatableParamValue (id);
}

int ZVEqAudioProcessorEditor::readInt (int id) const
{
    return toInt (paramsManager.getNonAutomatableParamValue (id));
}

int ZVEqAudioProcessorEditor::shownChannel() const
{
    return paramsManager.shownChannel();
}

double ZVEqAudioProcessorEditor::currentScale() const
{
    return appliedScale (paramsManager.getNonAutomatableParamValue (SCALE_FACTOR));
}

//==============================================================================
void ZVEqAudioProcessorEditor::calculatePluginHeightAndResizeIt (bool doublePanel, bool snapshotsVisible, bool analyserOn, juce::ANAL_HEIGHT_ID analyserHeight, bool hintsVisible, float scale)
{
    const auto [height, layout] = logicalHeightAndLayout (doublePanel, snapshotsVisible, analyserOn, analyserHeight, hintsVisible);

    if (layout != layoutId)
    {
        layoutId = layout;
        resizeCorner.setFixedAspectRatio ((double) ((float) logicalWidth / height));
        resizeCorner.setSizeAndLimits (logicalWidth, (int) height, logicalWidth / 2, roundHalfEven ((double) height * 0.5), internalWidth, roundHalfEven ((double) height * 2.0));
    }

    if (scale >= 0.5f && scale <= 2.0f)
        resizeTo (roundHalfEven ((double) ((float) logicalWidth * scale)), roundHalfEven ((double) (height * scale)));
}

void ZVEqAudioProcessorEditor::resizeTo (int width, int height)
{
    // A host's view holds the window from the moment the host creates it, and the framework's wrapper asks the
    // host's frame to resize whenever the window's size changes. Until the view is attached, though, the
    // wrapper serves our messages on a thread of its own, and a restored setting that arrives then would have
    // the host resize its window from that thread while its own thread is building the window. So the size
    // is only kept until the view goes on the screen: attaching moves our messages onto the host's thread
    // (in a host with a run loop) and puts the window on the desktop there, and the kept size is taken then.
    const auto changesSize = getHeight() != height;

    if (isWaitingForTheHostsWindow())
    {
        keptSize = changesSize ? std::optional<juce::Point<int>> ({ width, height }) : std::nullopt;
        return;
    }

    keptSize.reset();

    if (changesSize)
        setBounds (getX(), getY(), width, height);
}

void ZVEqAudioProcessorEditor::parentHierarchyChanged()
{
    juce::QkPluginEditor::parentHierarchyChanged();

    // Taken once the window is on the screen: as the host attaches its view, on the host's thread.
    if (keptSize.has_value() && !isWaitingForTheHostsWindow())
        resizeTo (keptSize->x, keptSize->y);
}

void ZVEqAudioProcessorEditor::resizeForCurrentSettings()
{
    calculatePluginHeightAndResizeIt (readBool (DOUBLE_WINDOW), readBool (SNAPSHOT_VISIBLE), readBool (ANALYSER_ON_OFF), readInt (ANALYSER_HEIGHT), readBool (HINTS_VISIBLE), (float) currentScale());
}

void ZVEqAudioProcessorEditor::resized()
{
    const auto s = (float) currentScale();
    const auto w = getWidth();
    const auto h = getHeight();

    const auto corner = roundHalfEven ((double) (18.0f * s));
    resizeCorner.setBounds (w - corner, h - corner, corner, corner);

    const auto analyserHeight = readInt (ANALYSER_HEIGHT);
    auto chartHeight = 197.0f * s;

    if (analyserHeight == 1)
        chartHeight *= 1.5f;
    else if (analyserHeight == 2)
        chartHeight *= 2.0f;

    // The chart starts where the last visible panel ends.
    const auto lastPanelBottom = secondPanelY (readBool (DOUBLE_WINDOW), readBool (SNAPSHOT_VISIBLE)) + panelHeight;
    const auto chartTop = roundHalfEven ((double) (0.5f * s * (float) lastPanelBottom));
    chartView.setBounds (0, chartTop, w, roundHalfEven ((double) chartHeight));

    const auto hintHeight = roundHalfEven ((double) (40.0f * s));
    hintBar.setBounds (0, h - hintHeight, w, hintHeight);
}

void ZVEqAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    if (chartView.isVisible())
    {
        // The separator above the chart area: the pixel row just above it.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
        g.fillRect (0, chartView.getY() - 1, getWidth(), 1);
    }
}

//==============================================================================
void ZVEqAudioProcessorEditor::nonAutomatableParamValueChanged (int id, juce::var value)
{
    switch (id)
    {
        case PROCESSOR_BUS_COUNT:
            busCountChanged (toInt (value));
            break;

        case IS_CONNECTED:
            if (!(bool) value)
            {
                connectedChannel = -1;
                showFirstPanelOverlay (false);
            }
            else
            {
                showFirstPanelOverlay (readInt (SELECTED_CHANNEL) != connectedChannel);
            }
            break;

        case CONNECTED_DEV_CHANNEL:
            connectedChannel = toInt (value);
            break;

        case SCALE_FACTOR:
            scaleChanged (value);
            break;

        case ANALYSER_ON_OFF:
            calculatePluginHeightAndResizeIt (readBool (DOUBLE_WINDOW), readBool (SNAPSHOT_VISIBLE), (bool) value, readInt (ANALYSER_HEIGHT), readBool (HINTS_VISIBLE), (float) currentScale());
            bringSelectedPanelToFront();
            chartView.setVisible ((bool) value);

            // While the analyser is hidden the window keeps its picture: an area that the host's window
            // uncovers, or that another window stops covering, is copied back from it, and only what changed
            // since is painted again (a whole paint takes tens of milliseconds at the larger scales, a copy
            // well under one). The analyser repaints its area at every display refresh, and copying that
            // area out of a kept picture each time would cost more than it saves.
            if ((bool) value)
                setCachedComponentImage (nullptr);
            else if (getCachedComponentImage() == nullptr)
                setCachedComponentImage (new KeptWindowPicture (*this));
            break;

        case ANALYSER_HEIGHT:
            calculatePluginHeightAndResizeIt (readBool (DOUBLE_WINDOW), readBool (SNAPSHOT_VISIBLE), readBool (ANALYSER_ON_OFF), toInt (value), readBool (HINTS_VISIBLE), (float) currentScale());
            break;

        case HINTS_VISIBLE:
            calculatePluginHeightAndResizeIt (readBool (DOUBLE_WINDOW), readBool (SNAPSHOT_VISIBLE), readBool (ANALYSER_ON_OFF), readInt (ANALYSER_HEIGHT), (bool) value, (float) currentScale());
            bringSelectedPanelToFront();
            hintBar.setVisible ((bool) value);
            break;

        case SNAPSHOT_VISIBLE:
            snapshotBar.setShouldBeOpened ((bool) value, false);
            break;

        case SELECTED_CHANNEL:
            selectedChannelChanged (toInt (value));
            break;

        case DOUBLE_WINDOW:
            openDoublePanel ((bool) value, false);
            break;

        default:
            break;
    }
}

void ZVEqAudioProcessorEditor::paramValueChanged (int id, float value)
{
    if (id == SNAPSHOT)
    {
        showSnapshot (value);
    }
    else if (id == CHANNEL_LINKED)
    {
        updatePanelsGrayOut();
        updatePanelsVisibility();
    }
}

void ZVEqAudioProcessorEditor::scaleChanged (const juce::var& value)
{
    const auto s = appliedScale (value);

    // First, so that the resize below lays the hint bar out at the new scale.
    setEditorParamValue (nullptr, 0, s);
    resizeForCurrentSettings();

    const auto transform = juce::AffineTransform::scale ((float) (0.5 * s));

    for (juce::Component* c : { static_cast<juce::Component*> (&menuBar), static_cast<juce::Component*> (&snapshotBar), static_cast<juce::Component*> (&leftPanel), static_cast<juce::Component*> (&rightPanel) })
        c->setTransform (transform);
}

void ZVEqAudioProcessorEditor::busCountChanged (int busCount)
{
    if (ZVEqParamsManager::hasTwoChannels (busCount))
    {
        paramsManager.addParamListener (this, CHANNEL_LINKED, juce::QkParamsManager::sendInitialValue);
        paramsManager.addNonAutomatableParamListener (this, DOUBLE_WINDOW, juce::QkParamsManager::sendInitialValue);
        paramsManager.removeNonAutomatableParamListener (this, IS_CONNECTED);
        paramsManager.removeNonAutomatableParamListener (this, CONNECTED_DEV_CHANNEL);
        return;
    }

    // One channel: the instance's only channel is panel 0's, shown alone. SELECTED CHANNEL is left as it
    // is: here it is the unit's selection, and opening a window must not select another channel there.
    paramsManager.setNonAutomatableParamValue (nullptr, DOUBLE_WINDOW, false);
    paramsManager.removeParamListener (this, CHANNEL_LINKED);
    updatePanelsVisibility();
    paramsManager.addNonAutomatableParamListener (this, IS_CONNECTED, juce::QkParamsManager::sendInitialValue);
    paramsManager.addNonAutomatableParamListener (this, CONNECTED_DEV_CHANNEL, juce::QkParamsManager::sendInitialValue);
    paramsManager.removeNonAutomatableParamListener (this, DOUBLE_WINDOW);
}

void ZVEqAudioProcessorEditor::selectedChannelChanged (int channel)
{
    if (paramsManager.hasTwoChannels())
    {
        // While linked both channels hold the same settings: only the stacking follows the selection.
        if (paramsManager.getNumAutomatableParams() <= CHANNEL_LINKED || juce::roundToInt (paramsManager.getParamValue (CHANNEL_LINKED)) == 0)
        {
            updatePanelsVisibility();
            updatePanelsGrayOut();
        }

        bringSelectedPanelToFront();
        return;
    }

    if (!readBool (IS_CONNECTED))
        showFirstPanelOverlay (false);
    else
        showFirstPanelOverlay (channel != readInt (CONNECTED_DEV_CHANNEL));
}

void ZVEqAudioProcessorEditor::showFirstPanelOverlay (bool show)
{
    leftPanel.overlay.setVisible (show);

    if (show)
        leftPanel.overlay.toFront (false);
}

void ZVEqAudioProcessorEditor::bringSelectedPanelToFront()
{
    const auto selected = shownChannel();

    if (selected == 0)
        leftPanel.toFront (true);
    else if (selected == 1)
        rightPanel.toFront (true);

    resizeCorner.toFront (false);
}

void ZVEqAudioProcessorEditor::updatePanelsVisibility()
{
    const auto selected = shownChannel();
    const auto firstHasProxy = leftPanelProxy != nullptr;

    if (readBool (DOUBLE_WINDOW))
    {
        if (!firstHasProxy)
            leftPanel.setVisible (true);

        rightPanel.setVisible (true);
        return;
    }

    if (!firstHasProxy)
        leftPanel.setVisible (selected == 0);

    rightPanel.setVisible (selected == 1);
}

void ZVEqAudioProcessorEditor::updatePanelsGrayOut()
{
    if (!readBool (DOUBLE_WINDOW))
    {
        leftPanel.overlay.setVisible (false);
        rightPanel.overlay.setVisible (false);
        return;
    }

    const auto linked = paramsManager.getNumAutomatableParams() > CHANNEL_LINKED && paramsManager.getParamValue (CHANNEL_LINKED) != 0.0f;
    const auto selected = readInt (SELECTED_CHANNEL);

    for (auto [panel, channel] : { std::pair<MainView*, int>{ &leftPanel, 0 }, std::pair<MainView*, int>{ &rightPanel, 1 } })
    {
        const auto grey = !(selected == channel || linked);
        panel->overlay.setVisible (grey);

        if (grey)
            panel->overlay.toFront (false);
    }
}

//==============================================================================
void ZVEqAudioProcessorEditor::mouseEnter (const juce::MouseEvent&)
{
    if (!closing && !readBool (MOUSE_OVER_EDITOR))
        paramsManager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, true);
}

void ZVEqAudioProcessorEditor::mouseExit (const juce::MouseEvent& e)
{
    // Moving from one child onto another also exits the first: only a point outside the window is a leave.
    const auto p = e.getEventRelativeTo (this).position;
    const auto outside = p.x < 0.0f || p.y < 0.0f || p.x >= (float) getWidth() || p.y >= (float) getHeight();

    if (outside && readBool (MOUSE_OVER_EDITOR))
        paramsManager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, false);
}

void ZVEqAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    // A one-channel instance bound to one channel of a unit: a click selects that channel on the unit.
    if (!paramsManager.hasTwoChannels() && readBool (IS_CONNECTED))
        paramsManager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, readInt (CONNECTED_DEV_CHANNEL));
}

//==============================================================================
int ZVEqAudioProcessorEditor::getControlParameterIndex (juce::Component& component)
{
    const auto within = [&component] (juce::Component& control)
    { return &component == &control || control.isParentOf (&component); };

    auto& panel = leftPanel;
    int result = -1;

    if (within (panel.engageButton))
        result = panel.engageId;
    else if (within (panel.loHzSwitch))
        result = panel.loHzId;
    else if (within (panel.hiBoostKHzSwitch))
        result = panel.hiBoostKHzId;
    else if (within (panel.hiCutKHzSwitch))
        result = panel.hiCutKHzId;
    else if (&component == &panel.loBoostKnob)
        result = panel.loBoostId;
    else if (&component == &panel.loCutKnob)
        result = panel.loCutId;
    else if (&component == &panel.hiBoostCurveKnob)
        result = panel.hiBoostCurveId;
    else if (&component == &panel.hiBoostKnob)
        result = panel.hiBoostId;
    else if (&component == &panel.hiCutKnob)
        result = panel.hiCutId;
    else if (&component == &panel.gainKnob)
        result = panel.gainId;
    else if (within (panel.valveStage))
        result = VALVE_ENGAGE;
    else if (within (panel.dspPanel))
    {
        auto& dsp = panel.dspPanel;

        if (&component == &dsp.hpfKnob)
            result = dsp.hpfFrequencyId;
        else if (&component == &dsp.lpfKnob)
            result = dsp.lpfFrequencyId;
        else if (within (dsp.hpfSwitch))
            result = dsp.hpfSlopeId;
        else if (within (dsp.lpfSwitch))
            result = dsp.lpfSlopeId;
    }

    if (within (snapshotBar))
        result = SNAPSHOT;

    return result;
}

//==============================================================================
void ZVEqAudioProcessorEditor::selectSnapshot (int index)
{
    snapshotBinding.setValueInGesture ((float) index);
}

void ZVEqAudioProcessorEditor::showSnapshot (float value)
{
    // The snapshot the model selects for the value: a value that is no finite number lights the first
    // button rather than none or one past the grid.
    const auto index = ZVEqParamsManager::snapshotIndexForValue (value);
    jassert (juce::isPositiveAndBelow (index, juce::QkSnapshots::numSnapshots));

    snapshotBar.snapshots.snapshotButtons[(size_t) index].setToggleState (true, juce::dontSendNotification);
}

void ZVEqAudioProcessorEditor::toggleSnapshotBar()
{
    const auto open = !readBool (SNAPSHOT_VISIBLE);

    // Written with the editor as the source: the bar slides here instead of jumping in the listener.
    paramsManager.setNonAutomatableParamValue (this, SNAPSHOT_VISIBLE, open);
    snapshotBar.setShouldBeOpened (open, true);
}

void ZVEqAudioProcessorEditor::snapshotBarOpenStateChanged()
{
    // Called as an opening slide starts and after a closing one has ended: the window grows before the bar
    // slides in and shrinks after it has slid out.
    const auto open = snapshotBar.getState() != juce::QkSnapshotsAnimated::State::closed;
    const auto doublePanel = readBool (DOUBLE_WINDOW);

    snapshotBar.setVisible (open);
    calculatePluginHeightAndResizeIt (doublePanel, open, readBool (ANALYSER_ON_OFF), readInt (ANALYSER_HEIGHT), readBool (HINTS_VISIBLE), (float) currentScale());
    leftPanel.setTopLeftPosition (0, menuBarHeight + (open ? snapshotBarHeight : 0));
    rightPanel.setTopLeftPosition (0, secondPanelY (doublePanel, readBool (SNAPSHOT_VISIBLE)));
}

//==============================================================================
void ZVEqAudioProcessorEditor::openDoublePanel (bool open, bool animate)
{
    if (!animate)
    {
        const auto snapshotsVisible = readBool (SNAPSHOT_VISIBLE);

        calculatePluginHeightAndResizeIt (open, snapshotsVisible, readBool (ANALYSER_ON_OFF), readInt (ANALYSER_HEIGHT), readBool (HINTS_VISIBLE), (float) currentScale());
        leftPanel.setTopLeftPosition (0, menuBarHeight + (snapshotsVisible ? snapshotBarHeight : 0));
        rightPanel.setTopLeftPosition (0, secondPanelY (readBool (DOUBLE_WINDOW), snapshotsVisible));
        updatePanelsVisibility();
        updatePanelsGrayOut();
        return;
    }

    // Pictures stand in for the menu bar and the first panel for the whole sequence: neither repaints nor
    // reacts while the window resizes and the second panel slides.
    remakeProxy (menuBarProxy, menuBar);
    remakeProxy (leftPanelProxy, leftPanel);

    auto* task = animator.findTaskFor (&rightPanel);

    if (open && task == nullptr)
    {
        // Growing: the window takes the double height at once, the slide follows on the timer.
        calculatePluginHeightAndResizeIt (true, readBool (SNAPSHOT_VISIBLE), readBool (ANALYSER_ON_OFF), readInt (ANALYSER_HEIGHT), readBool (HINTS_VISIBLE), (float) currentScale());
        updatePanelsVisibility();
        updatePanelsGrayOut();
        startTimer (doubleViewStepMs);
        return;
    }

    // Closing, or turning a running slide round: the reverse slide takes as long as the interrupted one ran.
    auto milliseconds = doubleViewStepMs;

    if (task != nullptr)
    {
        milliseconds = task->getElapsedMilliseconds();

        // Only the picture has moved so far: the panel takes its place before the picture goes, so the
        // reverse slide starts where the picture stood.
        if (auto* proxy = task->getProxy())
            rightPanel.setBounds (proxy->getBounds());

        animator.cancelAllAnimations();
    }

    slideSecondPanel (milliseconds, 1.0f);
}

void ZVEqAudioProcessorEditor::slideSecondPanel (int milliseconds, float finalAlpha)
{
    const juce::Rectangle<int> destination (0, secondPanelY (readBool (DOUBLE_WINDOW), readBool (SNAPSHOT_VISIBLE)), internalWidth, panelHeight);
    animator.animateComponent (&rightPanel, destination, finalAlpha, milliseconds, true, 0.0, 0.0);
}

void ZVEqAudioProcessorEditor::timerCallback()
{
    stopTimer();

    if (readBool (DOUBLE_WINDOW))
    {
        // Opening: the second panel slides down from behind the first.
        slideSecondPanel (doubleViewStepMs, rightPanel.getAlpha());
        return;
    }

    // Shrinking ends the sequence: single height, live components, the unselected panel hidden again.
    resizeForCurrentSettings();
    deleteProxies();
    updatePanelsVisibility();
    updatePanelsGrayOut();
}

void ZVEqAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The animator also reports a slide starting: only the end of the second panel's slide counts here.
    if (source != &animator || animator.findTaskFor (&rightPanel) != nullptr)
        return;

    // The slide went where DOUBLE WINDOW pointed when it started; a write from elsewhere meanwhile placed the
    // panels for its own value, which the end of the slide must not undo.
    rightPanel.setTopLeftPosition (0, secondPanelY (readBool (DOUBLE_WINDOW), readBool (SNAPSHOT_VISIBLE)));

    if (!readBool (DOUBLE_WINDOW))
        startTimer (doubleViewStepMs);
    else
        deleteProxies();
}

void ZVEqAudioProcessorEditor::remakeProxy (juce::Component::SafePointer<juce::Component>& proxy, juce::Component& component)
{
    // Deleting the old picture shows the component again, so the new one is taken of it as it is now.
    delete proxy.getComponent();
    proxy = new juce::QkProxyComponent (component);
}

void ZVEqAudioProcessorEditor::deleteProxies()
{
    delete menuBarProxy.getComponent();
    menuBarProxy = nullptr;
    delete leftPanelProxy.getComponent();
    leftPanelProxy = nullptr;
}
