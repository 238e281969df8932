// The hint manager on the headless host: counting events in the user defaults, the show rule of each hint
// (start, window, completion and dependent events), cancel and completion posts, one bubble per event,
// taps that retire a hint, and the 64-bit end of the showing window.
#include "Common/Utils/ToolTipManager/DVToolTipManager.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <limits>

using namespace ui;

namespace {

// Each string is both the name of an event and the user defaults key its count or completion is
// read back from.
constexpr const char* kAdded = "DVToolTipEventSceneAddedV2";
constexpr const char* kDuplicate = "DVToolTipEventSceneDuplicate";
constexpr const char* kStep = "DVToolTipEventStepMode";
constexpr const char* kStepComplete = "DVToolTipEventStepModeComplete";
constexpr const char* kArp = "kToolTipEventArpPage";
constexpr const char* kArpComplete = "kToolTipEventArpPageComplete";

// The counter gives each call in this process a path of its own, so counts from one stage do not
// reach the next. DRUMVALE_ROOT has to be set, since a path cannot be built from a null pointer.
std::string freshDefaultsPath()
{
    // Inside the test run's own sandbox root.
    static std::atomic<int> n{0};
    const std::filesystem::path dir =
        std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / "tooltip-defaults";
    std::filesystem::create_directories(dir);
    return (dir / ("defaults-" + std::to_string(n++) + ".plist")).string();
}

struct Stage
{
    test::HeadlessHost host;
    Ref<ViewController> root = make<ViewController>();
    foundation::UserDefaults defaults{freshDefaultsPath()};
    // Members are built in the order they are declared, so defaults has to stay above the manager
    // that is constructed from it.
    DVToolTipManager manager{defaults, foundation::NotificationCenter::defaultCenter(), true};

    Stage()
    {
        host.setRoot(root);
        manager.setParentView(root->viewRef());
    }
    // postEvent is static and names no manager; the stage's manager hears it through the
    // notification centre it was given.
    void event(const char* name) { DVToolTipManager::postEvent(name, {400, 300}); }
    // Each visible hint adds its event name and a space, so a comparison with one name also proves
    // that no other hint is showing.
    std::string showing()
    {
        std::string out;
        for (auto& v : manager.toolTipViews())
            if (v->isShowing()) out += v->toolTipItem()->eventName + " ";
        return out;
    }
    // The extra second lets the fade itself run out, because a bubble that is fading still counts
    // as showing.
    void settle() { host.advance(DVToolTipView::kFadeDelay + 1); }
};

} // namespace

TEST(DVToolTipManager, SceneHintsShowOnceForWhicheverEventComesFirst)
{
    {
        Stage st;
        st.event(kAdded);
        EXPECT_EQ(st.defaults.integerForKey(kAdded), 1);
        EXPECT_EQ(st.showing(), std::string(kAdded) + " ");
        EXPECT_EQ(st.manager.toolTipViews().front()->superview(), &st.root->view());
        st.settle();
        EXPECT_EQ(st.showing(), "") << "it fades by itself after 3 s";
        st.event(kAdded);
        st.event(kDuplicate);
        EXPECT_EQ(st.showing(), "");
        // Events are still counted after the hint has retired, here to 2 and 1.
        EXPECT_EQ(st.defaults.integerForKey(kAdded), 2);
        EXPECT_EQ(st.defaults.integerForKey(kDuplicate), 1);
    }
    {
        Stage st;
        // Had these ten cancels been counted as scene events, the duplicate below would no longer
        // be the first and its hint would stay away.
        for (int i = 0; i < 10; ++i) DVToolTipManager::postCancelEvent(kAdded);
        EXPECT_FALSE(st.defaults.contains(kAdded)) << "cancels are not counted";
        st.event(kDuplicate);
        EXPECT_EQ(st.showing(), std::string(kDuplicate) + " ");
        st.settle();
        st.event(kAdded);
        EXPECT_EQ(st.showing(), "") << "the duplicate came first";
    }
}

TEST(DVToolTipManager, StepModeHintUntilCompletedOrTapped)
{
    // Both rounds run the same steps and differ only in how the hint is retired: a completion post
    // or a tap.
    for (bool byTap : {false, true}) {
        SCOPED_TRACE(byTap);
        Stage st;
        st.event(kStep);
        EXPECT_TRUE(st.manager.isShowingToolTip());
        st.event(kStep); // again while it shows: one bubble, counted
        EXPECT_EQ(st.manager.toolTipViews().size(), 1u);
        EXPECT_EQ(st.defaults.integerForKey(kStep), 2);
        // A cancel hides the bubble without completing the hint, so the next event shows it again.
        DVToolTipManager::postCancelEvent(kStep);
        st.settle();
        EXPECT_FALSE(st.manager.isShowingToolTip());
        st.event(kStep);
        st.host.advance(0.5);
        ASSERT_TRUE(st.manager.isShowingToolTip()) << "shows on every appearance";
        if (byTap) {
            st.host.tap(*st.manager.toolTipViews().front(), true);
            // The tap leaves a true bool under the completion key, while the post in the other
            // branch leaves a count of 1. Either one keeps the hint away from then on.
            EXPECT_TRUE(st.defaults.boolForKey(kStepComplete));
        } else {
            DVToolTipManager::postCancelEventForCompletion(kStepComplete);
            EXPECT_EQ(st.defaults.integerForKey(kStepComplete), 1);
        }
        st.settle();
        EXPECT_FALSE(st.manager.isShowingToolTip()) << "the completion fades it";
        st.event(kStep);
        EXPECT_FALSE(st.manager.isShowingToolTip()) << "never again";
    }
}

TEST(DVToolTipManager, ArpCompletionFadesTheShowingHint)
{
    Stage st;
    st.event(kArp);
    st.host.advance(0.5);
    EXPECT_EQ(st.showing(), std::string(kArp) + " ");
    DVToolTipManager::postCancelEventForCompletion(kArpComplete);
    st.settle();
    EXPECT_EQ(st.showing(), "");
    st.event(kArp);
    EXPECT_EQ(st.showing(), "");
}

TEST(DVToolTipManager, ShowRuleWindowIsSummedIn64Bits)
{
    foundation::UserDefaults defaults(freshDefaultsPath());
    DVToolTipItem item;
    item.eventName = "E";
    item.defaults = &defaults;
    struct Case
    {
        std::int32_t start, forCount;
        std::int64_t count;
        bool shows;
    };
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // A hint shows while the count is at least start and below start + forCount. With 2 and 3 the
    // counts 2 to 4 show, so 1 and 5 are refused. In the third row the end is 5 + 2147483647 =
    // 2147483652, which does not fit in 32 bits.
    for (auto c : std::to_array<Case>({{0, kMax, 0, true},
                                       {1, kMax, 1, true},
                                       {5, kMax, 7, true}, // a 32-bit sum would wrap negative and refuse
                                       {1, 1, 1, true},
                                       {1, 1, 2, false},
                                       {2, 3, 1, false},
                                       {2, 3, 5, false}})) {
        SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.count));
        item.startShowingAtEventCount = c.start;
        item.showForCount = c.forCount;
        EXPECT_EQ(item.shouldShowTip("E", c.count), c.shows);
    }
    EXPECT_FALSE(item.shouldShowTip("F", 1));
    item.startShowingAtEventCount = 0;
    item.dependentEventName = "D";
    // Start is now 0 and forCount is still 3 from the last row, so a count of 1 lies inside the
    // window. Only the presence of the dependent key, even with the value 0, can refuse the hint.
    defaults.setInteger("D", 0); // any value at all
    EXPECT_FALSE(item.shouldShowTip("E", 1));
}

TEST(DVToolTipManager, WithoutAParentTheBubbleIsMadeButNotSeen)
{
    test::HeadlessHost host;
    foundation::UserDefaults defaults(freshDefaultsPath());
    DVToolTipManager manager(defaults, foundation::NotificationCenter::defaultCenter(), false);
    DVToolTipManager::postEvent(kStep, {10, 10});
    ASSERT_EQ(manager.toolTipViews().size(), 1u);
    // setParentView was not called, so the event creates its bubble but there is no view to put it
    // in.
    EXPECT_EQ(manager.toolTipViews().front()->superview(), nullptr);
    EXPECT_EQ(manager.tipItems()[1]->xOffset, 0) << "the step-mode hint's phone offset";
}
