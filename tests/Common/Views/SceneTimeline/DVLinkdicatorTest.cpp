// The Link indicator against the session: off, waiting for peers (the pulse) and linked (the phase meter)
// with their fades, the pulse held back in the background, the meter's fill through the count-in, and
// destruction while animations run.
#include "Common/Views/SceneTimeline/DVLinkdicator.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/link/ABLLink.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class Linkdicator : public testing::Test
{
protected:
    // Start-up makes the session's Link object.
    void SetUp() override { createSessionMgr().Initialize(); }
    void TearDown() override
    {
        ABLLinkSetEnabled(g_sessionMgr->GetLinkRef(), false);
        destroySessionMgr();
    }

    // The user switches Link on or off; the engine reports it on the main loop.
    void setLinkEnabled(test::HeadlessHost& host, bool on)
    {
        ABLLinkSetEnabled(g_sessionMgr->GetLinkRef(), on);
        host.runUntilIdle();
        ASSERT_EQ(g_sessionMgr->IsLinkEnabled(), on);
    }
    // A peer joins or leaves: the engine's report of it (no second Link peer runs in a test).
    static void reportConnected(bool connected)
    {
        foundation::Dictionary info;
        info["state"] = foundation::Value(connected);
        foundation::NotificationCenter::defaultCenter().post(sessionnote::kAbletonLinkConnectedChanged,
                                                             nullptr, {}, std::move(info));
    }
};

} // namespace

TEST(DVPhaseMeter, FillsOverFourBeatsCountingInFromTheNextDownbeat)
{
    const struct
    {
        double beats, fraction;
    } cases[] = {{0, 0},       {1, 0.25},  {3.999, 0.99975}, {4, 0},
                 {5.5, 0.375}, {-1, 0.75}, {-4.5, 0.875},    {-4, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(DVPhaseMeter::filledFraction(c.beats), c.fraction, 1e-9) << c.beats << " beats";
}

TEST_F(Linkdicator, OffWaitingLinkedWaitingOff)
{
    test::HeadlessHost host;
    auto indicator = make<DVLinkdicator>(Rect(10, 10, 40, 12));
    host.window().addSubview(indicator);
    indicator->start();
    EXPECT_EQ(indicator->state(), DVLinkdicator::kOff);
    EXPECT_EQ(indicator->offlineBlinker().alpha(), 0);
    EXPECT_EQ(indicator->phaseMeter().alpha(), 0);

    // Waiting for peers: the block fades in over 1 s, then pulses between 0.8 and 0.2 every 2 s.
    setLinkEnabled(host, true);
    EXPECT_EQ(indicator->state(), DVLinkdicator::kNoPeers);
    host.advance(0.5);
    EXPECT_GT(indicator->offlineBlinker().presentationAlpha(), 0.1);
    EXPECT_LT(indicator->offlineBlinker().presentationAlpha(), 0.7);
    host.advance(0.55);
    EXPECT_TRUE(indicator->isPulsing());
    host.advance(0.98);
    EXPECT_NEAR(indicator->offlineBlinker().presentationAlpha(), 0.2, 0.05);
    host.advance(1.0);
    EXPECT_NEAR(indicator->offlineBlinker().presentationAlpha(), 0.8, 0.05);
    EXPECT_FALSE(indicator->phaseMeter().isStarted());

    // Linked: the pulse goes, the meter fades in within 0.2 s and runs.
    reportConnected(true);
    EXPECT_EQ(indicator->state(), DVLinkdicator::kLinked);
    EXPECT_TRUE(indicator->phaseMeter().isStarted());
    host.advance(0.25);
    EXPECT_EQ(indicator->phaseMeter().presentationAlpha(), 1);
    EXPECT_EQ(indicator->offlineBlinker().presentationAlpha(), 0);
    host.advance(3);
    EXPECT_FALSE(indicator->isPulsing());
    EXPECT_EQ(indicator->offlineBlinker().presentationAlpha(), 0) << "no pulse while linked";

    // The last peer leaves: the meter fades out and stops, the pulse comes back.
    reportConnected(false);
    EXPECT_EQ(indicator->state(), DVLinkdicator::kNoPeers);
    host.advance(0.25);
    EXPECT_FALSE(indicator->phaseMeter().isStarted());
    EXPECT_EQ(indicator->phaseMeter().presentationAlpha(), 0);
    EXPECT_TRUE(indicator->isPulsing());

    // Off: everything fades out.
    setLinkEnabled(host, false);
    EXPECT_EQ(indicator->state(), DVLinkdicator::kOff);
    host.advance(0.25);
    EXPECT_FALSE(indicator->isPulsing());
    EXPECT_EQ(indicator->offlineBlinker().presentationAlpha(), 0);
    host.advance(3);
    EXPECT_EQ(indicator->offlineBlinker().presentationAlpha(), 0);

    // Stopped, the indicator no longer follows the engine.
    indicator->stop();
    setLinkEnabled(host, true);
    EXPECT_EQ(indicator->state(), DVLinkdicator::kOff);
    // Started again, it picks up the engine's state.
    indicator->start();
    EXPECT_EQ(indicator->state(), DVLinkdicator::kNoPeers);
}

TEST_F(Linkdicator, LinkedFadeOutThatIsReversedKeepsTheMeterRunning)
{
    test::HeadlessHost host;
    auto indicator = make<DVLinkdicator>(Rect(10, 10, 40, 12));
    host.window().addSubview(indicator);
    indicator->transitionToState(DVLinkdicator::kLinked);
    host.advance(0.3);
    indicator->transitionToState(DVLinkdicator::kOff);
    host.advance(0.05);
    indicator->transitionToState(DVLinkdicator::kLinked);
    host.advance(0.5);
    EXPECT_TRUE(indicator->phaseMeter().isStarted()) << "the fade-out's completion saw the linked state";
    EXPECT_EQ(indicator->phaseMeter().presentationAlpha(), 1);

    // Drawn at the stopped engine's beat 0: the bar is empty at the downbeat.
    host.advance(0.1);
    const Ref<Image> image = host.render(indicator->phaseMeter());
    EXPECT_LT(image->pixel(2, 6).alpha, 0.01);
}

TEST_F(Linkdicator, NoPulseInTheBackgroundAndNoneAfterTheIndicatorIsGone)
{
    test::HeadlessHost host;
    auto indicator = make<DVLinkdicator>(Rect(10, 10, 40, 12));
    host.window().addSubview(indicator);
    indicator->start();
    host.enterBackground();
    setLinkEnabled(host, true);
    host.advance(1.5);
    EXPECT_EQ(indicator->state(), DVLinkdicator::kNoPeers);
    EXPECT_FALSE(indicator->isPulsing());
    host.enterForeground();

    // Waiting again in the foreground, then destroyed mid-pulse: the removed animations' completions find
    // nothing to restart.
    indicator->transitionToState(DVLinkdicator::kOff);
    indicator->transitionToState(DVLinkdicator::kNoPeers);
    host.advance(1.5);
    EXPECT_TRUE(indicator->isPulsing());
    indicator->removeFromSuperview();
    indicator.reset();
    host.advance(1);
    reportConnected(true); // no observer left
    host.runUntilIdle();
}
