#include "platform/link/ABLLink.h"
#include "platform/link/HostTime.h"

#include <ableton/Link.hpp>
#include <gtest/gtest.h>

#include <filesystem>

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

namespace {

std::size_t threadCount()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

} // namespace

// The network session's threads wake several times a second even while it is off: none starts until the
// user's setting is on, and the session then starts from the timeline kept so far.
TEST(ABLLink, StartsNoThreadUntilTheSettingIsOnThenCarriesTheTimeline)
{
    const std::size_t before = threadCount();
    ABLLinkRef link = ABLLinkNew(120.0, 4.0);
    ABLLinkSetActive(link, true);
    const std::uint64_t t0 = hosttime::now();
    const std::uint64_t second = static_cast<std::uint64_t>(hosttime::ticksPerSecond());
    EXPECT_NEAR(ABLLinkResetBeatTime(link, 8.0, t0), 8.0, 1e-6);
    ABLLinkProposeTempo(link, 90.0, t0);
    EXPECT_NEAR(ABLLinkBeatTimeAtHostTime(link, t0 + second), 9.5, 1e-3);
    EXPECT_DOUBLE_EQ(ABLLinkGetSessionTempo(link), 90.0);
    EXPECT_EQ(threadCount(), before) << "no thread while the setting is off";

    // Inactive, so nothing leaves the machine; the setting alone starts the session.
    ABLLinkSetActive(link, false);
    ABLLinkSetEnabled(link, true);
    EXPECT_GT(threadCount(), before);
    EXPECT_DOUBLE_EQ(ABLLinkGetSessionTempo(link), 90.0);
    EXPECT_NEAR(ABLLinkBeatTimeAtHostTime(link, t0 + second), 9.5, 1e-3);
    EXPECT_NEAR(ABLLinkBeatTimeAtHostTime(link, t0 + 3 * second), 12.5, 1e-3);
    ABLLinkSetEnabled(link, false);
    ABLLinkDelete(link);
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
