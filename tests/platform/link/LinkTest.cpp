#include "platform/link/ABLLink.h"
#include "platform/link/HostTime.h"

#include <ableton/Link.hpp>
#include <gtest/gtest.h>

// The session is never enabled here, so nothing leaves the machine: the timeline is local.
TEST(ABLLink, LocalTimelineFollowsProposalsAndResets)
{
    ABLLinkRef link = ABLLinkNew(120.0, 4.0);
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(ABLLinkIsEnabled(link));
    EXPECT_FALSE(ABLLinkIsConnected(link));
    EXPECT_DOUBLE_EQ(ABLLinkGetSessionTempo(link), 120.0);

    const std::uint64_t t0 = hosttime::now();
    const double beat = ABLLinkResetBeatTime(link, 8.0, t0);
    EXPECT_NEAR(beat, 8.0, 1e-6);
    // Half a second later at 120 BPM: one beat on.
    const std::uint64_t half = static_cast<std::uint64_t>(0.5 * hosttime::ticksPerSecond());
    EXPECT_NEAR(ABLLinkBeatTimeAtHostTime(link, t0 + half), 9.0, 1e-3);

    // The render side sees its own proposal at once; the main thread's view follows asynchronously.
    ABLLinkProposeTempo(link, 60.0, t0);
    EXPECT_NEAR(ABLLinkBeatTimeAtHostTime(link, t0 + 2 * half) - ABLLinkBeatTimeAtHostTime(link, t0), 1.0,
                1e-3);
    ABLLinkDelete(link);
}

TEST(ABLLink, EnabledFlagAndCallback)
{
    ABLLinkRef link = ABLLinkNew(100.0, 4.0);
    struct Seen
    {
        int calls = 0;
        bool last = false;
    } seen;
    ABLLinkSetIsEnabledCallback(
        link,
        [](bool on, void* context) {
            auto* s = static_cast<Seen*>(context);
            ++s->calls;
            s->last = on;
        },
        &seen);
    ABLLinkSetEnabled(link, true);
    EXPECT_TRUE(ABLLinkIsEnabled(link));
    EXPECT_FALSE(ABLLinkIsConnected(link)); // inactive: no peers
    ABLLinkSetEnabled(link, false);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_FALSE(seen.last);
    ABLLinkDelete(link);
    // Null sessions are harmless: the engine runs without one in tests and mixdowns.
    EXPECT_DOUBLE_EQ(ABLLinkResetBeatTime(nullptr, 3.0, 0), 3.0);
    EXPECT_FALSE(ABLLinkIsConnected(nullptr));
}

// Host times handed to the session must be on its own clock: a beat read at "now" in host time is the
// beat of the session's "now".
TEST(ABLLink, HostTimeIsTheSessionClock)
{
    ableton::Link session(120.0);
    const auto linkNow = session.clock().micros().count();
    const auto hostNow = static_cast<std::int64_t>(hosttime::now() / 1000u);
    EXPECT_NEAR(static_cast<double>(hostNow - linkNow), 0.0, 10'000.0);
}
