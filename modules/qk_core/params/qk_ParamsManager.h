#pragma once

namespace juce
{

class QkPluginInstance;

/** Wakes the message thread's host-write dispatcher (one per process, while any instance lives). The
    dispatcher arms the wake when it has nothing left to do and sleeps; the first note after that makes one
    non-blocking write to an event descriptor that the message loop watches. A note made while the dispatcher
    is awake costs an atomic load. Safe on any thread, the audio thread included: no lock, no allocation. */
class QkHostWorkWake
{
public:
    /** Any thread. */
    static void notify() noexcept;

    /** By the dispatcher: the descriptor to write to, and stop writing. Called on the thread that attaches the
        dispatcher to the message loop or detaches it, not necessarily the message thread: the thread that makes
        an instance (a host's thread under the VST3 wrapper), the one that deletes the last instance, or the one
        that shuts the framework down. Detaching waits for a write under way, so the descriptor may be closed
        afterwards. */
    static void attach (int eventDescriptor) noexcept;
    static void detach() noexcept;

    /** The dispatcher goes to sleep: the next note writes. It must look for work noted before this once
        more afterwards (disarm() tells whether it still owns the wake-up). */
    static void arm() noexcept { armed.store (true); }

    /** True when the wake was armed and is now taken by the caller (no note took it first). */
    static bool disarm() noexcept { return armed.exchange (false); }

private:
    static inline std::atomic<int> descriptor{ -1 };
    static inline std::atomic<bool> armed{ false };
    static inline std::atomic<int> writesUnderWay{ 0 };
};

/** The parameter store and listener registry.

    Two tables: automatable parameters (a float in real units and a gesture depth per id, the values the host
    automates) and non-automatable parameters (a var per id: device state, settings and GUI state). Every
    change carries its source, the listener that caused it, so a component never hears its own write back.

    Listeners may register and leave during a walk of their id's list (a channel switch moves subscriptions
    from inside a notification): a listener that leaves is never called again, one that joins is reached
    by the walks under way, and one that leaves and joins again is called once by each of them: it gets
    its old place back unless a walk has passed that place without calling it, and then the end of the list.

    The base creates no records; a derived class appends them in id order in its constructor and never adds
    or removes one afterwards. An id outside a table is ignored by every operation.

    Message thread only: no lock and no atomics. Values produced on other threads arrive through thread
    barriers, host parameter adapters and hardware adapters, which apply them here on the message thread. */
class QkParamsManager
{
public:
    class AutomatableParamListener
    {
    public:
        virtual ~AutomatableParamListener() = default;

        /** Drops the call when this listener caused the change; otherwise forwards it. */
        virtual void paramValueChanged (AutomatableParamListener* source, int id, float value)
        {
            if (source != this)
                paramValueChanged (id, value);
        }

        virtual void paramValueChanged (int /*id*/, float /*value*/) {}

        virtual void paramGestureChanged (AutomatableParamListener* source, int id, bool starting)
        {
            if (source != this)
                paramGestureChanged (id, starting);
        }

        virtual void paramGestureChanged (int /*id*/, bool /*starting*/) {}
    };

    class NonAutomatableParamListener
    {
    public:
        virtual ~NonAutomatableParamListener() = default;
        virtual void nonAutomatableParamValueChanged (int id, var value) = 0;
    };

    /** While one of these lives, the stereo linkers mirror nothing: for writers that set both channels of
        a pair themselves (state restore, snapshot recall, undo, redo, paste, reset). A mirror delivered
        after such a writer would copy one channel's new value over the other's, swapping unequal pairs.
        Message thread only. */
    class ScopedUnmirroredWrite
    {
    public:
        explicit ScopedUnmirroredWrite (QkParamsManager& m)
            : manager (m) { ++manager.unmirroredWriteDepth; }
        ~ScopedUnmirroredWrite() { --manager.unmirroredWriteDepth; }

    private:
        QkParamsManager& manager;
        JUCE_DECLARE_NON_COPYABLE (ScopedUnmirroredWrite)
    };

    bool isUnmirroredWriteActive() const noexcept { return unmirroredWriteDepth > 0; }

    /** While one of these lives, the host parameters already show the values being written: a state read
        on a host thread showed them there when the call returned, and the model catches up later on the
        message thread. An adapter then keeps what it holds (which may be a host write made since) and
        reports neither the value nor a gesture: the host reads the restored values itself and would take
        reports for edits. Message thread only. */
    class ScopedAlreadyShownWrite
    {
    public:
        explicit ScopedAlreadyShownWrite (QkParamsManager& m)
            : manager (m) { ++manager.alreadyShownWriteDepth; }
        ~ScopedAlreadyShownWrite() { --manager.alreadyShownWriteDepth; }

    private:
        QkParamsManager& manager;
        JUCE_DECLARE_NON_COPYABLE (ScopedAlreadyShownWrite)
    };

    bool isAlreadyShownWriteActive() const noexcept { return alreadyShownWriteDepth > 0; }

    /** Message thread: applies whatever a host thread handed over for the model (a restored state) and is
        still waiting. Called before host parameter writes are dispatched, so that a host write made after
        the hand-over lands after it. */
    virtual void applyPendingHostState() {}

    /** Any thread, the audio thread included (no lock, no allocation): a host write or a restored value
        arrived for the message thread. The processor's dispatcher looks at the adapters only after this,
        and is woken by it when it sleeps (QkHostWorkWake). */
    void noteHostWork() noexcept
    {
        hostWorkPending.store (true);
        QkHostWorkWake::notify();
    }

    /** Any thread: whether host work is noted and not yet taken. */
    bool hasHostWork() const noexcept { return hostWorkPending.load(); }

    /** Message thread: whether host work was noted since the last call. */
    bool takeHostWork() noexcept
    {
        return hostWorkPending.load (std::memory_order_relaxed) && hostWorkPending.exchange (false, std::memory_order_acq_rel);
    }

    /** Tear-down, where the processor's beginTeardown() runs: everything the model has scheduled for the
        message thread (recalls, hand-overs, restores) is dropped. */
    virtual void cancelPendingMessageThreadWork() {}

    /** Whether a stereo linker may copy one channel's changes onto the other: a model whose second channel
        is not processed (a one-channel layout) says no, whatever its link parameter holds. */
    virtual bool channelsMayMirror() const noexcept { return true; }

    enum ListenerInitState
    {
        sendInitialValue = 0,
        noInitialValue = 1
    };

    /** A walk of one id's listeners under way: it lives on the walker's stack, and the record points to the
        innermost one. Walks of one id nest strictly (a listener sets the id again), so each links to the
        walk it runs inside. */
    struct ListenerWalk
    {
        int number = 0; // counts the id's walks: no two walks of an id share a number
        int slot = 0;   // the slot it is calling or has just called
        ListenerWalk* outer = nullptr;
    };

    /** A slot a listener left during a walk: the walk skips it, and the outermost walk closes it when it
        ends. It remembers which of the walks then under way had already called the listener, so that a
        listener joining again is called by each walk exactly once. A null listener marks a slot that only
        waits to be closed. */
    template <class Listener>
    struct ListenerHole
    {
        int slot = 0;
        Listener* listener = nullptr;
        std::vector<int> calledByWalks; // numbers of the walks under way that had called it
    };

    struct AutomatableParameter
    {
        AutomatableParameter (QkParamsManager& m, int paramId, AudioProcessorParameter* host, float initialValue)
            : hostParameter (host), manager (m), id (paramId), value (initialValue)
        {
        }

        AudioProcessorParameter* hostParameter = nullptr;
        Array<AutomatableParamListener*> listeners;
        QkParamsManager& manager;
        int id = 0;
        float value = 0.0f;
        int gestureDepth = 0;

        ListenerWalk* innermostWalk = nullptr;
        int walksStarted = 0;
        std::vector<ListenerHole<AutomatableParamListener>> holes;
    };

    struct NonAutomatableParameter
    {
        explicit NonAutomatableParameter (var initialValue)
            : value (std::move (initialValue)) {}

        var value;
        Array<NonAutomatableParamListener*> listeners;

        ListenerWalk* innermostWalk = nullptr;
        int walksStarted = 0;
        std::vector<ListenerHole<NonAutomatableParamListener>> holes;
    };

    explicit QkParamsManager (QkPluginInstance& owner);
    virtual ~QkParamsManager();

    virtual void setParamValue (AutomatableParamListener* source, int id, float value);
    virtual void beginParamGesture (AutomatableParamListener* source, int id);
    virtual void endParamGesture (AutomatableParamListener* source, int id);
    virtual void setNonAutomatableParamValue (NonAutomatableParamListener* source, int id, var value);

    void addParamListener (AutomatableParamListener* listener, int id, ListenerInitState initState);
    void addNonAutomatableParamListener (NonAutomatableParamListener* listener, int id, ListenerInitState initState);
    void removeParamListener (AutomatableParamListener* listener, int id);
    void removeNonAutomatableParamListener (NonAutomatableParamListener* listener, int id);

    float getParamValue (int id) const;

    /** Any thread: a copy of the stored value (an int -1 outside the table). */
    var getNonAutomatableParamValue (int id) const;

    int getNumAutomatableParams() const noexcept { return automatableParams.size(); }
    int getNumNonAutomatableParams() const noexcept { return nonAutomatableParams.size(); }

    /** The record of an automatable id, or nullptr outside the table. */
    AutomatableParameter* getAutomatableParameter (int id) const noexcept { return automatableParams[id]; }

    /** The record of a non-automatable id, or nullptr outside the table. */
    NonAutomatableParameter* getNonAutomatableParameter (int id) const noexcept { return nonAutomatableParams[id]; }

    /** Gesture depth of an id (0 outside the table). */
    int getGestureDepth (int id) const noexcept;

    QkPluginInstance& getProcessor() const noexcept { return processor; }

protected:
    /** For derived constructors: append the next record (its id is the current count). */
    AutomatableParameter& appendAutomatableParameter (AudioProcessorParameter* hostParameter, float initialValue);
    NonAutomatableParameter& appendNonAutomatableParameter (var initialValue);

    bool isAutomatableId (int id) const noexcept { return isPositiveAndBelow (id, automatableParams.size()); }
    bool isNonAutomatableId (int id) const noexcept { return isPositiveAndBelow (id, nonAutomatableParams.size()); }

    /** The plain store and listener walk of setParamValue, without what a derived class adds. */
    void storeAndNotify (AutomatableParamListener* source, int id, float value);

private:
    std::atomic<bool> hostWorkPending{ false };

    QkPluginInstance& processor;
    int unmirroredWriteDepth = 0;
    int alreadyShownWriteDepth = 0;

    // Guards the non-automatable values against a state writer that copies them on a host thread
    // while the message thread replaces one.
    mutable SpinLock nonAutomatableValueLock;
    OwnedArray<AutomatableParameter> automatableParams;
    OwnedArray<NonAutomatableParameter> nonAutomatableParams;

    JUCE_DECLARE_NON_COPYABLE (QkParamsManager)
};

} // namespace juce
