// The tablet's performance screen on the headless host: the count-in beat on a scripted music time, the
// clean-up of unused samples on the manual clock, and the right panel it holds relaying group switches to
// the engine.
#include "ipad/Screens/DVPerformanceViewController.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/GroupButtonsPanel/PanelSession.h"
#include "tests/support/TestAppShell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace DVPerformanceScreenTesttest {

using namespace ui;

// Music time units in one beat. The count-in runs on negative times up to zero, so with four beats
// to go -4 * kBeat is the start of beat 1, and -kBeat / 2 = -2048 lies inside beat 4.
constexpr std::int64_t kBeat = 4096;

// The root's part: logs the groups the left control panel is told to follow.
struct Root : DVPerformanceDelegate
{
    // Keeps order and repeats, so comparing it with a one-element list also proves that the group
    // was announced just once.
    std::vector<int> groupsHeard;
    void groupChanged(int g) override { groupsHeard.push_back(g); }
    void leftViewChanged(int) override {}
    void loadPatternEditMenuWithHistorySubmenu() override {}
};

// Members are built in the order they are declared, and that order matters: the session takes the
// defaults, the shell takes the session, the screen takes the shell, and the references below bind
// to fields of the shell.
struct PerformanceScreen : testing::Test
{
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr& session = paneltest::startSession(defaults, "ipad-performance");
    test::HeadlessHost host{DeviceProfile::named("ipad")};
    dvtest::TestAppShell shell{session};
    Ref<DVPerformanceViewController> screen = make<DVPerformanceViewController>(shell);
    // The transport the shell reports, as the test scripts it.
    bool& countIn = shell.transport.countingIn;
    // Like countIn, a reference into the shell's transport: assigning to it changes what the
    // screen reads at its next tick.
    bool& link = shell.transport.linkConnected;
    bool& playing = shell.transport.playing;
    std::int64_t& time = shell.transport.musicTime;
    Root rootPart;
    std::vector<int>& groupsHeard = rootPart.groupsHeard;

    PerformanceScreen()
    {
        // The shell and the delegate are wired before the reload, so whatever the reload calls
        // finds both in place.
        shell.root = screen.get();
        screen->setDelegate(&rootPart);
        host.setRoot(screen);
        screen->reload();
        host.flushAnimations();
    }
    ~PerformanceScreen() override
    {
        // Both references to the screen are dropped before the session stops. Left to the member
        // destructors, the fixture's reference would outlast stopSession.
        host.setRoot(nullptr);
        screen.reset();
        paneltest::stopSession();
    }
    // Folds the view's state into one string: "none" without an image view, "empty" for a view
    // that is hidden or has no picture yet, otherwise the beat number.
    std::string shownImage() const
    {
        const ImageView* v = screen->countInImage();
        if (v == nullptr) return "none";
        if (v->isHidden() || v->image() == nullptr) return "empty";
        return "beat " + std::to_string(screen->countInPos());
    }
};

TEST_F(PerformanceScreen, theCountInShowsTheBeatOfAScriptedMusicTime)
{
    struct Step
    {
        std::int64_t time;
        std::string shown;
    };
    struct Case
    {
        const char* name;
        bool link;
        std::vector<Step> steps;
    };
    // Beat 1 runs from -16384 up to, but not including, -12288. So -3 * kBeat - 100 = -12388 is
    // still beat 1, and -12288 itself opens beat 2.
    const std::vector<Case> cases{
        {"a start on a beat shows that beat at once",
         false,
         {{-4 * kBeat, "beat 1"},
          {-3 * kBeat - 100, "beat 1"},
          {-3 * kBeat, "beat 2"},
          {-kBeat / 2, "beat 4"}}},
        {"a start inside a beat without Link shows that beat", false, {{-3 * kBeat - 1000, "beat 1"}}},
        {"with Link peers a start inside a beat waits for the next beat",
         true,
         {{-3 * kBeat - 1000, "empty"}, {-3 * kBeat - 10, "empty"}, {-3 * kBeat, "beat 2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link = c.link;
        countIn = true;
        screen->processRecording(true);
        // The image view is there as soon as recording starts, before any tick; only its picture
        // may have to wait.
        ASSERT_NE(screen->countInImage(), nullptr);
        for (const Step& s : c.steps) {
            time = s.time;
            host.advance(0.02);
            EXPECT_EQ(shownImage(), s.shown) << s.time;
        }
        // The count-in ends: the image goes by itself.
        countIn = false;
        host.advance(0.02);
        EXPECT_EQ(shownImage(), "none");
        // -1 means that no count-in is running, which is also the state the next case has to start
        // from.
        EXPECT_EQ(screen->countInPos(), -1);
    }
}

TEST_F(PerformanceScreen, theCountInImageSitsCentredOverTheRightPanelAndGoesWhenRecordingStops)
{
    countIn = true;
    time = -4 * kBeat;
    screen->processRecording(true);
    host.advance(0.02);
    const Rect r = screen->rightPanel().view().frame();
    const Rect f = screen->countInImage()->frame();
    EXPECT_EQ(f.size.width, 146);
    EXPECT_EQ(f.size.height, 146);
    // 73 is half of the 146 side, so this compares centres; the tolerance of 1 leaves room for
    // rounding.
    EXPECT_NEAR(f.x() + 73, r.x() + r.width() / 2, 1);
    EXPECT_NEAR(f.y() + 73, r.y() + r.height() / 2, 1);
    EXPECT_NE(screen->countInImage()->image(), nullptr) << "TimerTick_1";
    // countIn is still true and the clock does not move, so it is this call that removes the
    // image, not a tick.
    screen->processRecording(false);
    EXPECT_EQ(screen->countInImage(), nullptr);
    EXPECT_EQ(screen->countInPos(), -1);
}

TEST_F(PerformanceScreen, unusedSamplesAreFreedEveryMinuteOnlyWhileStopped)
{
    auto& pool = ProjectInfo::get().getSamplePool();
    // A loaded sample no channel uses.
    bool found = false;
    SampleData* unused = pool.getSampleData("unused take", &found);
    ASSERT_NE(unused, nullptr);
    ASSERT_TRUE(unused->allocateMemory(441, false, "unused take"));
    // Its loader and its last channel let it go.
    while (unused->getUseCount() >= 0) unused->deleteSample(0);
    // Read after the sample was let go but before any time passes. It must be above zero, or the
    // final "less than held" could never be true.
    const int held = pool.getNumberOfUsedEntriesInSampleData();
    ASSERT_GT(held, 0);
    playing = true;
    // 185 seconds span three full minutes, so a clean-up that ignored the transport would have run
    // by now.
    host.advance(185);
    EXPECT_EQ(pool.getNumberOfUsedEntriesInSampleData(), held) << "never while the transport runs";
    playing = false;
    host.advance(125);
    EXPECT_LT(pool.getNumberOfUsedEntriesInSampleData(), held);
}

TEST_F(PerformanceScreen, aGroupSwitchSelectsTheGroupInTheEngine)
{
    // Drops groups reported while the screen was loading, so that only the switch below is
    // counted.
    groupsHeard.clear();
    auto& panel = screen->rightPanel();
    ASSERT_TRUE(panel.groupViewTryToCallGroup(panel.groupButtonsPanelView(), 2, 0));
    host.flushAnimations();
    EXPECT_EQ(session.GetSelectedGroup(), 2);
    EXPECT_EQ(ProjectInfo::get().getCurrentGroup(), 2);
    EXPECT_EQ(groupsHeard, std::vector<int>{2});
}

} // namespace DVPerformanceScreenTesttest
