#include "HostRunLoop.h"
#include "PluginHost.h"
#include "support/SharedScreen.h"

#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A host's window, as the plug-in's view sees it through the bare VST3 interfaces: the frame it may ask to
// resize, with the host's run loop behind it. VST3 wants both called on the host's own (UI) thread; a host's
// windowing code is not built for any other, and one that is resized from another thread while its own works
// on the same window can crash. Each scene here notes the thread of every call the plug-in makes into the
// frame and its run loop, in the orders a host may restore a state and open the window in.

namespace
{
using namespace Steinberg;

/** The host's frame and run loop, run on the test's thread (the host's UI thread). It notes every call the
    plug-in makes into it and the thread it came on; it answers a resize only on its own thread. */
class RecordingFrame : public qkhost::RunLoopFrame
{
public:
    explicit RecordingFrame (juce::Component& hostWindow)
        : window (hostWindow) {}

    /** The calls that came on another thread than the host's, in order. */
    std::vector<std::string> callsOffTheHostsThread() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return offThread;
    }

    int resizes() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return resizeCount;
    }

private:
    /** Notes a call; true when it came on the host's thread. */
    bool onCall (const char* what) override
    {
        const auto mine = std::this_thread::get_id() == hostThread;
        const std::lock_guard<std::mutex> lock (mutex);

        if (std::string (what) == "resizeView")
            ++resizeCount;

        if (!mine)
            offThread.push_back (what);

        return mine;
    }

    void resizeHostWindow (int width, int height) override { window.setSize (width, height); }

    juce::Component& window;
    const std::thread::id hostThread = std::this_thread::get_id();
    mutable std::mutex mutex;
    std::vector<std::string> offThread;
    int resizeCount = 0;
};

/** Counts the component restarts the plug-in asks for: the bus-layout fence below waits for them. */
class RestartCounter : public qkhost::RawComponentHandler
{
public:
    tresult PLUGIN_API restartComponent (int32) override
    {
        ++restarts;
        return kResultOk;
    }

    std::atomic<int> restarts{ 0 };
};

struct HostWindow : juce::Component
{
    HostWindow()
    {
        setOpaque (true);
        setSize (400, 100);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

/** One instance as a host holds it, with the host's window, frame and run loop, and the plug-in's view. */
class FrameScene
{
public:
    FrameScene (qkhost::RawVst3Module& module)
        : instance (module, &hostContext)
    {
        if (instance.ready)
            instance.controller->setComponentHandler (&handler);
    }

    ~FrameScene()
    {
        close();
        instance.controller->setComponentHandler (nullptr);
    }

    /** The state the plug-in holds now, with some settings replaced. */
    juce::MemoryBlock stateWith (qkhost::Settings settings) const
    {
        return qkhost::withSettingsInStream (instance.getState(), settings);
    }

    /** The host makes the view and hands it its frame, as a host does before it has a window to put it in. */
    bool createView()
    {
        view = instance.controller->createView (Vst::ViewType::kEditor);
        return view != nullptr && view->setFrame (&frame) == kResultOk;
    }

    /** The host puts the view in its window: it sizes the window to the view first. */
    bool attach()
    {
        ViewRect size;

        if (view->getSize (&size) != kResultTrue)
            return false;

        window.setSize (size.getWidth(), size.getHeight());
        frame.run (5);
        return view->attached ((void*) window.getWindowHandle(), kPlatformTypeX11EmbedWindowID) == kResultTrue;
    }

    void close()
    {
        if (view == nullptr)
            return;

        view->removed();
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
        frame.run (10);
    }

    /** The host holds the view unattached until the plug-in has taken a state it restored: two changes of the
        bus layout are the fence. Each makes the plug-in tell the host, from its message thread, that the
        parameters' titles changed; that thread takes its messages in order, so once the first has come the
        restore has been read and has queued its settings, and once the second has come the settings have
        reached the window. The one-channel step turns the double view off, so a state restored this way
        leaves that setting out. */
    ::testing::AssertionResult holdUntilTheRestoreArrived()
    {
        const auto fence = [this] (Vst::SpeakerArrangement arrangement) -> ::testing::AssertionResult
        {
            const auto before = handler.restarts.load();

            if (instance.processor->setBusArrangements (&arrangement, 1, &arrangement, 1) != kResultTrue)
                return ::testing::AssertionFailure() << "the bus layout was refused";

            // The view is not attached: the plug-in's messages run on its own thread, which this waits for.
            return qktest::waitUntil ([&]
                                      { return handler.restarts.load() > before; },
                                      "the plug-in's message thread to reach the fence",
                                      20000,
                                      []
                                      { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
        };

        if (auto mono = fence (Vst::SpeakerArr::kMono); !mono)
            return mono;

        return fence (Vst::SpeakerArr::kStereo);
    }

    /** The view's size as the host reads it, and the host's window. */
    juce::Rectangle<int> viewSize() const
    {
        ViewRect size;
        return view != nullptr && view->getSize (&size) == kResultTrue ? juce::Rectangle<int> (size.getWidth(), size.getHeight())
                                                                       : juce::Rectangle<int>();
    }

    juce::Rectangle<int> hostWindowSize() const { return window.getLocalBounds(); }

    /** A click of the real pointer at a point of the view, in the view's pixels, through the X server. */
    void clickInView (qktest::RealPointer& pointer, juce::Point<int> point)
    {
        auto* display = ::XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        ::Window child = 0;
        int x = 0, y = 0;
        ::XTranslateCoordinates (display, (::Window) window.getWindowHandle(), DefaultRootWindow (display), point.x, point.y, &x, &y, &child);
        ::XCloseDisplay (display);
        pointer.moveTo (x, y);
        frame.run (100);
        pointer.press();
        frame.run (50);
        pointer.release();
    }

    qkhost::RawHostContext hostContext;
    qkhost::RawVst3Instance instance;
    RestartCounter handler;
    HostWindow window;
    RecordingFrame frame{ window };
    IPlugView* view = nullptr;
};

::testing::AssertionResult noCallOffTheHostsThread (const RecordingFrame& frame)
{
    const auto off = frame.callsOffTheHostsThread();

    if (off.empty())
        return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure() << off.size() << " calls into the host's frame came on another thread than the host's:";

    for (const auto& call : off)
        failure << " " << call;

    return failure;
}

// Scale 1.5 with the analyser (at its default, middle height) and the hints: 1332 x (222 + 295.5 + 40), scaled.
const juce::Rectangle<int> restoredSize (1998, 836);
const juce::Rectangle<int> defaultSize (1332, 222);
} // namespace

TEST (HostFrame, EveryCallIntoTheHostsFrameComesOnTheHostsThreadWhateverTheOrderOfRestoreAndOpening)
{
    qkhost::ignoreXErrorsAsAHostDoes();
    qkhost::RawVst3Module module;
    ASSERT_TRUE (module);

    const qkhost::Settings restored = { { "SCALE FACTOR", 1.5 }, { "ANALYSER ON/OFF", true }, { "HINTS VISIBLE", true } };

    struct Order
    {
        const char* name;
        std::function<void (FrameScene&, const juce::MemoryBlock&)> steps;
    };

    const Order orders[] = {
        { "restore, then open", [] (FrameScene& scene, const juce::MemoryBlock& state)
          {
              scene.instance.setState (state);
              ASSERT_TRUE (scene.createView());
              ASSERT_TRUE (scene.attach());
          } },
        { "restore while the view waits unattached", [] (FrameScene& scene, const juce::MemoryBlock& state)
          {
              ASSERT_TRUE (scene.createView());
              scene.instance.setState (state);
              ASSERT_TRUE (scene.holdUntilTheRestoreArrived());
              ASSERT_TRUE (scene.attach());
          } },
        { "open, then restore", [] (FrameScene& scene, const juce::MemoryBlock& state)
          {
              ASSERT_TRUE (scene.createView());
              ASSERT_TRUE (scene.attach());
              ASSERT_TRUE (scene.frame.runUntil ([&]
                                                 { return scene.viewSize() == defaultSize; },
                                                 "the window at its default size"));
              scene.instance.setState (state);
          } },
    };

    for (const auto& order : orders)
    {
        SCOPED_TRACE (order.name);
        FrameScene scene (module);
        ASSERT_TRUE (scene.instance.ready);

        const auto state = scene.stateWith (restored);
        ASSERT_FALSE (state.isEmpty());

        order.steps (scene, state);

        if (::testing::Test::HasFatalFailure())
            return;

        EXPECT_TRUE (scene.frame.runUntil ([&]
                                           { return scene.viewSize() == restoredSize && scene.hostWindowSize() == restoredSize; },
                                           "the view and the host's window at the restored size"))
            << "view " << scene.viewSize().toString() << ", host's window " << scene.hostWindowSize().toString();

        // A while more: a resize still on its way would come now.
        scene.frame.run (300);
        EXPECT_EQ (scene.viewSize(), restoredSize);
        EXPECT_EQ (scene.hostWindowSize(), restoredSize);
        EXPECT_TRUE (noCallOffTheHostsThread (scene.frame));
        scene.close();
        EXPECT_TRUE (noCallOffTheHostsThread (scene.frame));
    }
}

// A setting changed in the window itself: the double-view button of the menu bar, clicked through the X
// server. The window grows to two panels, asking the host from the host's thread.
TEST (HostFrame, ASettingChangedInTheWindowResizesTheHostsWindowFromTheHostsThread)
{
    qkhost::ignoreXErrorsAsAHostDoes();
    qkhost::RawVst3Module module;
    ASSERT_TRUE (module);
    // Made before the scene, so it goes after it: the pointer is put back once nothing of the test is under it.
    qktest::RealPointer pointer;
    ASSERT_TRUE (pointer.isValid());
    FrameScene scene (module);
    ASSERT_TRUE (scene.instance.ready);

    ASSERT_TRUE (scene.createView());
    ASSERT_TRUE (scene.attach());
    ASSERT_TRUE (scene.frame.runUntil ([&]
                                       { return scene.viewSize() == defaultSize; },
                                       "the window at its default size"));
    scene.frame.run (200);

    // The double-view button sits left of the USB icon, in the menu bar's top 25 pixels.
    const auto resizesBefore = scene.frame.resizes();
    scene.clickInView (pointer, { 1272, 12 });

    const juce::Rectangle<int> doubleSize (1332, 420);
    EXPECT_TRUE (scene.frame.runUntil ([&]
                                       { return scene.viewSize() == doubleSize && scene.hostWindowSize() == doubleSize; },
                                       "the window with both panels"))
        << "view " << scene.viewSize().toString() << ", host's window " << scene.hostWindowSize().toString();
    EXPECT_GT (scene.frame.resizes(), resizesBefore);
    scene.frame.run (500);
    EXPECT_TRUE (noCallOffTheHostsThread (scene.frame));
}
