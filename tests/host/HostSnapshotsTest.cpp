/*
 * Drives the plug-in through PluginHost, using automation writes, run loops and gesture counts, to
 * check how snapshot recall and channel linking look to a host. Writes from the host land on one
 * parameter only, while recalls arrive later and inside begin/end gestures.
 */
#include "HostParameterIndex.h"
#include "PluginHost.h"

using namespace hostParameterIndex;

namespace
{
// Maps a snapshot index onto SNAPSHOT's normalized range, from 0/31 = 0.0 up to 31/31 = 1.0; index
// 1, about 0.032, selects the second snapshot.
float snapshotPosition (int index) { return (float) index / 31.0f; }
} // namespace

TEST (HostSnapshots, RecallIsSeenAsGesturesAndAutomationIsNotMirrored)
{
    qkhost::PluginHost host;
    ASSERT_TRUE (host);

    // Linked by default; host automation of one channel stays on that channel.
    ASSERT_EQ (host.param (channelLinked).getValue(), 1.0f);
    host.automate (loBoostCh1, 0.2f);
    host.automate (loBoostCh2, 0.7f);
    EXPECT_NEAR (host.param (loBoostCh1).getValue(), 0.2f, 1.0e-6f);
    EXPECT_NEAR (host.param (loBoostCh2).getValue(), 0.7f, 1.0e-6f);

    // Selecting snapshot 2 recalls its (default) values, each inside a gesture the host sees.
    host.clearGestures();
    host.automate (snapshot, snapshotPosition (1));
    ASSERT_TRUE (host.runUntil ([&]
                                { return host.param (loBoostCh1).getValue() == 0.0f && host.param (loBoostCh2).getValue() == 0.0f
                                         && host.gestureEnds (loBoostCh1) >= 1; },
                                "snapshot 2's values, each inside a gesture"));
    EXPECT_EQ (host.param (loBoostCh1).getValue(), 0.0f);
    EXPECT_EQ (host.param (loBoostCh2).getValue(), 0.0f);
    EXPECT_GE (host.gestureBegins (loBoostCh1), 1);
    // Equal begin and end counts show that every gesture the recall opened was also closed.
    EXPECT_EQ (host.gestureBegins (loBoostCh1), host.gestureEnds (loBoostCh1));

    // Back to snapshot 1: the unequal linked pair comes back as it was.
    host.automate (snapshot, snapshotPosition (0));
    ASSERT_TRUE (host.runUntil ([&]
                                { return std::abs (host.param (loBoostCh1).getValue() - 0.2f) < 1.0e-6f
                                         && std::abs (host.param (loBoostCh2).getValue() - 0.7f) < 1.0e-6f; },
                                "snapshot 1's values back"));
    EXPECT_NEAR (host.param (loBoostCh1).getValue(), 0.2f, 1.0e-6f);
    EXPECT_NEAR (host.param (loBoostCh2).getValue(), 0.7f, 1.0e-6f);
}

TEST (HostSnapshots, LinkingOnFromTheHostCopiesNothing)
{
    qkhost::PluginHost host;
    ASSERT_TRUE (host);

    // Linking is switched off first, so the two gains can be set apart, and then switched back on.
    host.automate (channelLinked, 0.0f);
    host.automate (gainCh1, 0.75f);
    host.automate (gainCh2, 0.25f);
    host.automate (channelLinked, 1.0f);
    // Gives the plug-in time to act on the relink before checking that neither gain was copied
    // onto the other.
    host.run (300);

    EXPECT_NEAR (host.param (gainCh1).getValue(), 0.75f, 1.0e-6f);
    EXPECT_NEAR (host.param (gainCh2).getValue(), 0.25f, 1.0e-6f);
}
