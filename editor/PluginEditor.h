#pragma once

#include <qk_core/qk_core.h>
#include <qk_gui/qk_gui.h>
#include <qk_meters/qk_meters.h>

#include "HintBar.h"
#include "MainView.h"
#include "MenuBar.h"
#include "analyser/ZveqChartView.h"
#include "controls/ZVEq_LAF.h"
#include "controls/ZVEq_ParamBinding.h"
#include "controls/ZVEq_ResizingCorner.h"

#include <optional>
#include <utility>

class ZVEqPluginInstance;
class ZVEqParamsManager;

/** The plug-in's window: menu bar, snapshot bar, one or two channel panels, the chart area over the
    analyser, the hint bar and the resize corner.

    It keeps no setting of its own: scale, view, snapshot bar, analyser, hints, the selected channel and the
    double view are non-automatable parameters, and the listener registrations at the end of construction
    lay the window out from their stored values. The menu bar, the snapshot bar and the panels are laid out
    in an internal space twice the logical size (2664 wide) and drawn through a scale transform; the chart
    area, the hint bar and the corner are placed in window pixels.

    SCALE FACTOR is applied as 1 when it is no finite number and held to 0.5..2 otherwise (the stored value
    is left as it is), so a stray value never makes a singular transform or an unusable window.

    Everything runs on the message thread: construction, destruction, the parameter callbacks, the mouse,
    the one-shot 250 ms timer of the double-view sequence and the animator's display-refresh frames. */
class ZVEqAudioProcessorEditor : public juce::QkPluginEditor,
                                 public juce::QkParamsManager::NonAutomatableParamListener,
                                 public juce::QkParamsManager::AutomatableParamListener,
                                 public juce::Timer,
                                 public juce::ChangeListener
{
public:
    ZVEqAudioProcessorEditor (ZVEqPluginInstance& processor, ZVEqParamsManager& manager);
    ~ZVEqAudioProcessorEditor() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** The host's question which parameter a control under the mouse edits: the first panel's controls and
        the snapshot bar only; -1 for anything else. */
    int getControlParameterIndex (juce::Component& component) override;

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void nonAutomatableParamValueChanged (int id, juce::var value) override;
    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;

    /** Computes the logical height from the view settings (analyserHeight: ANALYSER HEIGHT, 0 to 2), hands a new size combination to the resize
        corner and resizes the window to the scaled size when that changes its height; while the window sits in
        a host's view that is not on the screen yet, the size is only kept and taken once it is. */
    void calculatePluginHeightAndResizeIt (bool doublePanel, bool snapshotsVisible, bool analyserOn, juce::ANAL_HEIGHT_ID analyserHeight, bool hintsVisible, float scale);

    /** Shows or hides the second panel below the first: placed at once, or (from the menu bar's double-view
        button, after it has written DOUBLE WINDOW) slid open or shut behind pictures of the menu bar and
        the first panel. */
    void openDoublePanel (bool open, bool animate);

    void updatePanelsVisibility();
    void updatePanelsGrayOut();

    //==============================================================================
    static constexpr int logicalWidth = 1332;
    static constexpr int internalWidth = 2 * logicalWidth;
    static constexpr int menuBarHeight = 50;
    static constexpr int snapshotBarHeight = 180;
    static constexpr int panelHeight = 394;
    static constexpr int doubleViewStepMs = 250;

    /** True while the window sits in a host's view that is not on the screen yet (see resizeTo). A host that
        offers no run loop leaves our messages on the framework's thread even once the view is attached, so
        there a size change after the opening still reaches the host from that thread: the framework's design. */
    bool isWaitingForTheHostsWindow() const noexcept { return getParentComponent() != nullptr && getPeer() == nullptr; }

    /** The size kept for the moment the host's view goes on the screen, if any. */
    std::optional<juce::Point<int>> getKeptSize() const noexcept { return keptSize; }

    /** The scale the editor applies for a stored SCALE FACTOR: 1 when it is no finite number, else held to
        0.5..2. */
    static double appliedScale (const juce::var& storedScale);

    /** The logical height of a view (fractional for the middle analyser height) and its layout number. */
    static std::pair<float, int> logicalHeightAndLayout (bool doublePanel, bool snapshotsVisible, bool analyserOn, juce::ANAL_HEIGHT_ID analyserHeight, bool hintsVisible);

    /** The knobs' reset and fine modifiers (juce::ModifierKeys flags) under a plug-in format. */
    static std::pair<int, int> modifiersForWrapper (juce::AudioProcessor::WrapperType type);

    /** The y of the second panel in the internal space: below the first in the double view, behind it
        otherwise. */
    static int secondPanelY (bool doublePanel, bool snapshotsVisible);

    MenuBar& getMenuBar() noexcept { return menuBar; }
    MainView& getPanel (int channel) noexcept { return channel == 0 ? leftPanel : rightPanel; }
    juce::QkSnapshotsAnimated& getSnapshotBar() noexcept { return snapshotBar; }
    ZveqChartView& getChartView() noexcept { return chartView; }
    HintBar& getHintBar() noexcept { return hintBar; }
    QK_MyResizableCornerComponent& getResizeCorner() noexcept { return resizeCorner; }
    juce::QkVBlankComponentAnimator& getAnimator() noexcept { return animator; }
    juce::Component* getMenuBarProxy() const noexcept { return menuBarProxy.getComponent(); }
    juce::Component* getLeftPanelProxy() const noexcept { return leftPanelProxy.getComponent(); }
    int getLayoutId() const noexcept { return layoutId; }
    int getConnectedChannel() const noexcept { return connectedChannel; }

private:
    bool readBool (int id) const;
    int readInt (int id) const;
    /** The channel whose panel is shown and brought to the front while the double view is closed. */
    int shownChannel() const;
    double currentScale() const;

    void busCountChanged (int busCount);
    void selectedChannelChanged (int channel);
    void showFirstPanelOverlay (bool show);
    void bringSelectedPanelToFront();
    void resizeForCurrentSettings();
    void resizeTo (int width, int height);
    void scaleChanged (const juce::var& value);

    void selectSnapshot (int index);
    void toggleSnapshotBar();
    void snapshotBarOpenStateChanged();
    void showSnapshot (float value);

    void deleteProxies();
    void remakeProxy (juce::Component::SafePointer<juce::Component>& proxy, juce::Component& component);
    void slideSecondPanel (int milliseconds, float finalAlpha);

    ZVEqPluginInstance& pluginInstance;
    ZVEqParamsManager& paramsManager;

    /** Puts back what the window's pointer set in the model (hover, press, value boxes to show, hint ids) once
        every part of the window has gone: nothing in a closed window hears a mouse-exit, and a part that
        goes could still be told of a mouse-enter on its way. Declared before the parts, so it acts last. */
    struct PointerStateReset
    {
        ZVEqParamsManager& manager;
        void apply() const;
        ~PointerStateReset() { apply(); }
    };

    PointerStateReset pointerStateReset{ paramsManager };

    ZVEq_LAF laf;
    juce::QkSnapshotsAnimated snapshotBar;
    MainView leftPanel;
    MainView rightPanel;
    ZveqChartView chartView;
    MenuBar menuBar;
    HintBar hintBar;
    juce::Component::SafePointer<juce::Component> menuBarProxy;
    juce::Component::SafePointer<juce::Component> leftPanelProxy;
    juce::QkVBlankComponentAnimator animator;
    QK_MyResizableCornerComponent resizeCorner;

    // The snapshot bar's choice goes out with no source: the window shows it from its own notification, as
    // it shows a snapshot chosen anywhere else.
    ZVEq_ParamBinding snapshotBinding{ *this, ZVEq_ParamBinding::OwnWrites::heard };

    // Set as the window starts to close: a menu dismissed while the members go can still send the window
    // a mouse-enter, which must not mark the pointer as over a window that is no longer there.
    bool closing = false;

    // A size the settings asked for while the host's view was not on the screen yet: taken when it goes there.
    std::optional<juce::Point<int>> keptSize;
    int layoutId = 0;
    int connectedChannel = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEqAudioProcessorEditor)
};
