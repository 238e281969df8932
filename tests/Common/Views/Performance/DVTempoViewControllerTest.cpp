// The tempo panel and its Link settings host on the headless host with the application's session: tap
// tempo on an injected clock and on the voice engine's own counter with the transport stopped, the one
// undo point per visit, the metronome switches, and the Link settings sliding in and back.
#include "Common/Views/Performance/DVTempoViewController.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/MetronomeInfo.h"
#include "Common/Views/Controls/Slider/DVLineSlider.h"
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"
#include "tests/Common/Views/Performance/PerformanceSession.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace ui;

namespace {

// Works the tempo panel by touch and compares the session's tempo, undo points and metronome with
// what the panel shows. Tap tempo measures time in frames, and the tests feed it from three
// clocks: a counter moved by hand, the voice engine's rendered frames, and the host's own time.
// Presenter counts the panel's delegate calls, which shows whether the panel handled the Link
// settings itself, as on the tablet, or passed them on, as on phones. The TempoPanel fixture opens
// and closes the panel; a visit between the two is the unit for undo.
struct Presenter : DVTempoDelegate
{
    int closes = 0, opens = 0, backs = 0, dones = 0;
    void tempoShouldClose() override { ++closes; }
    void didOpenAbletonLink() override { ++opens; }
    void didAbletonLinkDone() override { ++dones; }
    void didAbletonLinkBack() override { ++backs; }
};

struct TempoPanel : perftest::PerformanceSession
{
    std::shared_ptr<DVTempoViewController> panel;
    Presenter presenter;
    // Time for the injected clock, in frames. It moves only in tapAfter(), so the time a test
    // spends elsewhere does not count between taps.
    std::uint32_t frames = 5'000'000;

    // The clock reads `frames` through the fixture at the moment of a tap, so later changes are
    // seen. With false the panel keeps its own source, the engine's frame counter.
    void open(bool injectedClock = true)
    {
        panel = std::make_shared<DVTempoViewController>();
        panel->setDelegate(&presenter);
        if (injectedClock) panel->setFrameClock([this] { return frames; });
        screen->addChild(panel);
        screen->view().addSubview(panel->viewRef());
        host->runUntilIdle();
    }
    // The panel object is kept, but its visit is over: the undo point for a changed tempo has been
    // recorded by the time this returns.
    void close()
    {
        panel->view().removeFromSuperview();
        panel->removeFromParent();
        host->runUntilIdle();
    }
    // The clock moves first, so that the tap sees the full gap since the one before. This has no
    // effect on the gap when the panel runs on another clock.
    void tapAfter(double seconds)
    {
        frames += static_cast<std::uint32_t>(std::lround(seconds * DVTempoViewController::kFramesPerSecond));
        host->tap(*panel->tapButton());
    }
};

TEST_F(TempoPanel, TapsSetTheTempoOnTheFourthTapOfASeries)
{
    open();
    // Each step: the time since the previous tap, then the tempo expected after the tap; `reset` sets the
    // tempo to 90 after the tap so that a later tap that changes nothing shows.
    struct Step
    {
        double after;
        float want;
        bool reset = false;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Four taps give three gaps, and each new gap is averaged with the mean so far: 0.5, 0.5 and
    // 0.25 s give 0.5, then (0.5 + 0.25) / 2 = 0.375 s, and 60 / 0.375 is 160. A plain mean of the
    // three would give 144. After the fourth tap a new series begins, so in the first case the
    // next change comes with the eighth tap.
    const std::vector<Case> cases{
        {"half seconds",
         {{5, 90}, {0.5, 90}, {0.5, 90}, {0.5, 120, true}, {0.5, 90}, {0.5, 90}, {0.5, 90}, {0.5, 120}}},
        {"running mean", {{5, 90}, {0.5, 90}, {0.5, 90}, {0.25, 160}}},
        {"a pause restarts", {{5, 90}, {0.5, 90}, {0.5, 90}, {3.5, 90}, {0.5, 90}, {0.5, 90}, {0.5, 120}}},
        {"fastest", {{5, 90}, {0.06, 90}, {0.06, 90}, {0.06, 999}}},
        {"slowest", {{5, 90}, {3.0, 90}, {3.0, 90}, {3.0, 20}}},
        {"just over three seconds", {{5, 90}, {3.01, 90}, {3.0, 90}, {3.0, 90}, {3.0, 20}}},
    };
    // The last cases mark the limits. Gaps of 0.06 s would be 1000 bpm and are held at 999.
    // Exactly 3.0 s still belongs to a series and gives 20 bpm, while 3.01 s starts a new one,
    // which then needs three more taps.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->SetBpm(90);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i + 1);
            tapAfter(c.steps[i].after);
            EXPECT_EQ(session->GetBpm(), c.steps[i].want);
            if (c.steps[i].reset) session->SetBpm(90);
        }
        tapAfter(10); // ends the series
    }
}

TEST_F(TempoPanel, TapsWithTheTransportStoppedClockOnTheEnginesFrames)
{
    // The voice engine renders live notes while the transport is stopped, so its frame counter runs on.
    OfflineRenderer renderer(session->GetAudioControl());
    std::vector<tStereo16bit> out;
    ASSERT_FALSE(session->IsPlaying());
    // The counter may have any value here, so only its growth is compared; unsigned subtraction
    // keeps that right even across a wrap.
    const std::uint32_t before = session->GetRenderedFrameCount();
    renderer.render(out, 22050, 256);
    ASSERT_EQ(session->GetRenderedFrameCount() - before, 22050u);

    open(false);
    session->SetBpm(90);
    for (int tap = 1; tap <= 4; ++tap) {
        SCOPED_TRACE(tap);
        // The 200000 frames before the first tap are about 4.5 s at 44100 frames a second, longer
        // than the pause that ends a series. The gaps after it give 60 / 0.375 = 160 on the fourth
        // tap.
        renderer.render(out, tap == 1 ? 200000 : 16537, 256); // 0.375 s between the taps of the series
        host->tap(*panel->tapButton());
        EXPECT_EQ(session->GetBpm(), tap < 4 ? 90.f : 160.f);
    }
    EXPECT_FALSE(session->IsPlaying());
}

TEST_F(TempoPanel, OneUndoPointPerVisitThatChangedTheTempo)
{
    struct Case
    {
        const char* name;
        std::vector<float> wheels; // values the wheels report during the visit
        bool tapSeries;
        std::size_t added;
    };
    // However many changes a visit makes, it adds one undo point, and none when the tempo ends
    // where it began: 100 to 133 and back to 100 counts as unchanged.
    for (const Case& c : std::to_array<Case>({{"wheels and taps", {130, 131}, true, 1},
                                              {"wheels only", {110}, false, 1},
                                              {"back to the start", {133, 100}, false, 0},
                                              {"nothing", {}, false, 0}})) {
        SCOPED_TRACE(c.name);
        session->SetBpm(100);
        open();
        const std::size_t undo = session->GetUndoCount();
        // Calls the panel's picker callback directly, as if the wheels had been turned to the
        // value.
        for (float v : c.wheels) panel->bpmPickerDidChangeValue(panel->bpmPicker(), v);
        // The gap of 5 s starts a fresh series, and the three of 0.5 s then set 120 over the
        // wheels' last value.
        if (c.tapSeries)
            for (double t : {5.0, 0.5, 0.5, 0.5}) tapAfter(t);
        // Read before closing, since the undo text has to name the tempo at the end of the visit,
        // with one decimal: "Changed BPM - 120.0" after the taps.
        const float tempo = session->GetBpm();
        close();
        EXPECT_EQ(session->GetUndoCount(), undo + c.added);
        if (c.added == 1) {
            char text[64];
            std::snprintf(text, sizeof text, "Changed BPM - %.1f", static_cast<double>(tempo));
            EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), text);
        }
    }
}

TEST_F(TempoPanel, WheelsFollowTheTempoAndTheSwitchesTheSession)
{
    session->SetBpm(87.4f);
    open();
    // The wheels show whole numbers, so 87.4 appears as 87.
    EXPECT_EQ(panel->bpmPicker().number(), 87);
    // Set on the session, not on the panel. The panel has to pick up the new tempo itself within
    // the second that follows.
    session->SetBpm(141);
    host->advance(1);
    EXPECT_EQ(panel->bpmPicker().number(), 141);

    host->tap(*panel->quantizeSwitch());
    host->flushAnimations();
    // Compared with the switch rather than a fixed value, so the test does not depend on the
    // session's initial quantize setting. The second tap must then give the opposite.
    EXPECT_EQ(session->GetQuantize(), panel->quantizeSwitch()->isOn());
    const bool quantize = session->GetQuantize();
    host->tap(*panel->quantizeSwitch());
    host->flushAnimations();
    EXPECT_EQ(session->GetQuantize(), !quantize);

    host->tap(*panel->metronomeSwitch());
    host->runUntilIdle();
    EXPECT_TRUE(ProjectInfo::get().getMetronome().isMetronomeOn());
}

TEST_F(TempoPanel, MetronomeChangesFromTheEngineSetTheSwitchesSilently)
{
    open();
    // Sends the notification a metronome change would send, but leaves the metronome itself
    // untouched. That is why its state can show below whether the panel wrote anything back.
    auto post = [](bool enabled, bool on) {
        foundation::Dictionary info;
        info.set(std::string(MetronomeInfo::kEnabledKey), enabled);
        info.set(std::string(MetronomeInfo::kOnKey), on);
        foundation::NotificationCenter::defaultCenter().post(std::string(MetronomeInfo::kChangedNotification),
                                                             nullptr, {}, info);
    };
    struct Case
    {
        bool enabled, on;
        bool switchesEnabled, switchOn;
    };
    // The order matters. The first case turns the switch on; the second reports "off" while
    // disabled, and the switch stays on from before; the third enables it again and now takes over
    // the "off".
    for (const Case& c :
         std::to_array<Case>({{true, true, true, true},
                              {false, false, false, true}, // disabled: the switch keeps its place
                              {true, false, true, false}})) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.on);
        post(c.enabled, c.on);
        EXPECT_EQ(panel->metronomeSwitch()->isEnabled(), c.switchesEnabled);
        EXPECT_EQ(panel->autoEnableSwitch()->isEnabled(), c.switchesEnabled);
        EXPECT_EQ(panel->metronomeSwitch()->isOn(), c.switchOn);
        EXPECT_TRUE(uiprobe::near(panel->metronomeLabel()->textColor(),
                                  c.switchesEnabled ? UIColorDVAdditional::textEnabledColor()
                                                    : UIColorDVAdditional::textDisabledColor()));
        // Set silently: the engine's own state is not written back.
        EXPECT_FALSE(ProjectInfo::get().getMetronome().isMetronomeOn());
    }
}

TEST_F(TempoPanel, LinkSettingsSlideInAndBackOnTheTablet)
{
    open();
    // The two groups of controls sit side by side, one width apart, and slide together: -W and 0
    // with the Link settings shown, 0 and W after Back.
    const double W = panel->clippingView()->frame().width();
    EXPECT_EQ(panel->abletonLinkLabel()->text(), "Disabled");
    host->tap("Ableton Link");
    host->flushAnimations();
    ASSERT_NE(panel->abletonLinkViewController(), nullptr);
    EXPECT_EQ(panel->tempoControlsView()->frame().minX(), -W);
    EXPECT_EQ(panel->linkControlsView()->frame().minX(), 0);
    // Kept to compare addresses later: opening the settings a second time must bring back the same
    // controller.
    auto* host1 = panel->abletonLinkViewController();
    host->tap("Back");
    host->flushAnimations();
    EXPECT_EQ(panel->tempoControlsView()->frame().minX(), 0);
    EXPECT_EQ(panel->linkControlsView()->frame().minX(), W);
    host->tap("Ableton Link");
    host->flushAnimations();
    EXPECT_EQ(panel->abletonLinkViewController(), host1); // made once
    EXPECT_EQ(presenter.closes, 0);
    // On the tablet, Done in the Link settings closes the whole tempo panel, while Back returned
    // to the tempo controls without asking for a close.
    host->tap("Done");
    EXPECT_EQ(presenter.closes, 1);
    // The counters can only grow, so a sum of 0 means that none of the three Link callbacks came.
    EXPECT_EQ(presenter.opens + presenter.backs + presenter.dones, 0);
}

TEST_F(TempoPanel, OnPhonesThePresenterShowsTheLinkSettings)
{
    restart("iphone6");
    open();
    host->tap("Ableton Link");
    // On the phone the panel just reports the tap and makes no Link controller of its own.
    EXPECT_EQ(presenter.opens, 1);
    EXPECT_EQ(panel->abletonLinkViewController(), nullptr);
    // The presenter's own Link host reports to the panel, which hands it on.
    auto linkHost = std::make_shared<DVAbletonLinkViewController>();
    // The panel is the delegate here and passes Back and Done on to the presenter. Unlike on the
    // tablet, Done does not ask for the tempo panel to close.
    linkHost->setDelegate(panel.get());
    screen->view().addSubview(linkHost->viewRef());
    host->runUntilIdle();
    host->tap("Back");
    host->tap("Done");
    EXPECT_EQ(presenter.backs, 1);
    EXPECT_EQ(presenter.dones, 1);
    EXPECT_EQ(presenter.closes, 0);
}

TEST_F(TempoPanel, ATouchOutsideTheBoxCloses)
{
    open();
    const Rect box = panel->tempoView()->frame();
    host->tap(*panel->tapButton());
    EXPECT_EQ(presenter.closes, 0);
    // The point lies within the box's width but 40 below its bottom edge. The tap on the button
    // before it shows that a touch inside the box does not close the panel.
    const int finger = host->touchDown({box.minX() + 5, box.maxY() + 40});
    host->up(finger);
    EXPECT_EQ(presenter.closes, 1);
}

TEST_F(TempoPanel, FourTapsShowTheTempoOnTheWheels)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        restart(profile);
        session->SetBpm(96);
        open(false);
        // The user's taps on the host's clock.
        panel->setFrameClock([this] {
            return static_cast<std::uint32_t>(
                std::lround(host->now() * DVTempoViewController::kFramesPerSecond));
        });
        host->advance(4);
        for (int tap = 0; tap < 4; ++tap) {
            // No wait before the first tap, so four taps have three gaps of 0.5 s, which is 120
            // bpm.
            if (tap > 0) host->advance(0.5);
            host->up(host->touchDown(host->center("Tap")));
        }
        // Gives the wheels time to follow the new tempo before they are read and rendered.
        host->advance(1);
        EXPECT_EQ(session->GetBpm(), 120);
        EXPECT_EQ(panel->bpmPicker().number(), 120);
        std::vector<uiprobe::PageCell> cells{
            {"after four taps 0.5 s apart", host->render(*panel->tempoView())}};
        host->tap("Ableton Link");
        host->flushAnimations();
        if (std::string(profile) == "ipad") {
            cells.push_back({"Link settings", host->render(*panel->tempoView())});
        } else {
            // On the phone the panel does not show the settings itself, so a Link controller is
            // put on the screen for the picture alone, without a delegate.
            auto linkHost = std::make_shared<DVAbletonLinkViewController>();
            screen->view().addSubview(linkHost->viewRef());
            host->runUntilIdle();
            cells.push_back({"Link settings", host->render(linkHost->view())});
        }
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("tempo_panel_") + profile + ".png",
                                               std::string("Tempo panel, ") + profile, cells, 2)
                         .empty());
    }
}

} // namespace
