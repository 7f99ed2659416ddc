/*
 * Queues owned commands and hands them out on the message thread, one per asynchronous pass.
 * addCommand appends and schedules a pass. dispatchOne pops the oldest command and offers it to
 * the listeners, newest first, until one takes it; otherwise ownership goes to commandFallback. It
 * schedules the next pass while commands remain.
 */
namespace juce
{

CommandManager::CommandManager() = default;

CommandManager::~CommandManager()
{
    // Cancelling first keeps a pending pass from running while the queue is being freed.
    dispatcher.cancelPendingUpdate();

    // Undelivered commands are dropped newest first; the listeners are not ours to touch.
    for (int i = commands.size(); --i >= 0;)
        commands.remove (i);

    listeners.clear();
}

void CommandManager::addCommand (QkCommand* command)
{
    if (command == nullptr)
        return;

    commands.add (command);
    dispatcher.triggerAsyncUpdate();
}

void CommandManager::addCommandListener (CommandListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void CommandManager::removeCommandListener (CommandListener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

void CommandManager::commandFallback (std::unique_ptr<QkCommand>) {}

void CommandManager::dispatchOne()
{
    if (commands.isEmpty())
        return;

    // Ownership moves from the queue to this pointer, so the command dies at the reset below
    // unless the fallback releases it.
    std::unique_ptr<QkCommand> command (commands.removeAndReturn (0));

    bool taken = false;

    for (int i = listeners.size(); --i >= 0;)
    {
        // A listener may have removed itself (or others) during this pass.
        if (i >= listeners.size())
            continue;

        if (listeners.getUnchecked (i)->commandListenerCallback (command.get()))
        {
            taken = true;
            break;
        }
    }

    if (!taken)
        commandFallback (std::move (command));

    command.reset();

    // Each pass handles one command, so three queued commands take three passes.
    if (!commands.isEmpty())
        dispatcher.triggerAsyncUpdate();
}

} // namespace juce
