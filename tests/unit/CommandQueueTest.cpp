/*
 * Tests the command manager's queue. Commands posted with addCommand are handed out later by the
 * message loop, oldest first. Each command goes to its listeners from the newest added to the
 * oldest, and stops at the first listener that returns true. A command that no listener takes
 * reaches commandFallback. Queue records what falls through and Taker records what it is asked, so
 * each test compares those logs after deliverPostedMessages.
 */
#include <gtest/gtest.h>

#include <qk_core/qk_core.h>

#include "model/CommandIds.h"

#include "support/MessagePump.h"

#include <vector>

namespace
{
// Keeps every identifier that reached the fallback, in order, so tests can check which commands no
// listener took.
struct Queue : juce::CommandManager
{
    void commandFallback (std::unique_ptr<juce::QkCommand> command) override
    {
        fallbackSeen.push_back (command->identifier.toString());
    }

    std::vector<juce::String> fallbackSeen;
};

struct Taker : juce::CommandListener
{
    Taker (std::vector<juce::String>& log, juce::String n, bool takes)
        : seen (log), name (std::move (n)), takesAll (takes) {}

    // Logs "name:identifier" before running the optional hook, so a hook that removes listeners is
    // still recorded as asked. Returning takesAll decides whether older listeners see the command.
    bool commandListenerCallback (juce::QkCommand* command) override
    {
        seen.push_back (name + ":" + command->identifier.toString());

        if (onCommand)
            onCommand();

        return takesAll;
    }

    std::vector<juce::String>& seen;
    juce::String name;
    bool takesAll;
    std::function<void()> onCommand;
};

void post (juce::CommandManager& queue, const char* id)
{
    // The manager takes the raw pointer; QueuedCommandsAreDeletedWithTheManager expects it to
    // delete commands still queued.
    queue.addCommand (new juce::QkCommand (juce::Identifier (id)));
}
} // namespace

TEST (CommandQueue, DispatchesOldestFirstToTheNewestListenerOnePerPass)
{
    std::vector<juce::String> seen;
    Queue queue;
    Taker older (seen, "older", true), newer (seen, "newer", false);
    queue.addCommandListener (&older);
    queue.addCommandListener (&newer);
    // Adding the same listener twice must leave one entry, which the count of 2 below checks.
    queue.addCommandListener (&newer);

    post (queue, "first");
    post (queue, "second");
    EXPECT_TRUE (seen.empty()) << "nothing is dispatched inside addCommand";

    ASSERT_TRUE (qktest::deliverPostedMessages());

    // Newer is asked first and declines, then older takes. The second command is handed out only
    // after the first has been through every listener.
    const std::vector<juce::String> expected{ "newer:first", "older:first", "newer:second", "older:second" };
    EXPECT_EQ (seen, expected);
    EXPECT_TRUE (queue.fallbackSeen.empty()) << "the older listener took both";
    EXPECT_EQ (queue.getNumCommandListeners(), 2);
}

TEST (CommandQueue, ATakerHidesTheCommandFromOlderListenersAndUntakenOnesReachTheFallback)
{
    std::vector<juce::String> seen;
    Queue queue;
    Taker older (seen, "older", false), newer (seen, "newer", true);

    // With no listeners at all, the command goes straight to the fallback.
    post (queue, "nobodyListens");
    ASSERT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (queue.fallbackSeen, std::vector<juce::String>{ "nobodyListens" });

    queue.addCommandListener (&older);
    queue.addCommandListener (&newer);
    post (queue, "taken");
    ASSERT_TRUE (qktest::deliverPostedMessages());
    // Newer returns true, so older is never asked, and the fallback gains nothing beyond
    // "nobodyListens".
    EXPECT_EQ (seen, std::vector<juce::String>{ "newer:taken" });

    // Only older remains, and it declines, so "declined" falls through.
    queue.removeCommandListener (&newer);
    post (queue, "declined");
    ASSERT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (queue.fallbackSeen.back(), "declined");
}

TEST (CommandQueue, ListenerRemovingItselfMidPassAndSpuriousPassesAreSafe)
{
    std::vector<juce::String> seen;
    Queue queue;
    Taker a (seen, "a", false), b (seen, "b", false), c (seen, "c", false);
    queue.addCommandListener (&a);
    queue.addCommandListener (&b);
    queue.addCommandListener (&c);

    // c removes itself and b while being asked: the pass must go on with a only.
    c.onCommand = [&]
    { queue.removeCommandListener (&c); queue.removeCommandListener (&b); };

    post (queue, "x");
    ASSERT_TRUE (qktest::deliverPostedMessages());
    // c was asked first as the newest. After it removed itself and b, the pass skipped b and still
    // reached a. All three declined, so "x" is the one fallback entry.
    EXPECT_EQ (seen, (std::vector<juce::String>{ "c:x", "a:x" }));

    queue.triggerCommandDispatch(); // a pass over an empty queue does nothing
    ASSERT_TRUE (qktest::deliverPostedMessages());
    // Still one entry: the extra pass over an empty queue reached neither the listeners nor the
    // fallback.
    EXPECT_EQ (queue.fallbackSeen.size(), 1u);
}

TEST (CommandQueue, QueuedCommandsAreDeletedWithTheManager)
{
    struct Counted : juce::QkCommand
    {
        explicit Counted (int& c)
            : juce::QkCommand (juce::Identifier ("counted")), count (c) {}
        ~Counted() override { ++count; }
        int& count;
    };

    int deleted = 0;
    {
        // Both commands are still queued when the manager is destroyed at the end of this block.
        Queue queue;
        queue.addCommand (new Counted (deleted));
        queue.addCommand (new Counted (deleted));
    }
    // Delivering the messages that were posted before the manager went away must still succeed.
    ASSERT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (deleted, 2);
}

TEST (CommandQueue, IdentifiersAreTheirTexts)
{
    // Each identifier's text equals its name.
    EXPECT_EQ (Ids::qkZVEq::copy.toString(), "copy");
    EXPECT_EQ (Ids::qkZVEq::showDeviceSelector, juce::Identifier ("showDeviceSelector"));
    EXPECT_EQ (Ids::qkZVEq::revertHardwareSettings.toString(), "revertHardwareSettings");
    EXPECT_EQ (Ids::qkZVEq::channelConfigChanged.toString(), "channelConfigChanged");
}
