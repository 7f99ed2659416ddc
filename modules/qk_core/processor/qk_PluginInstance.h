#pragma once

namespace juce
{

class QkVst3ProcessGuard;

/** Processor base of a Quorvik plug-in. Owns the parameter model and registers the host parameter of every
    automatable id with the host, in id order, so that host index i is automatable id i. */
class QkPluginInstance : public AudioProcessor,
                         public VST3ClientExtensions
{
public:
    /** Takes ownership of the manager. */
    QkPluginInstance (QkParamsManager* manager, const BusesProperties& buses);
    ~QkPluginInstance() override;

    const String getName() const override { return "QK xZVE"; }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (AudioBuffer<float>&, MidiBuffer&) override {}

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    // No MIDI bus is declared and no event is ever written.
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const String getProgramName (int) override { return {}; }
    void changeProgramName (int, const String&) override {}

    void getStateInformation (MemoryBlock&) override {}
    void getCurrentProgramStateInformation (MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    void setCurrentProgramStateInformation (const void*, int) override {}

    QkParamsManager& getParamsManager() const noexcept { return *paramsManagerOwner; }

    /** Any thread, from JUCE's VST3 wrapper: the host's IAudioProcessor is a guard that lets hosts pass more
        channel buffers than the bus arrangement has (see QkVst3ProcessGuard). */
    int32_t queryIAudioProcessor (const Steinberg::TUID iid, void** obj) override;

    /** Message thread: hands every host write that arrived since the last call to the model, and says
        whether there was any. Run by a dispatcher shared by every instance of the process; tests may call
        it directly. */
    bool dispatchHostParameterWrites();

    /** Tests only: called on the message thread each time the dispatcher has handed every write over and is
        about to arm its wake-up and sleep, so that a test can land a write exactly there. Empty otherwise;
        pass nullptr to remove it. */
    static void setDispatcherSleepHook (std::function<void()> hook);

    /** Any thread: true once tear-down has begun. From then on no parameter change or gesture is reported
        to the host: its edit controller may be terminated already. */
    bool isTearingDown() const noexcept { return tearingDown.load(); }

    /** Called on the thread that changed the model (the message thread, which is the host's own while an
        editor is open): makes one report that reaches the host's edit controller (a value, a gesture,
        changed parameter information), unless tear-down has begun.

        The host may terminate and release that controller on its own thread at any moment while no editor is
        open, since the message thread is then ours, not the host's. The wrapper detaches the controller from
        the processor's listener list under the list's lock, but walks the list without it when it reports, so
        a report begun just before the host terminated the controller would finish on a deleted one. The report
        holds the list's lock here: the host's terminate waits for a report under way, and a report made after
        it finds the controller gone from the list. */
    template <typename Report>
    void reportToHost (Report&& report)
    {
        const ScopedLock sl (getHostListenerLock());

        if (!isTearingDown())
            report();
    }

protected:
    /** First step of a destructor: stops the host write poll, drops what the model has scheduled for the
        message thread and stops reporting to the host. Called on the message thread, with the message manager
        locked, or where there is no message manager at all: a host that releases the component before the
        edit controller shuts the framework down while the controller still holds the processor, and nothing
        runs a message loop for it then. */
    void beginTeardown();

    /** The framework is shutting down while this processor lives on (a host released the component before the
        edit controller): a derived processor stops every Timer of its own here. A timer left running would keep
        its place in the timer thread that goes now, and the next framework's timer thread would then be
        indexed with it. Started again afterwards, a timer runs on the next framework's timer thread. Called
        on the thread that shuts the framework down, once its message thread has stopped, and not after
        beginTeardown(). */
    virtual void frameworkShuttingDown() {}

private:
    /** Calls its function when the framework shuts down (DeletedAtShutdown::deleteAll(), before the message
        manager and with it the message loop go, once the framework's message thread has stopped), unless its
        owner deletes it first through dismiss(). The timer thread is deleted there too; which of the two goes
        first does not matter, since stopping a timer whose thread is gone only marks it stopped. */
    class FrameworkShutdownWatch;
    static void dismiss (FrameworkShutdownWatch*&);

    const CriticalSection& getHostListenerLock() const noexcept;

    /** One dispatcher of host writes for every instance of the process. It sleeps until a host write
        wakes the message loop (QkHostWorkWake) and hands it over then; it polls every 10 ms, handing every
        pending write over at each poll, while writes keep coming (automation), going back to sleep after a
        poll that found none. An idle instance thus costs nothing, and a busy one no more than one poll per
        10 ms for all of them. When a hand-over comes decides nothing: a state restored on a host thread
        replaces the writes made before it, handed over or not, and is replaced by those made after it.
        An instance joins on the thread that makes it, which a host is free to choose (under the VST3 wrapper
        it is the host's own thread, without the message manager locked), so joining may meet a poll under way;
        it leaves as beginTeardown() says.

        The framework may shut down while instances and so the dispatcher live on (under the VST3 wrapper
        only a component or an editor keeps it running, not an edit controller): the dispatcher then lets go
        of the message loop and the timer thread that go with it (FrameworkShutdownWatch), and the next
        instance to join attaches it to the loop that runs then. */
    class HostWritePoller : private Timer
    {
    public:
        HostWritePoller();
        ~HostWritePoller() override;

        void add (QkPluginInstance* instance);
        void remove (QkPluginInstance* instance);

    private:
        void attachToTheMessageLoop();
        void detachFromTheMessageLoop();
        void frameworkShutDown();
        void timerCallback() override;
        void woken();
        bool dispatchAll();
        bool anyWorkNoted();
        void sleepUnlessWorkIsNoted();

        Array<QkPluginInstance*> instances;
        // Guards the list and whether we are attached.
        CriticalSection lock;
        int wakeDescriptor = -1;
        bool attached = false;
        FrameworkShutdownWatch* shutdownWatch = nullptr;

        // What the message loop's callback reaches the dispatcher through: the loop may call a copy of the
        // callback that it took before the dispatcher went, so the dispatcher unhooks itself here first.
        struct WakeTarget
        {
            HostWritePoller* poller = nullptr;
        };

        std::shared_ptr<WakeTarget> wakeTarget = std::make_shared<WakeTarget>();
    };

    std::unique_ptr<QkParamsManager> paramsManagerOwner;
    std::unique_ptr<QkVst3ProcessGuard> vst3ProcessGuard;
    std::atomic<bool> tearingDown{ false };
    // Set while dispatchHostParameterWrites() runs: the destructor tells it that we are gone.
    bool* deletedDuringDispatch = nullptr;
    Array<QkDawParameter*> hostParameters;
    // Let go of in beginTeardown(), where the message thread is held or none runs: the last instance deletes
    // it there, unless the dispatcher is dispatching (a host deleting its last instance from a callback),
    // which then deletes itself as the dispatch ends.
    std::optional<SharedResourcePointer<HostWritePoller>> hostWritePoller;
    FrameworkShutdownWatch* shutdownWatch = nullptr;

    static constexpr int hostWritePollIntervalMs = 10;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QkPluginInstance)
};

/** Editor base of a Quorvik plug-in, with optional editor-local values. */
class QkPluginEditor : public AudioProcessorEditor
{
public:
    class EditorParamListener
    {
    public:
        virtual ~EditorParamListener() = default;
        virtual void editorParamValueChanged (int id, var value) = 0;
    };

    struct EditorParam
    {
        var value;
        Array<EditorParamListener*> listeners;
    };

    explicit QkPluginEditor (AudioProcessor& processor);
    ~QkPluginEditor() override;

    /** Stores the value of an editor-local id and tells its listeners except the source. Ids beyond the
        list are ignored. */
    virtual void setEditorParamValue (EditorParamListener* source, int id, var value);

    /** Index of the editor-local value that holds the GUI scale, -1 for none. */
    int guiScaleParamIndex = -1;
    OwnedArray<EditorParam> editorParams;

    /** The GUI scale of the editor enclosing a component, 1.0 when there is none. */
    static double findGuiScale (const Component* component);

private:
    VBlankAttachment strandedEventsCheck;

    JUCE_DECLARE_NON_COPYABLE (QkPluginEditor)
};

} // namespace juce
