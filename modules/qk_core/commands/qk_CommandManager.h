#pragma once

namespace juce
{

/** A request posted to a CommandManager. Posting passes ownership to the queue. */
class QkCommand
{
public:
    explicit QkCommand (const Identifier& commandId)
        : identifier (commandId) {}
    virtual ~QkCommand() = default;

    Identifier identifier;

    JUCE_DECLARE_NON_COPYABLE (QkCommand)
};

/** Something that may take commands out of a CommandManager's queue. */
class CommandListener
{
public:
    virtual ~CommandListener() = default;

    /** Called on the message thread. Returns true when the command was handled and must not be offered
        further. The pointer is borrowed for the duration of the call. */
    virtual bool commandListenerCallback (QkCommand* command) = 0;
};

/** A first-in first-out command queue dispatched on the message thread, one command per asynchronous pass.
    Each command is offered to the listeners from the newest to the oldest until one takes it; the rest go
    to commandFallback(). Everything here runs on the message thread. */
class CommandManager
{
public:
    CommandManager();
    virtual ~CommandManager();

    /** Appends the command (ownership passes) and schedules a dispatch pass. */
    void addCommand (QkCommand* command);

    void addCommandListener (CommandListener* listener);
    void removeCommandListener (CommandListener* listener);

    /** Receives a command that no listener took; the default drops it. The callee may keep it by
        releasing the pointer. */
    virtual void commandFallback (std::unique_ptr<QkCommand> command);

    int getNumQueuedCommands() const noexcept { return commands.size(); }
    int getNumCommandListeners() const noexcept { return listeners.size(); }

    /** Schedules a dispatch pass (idempotent until the pass runs). */
    void triggerCommandDispatch() { dispatcher.triggerAsyncUpdate(); }

    /** A scheduled dispatch pass is dropped; the queued commands stay. For tear-down. */
    void cancelCommandDispatch() { dispatcher.cancelPendingUpdate(); }

private:
    class CommandAsyncCallback : public AsyncUpdater
    {
    public:
        explicit CommandAsyncCallback (CommandManager& m)
            : manager (m) {}
        void handleAsyncUpdate() override { manager.dispatchOne(); }

    private:
        CommandManager& manager;
    };

    void dispatchOne();

    CommandAsyncCallback dispatcher{ *this };
    Array<CommandListener*> listeners;
    OwnedArray<QkCommand> commands;

    JUCE_DECLARE_NON_COPYABLE (CommandManager)
};

} // namespace juce
