// The loop switch: presses step the state and report it unless the delegate refuses (recording), other
// states keep their images, the device picks the artwork, and a tap by its label reaches the delegate.
#include "Common/Views/SceneTimeline/DVSceneTimelineLoopButton.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineMetrics.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ui;

namespace {

// Taps the loop switch through a host window and checks its state, its reports and its images.
// This delegate plays the owner: the switch may change only while `recording` is false, and each
// report is kept in order, so a test sees both how many came and which state they carried. State 0
// is on and 1 is off.
struct Delegate : DVSceneTimelineLoopButtonDelegate
{
    bool recording = false;
    std::vector<int> reported;
    void buttonStateChanged(int state) override { reported.push_back(state); }
    bool loopStateCanChange() override { return !recording; }
};

} // namespace

TEST(DVSceneTimelineLoopButton, PressStepsTheStateUnlessRecording)
{
    test::HeadlessHost host;
    struct Case
    {
        const char* name;
        int from;
        bool recording, withDelegate;
        int to;
        std::vector<int> reported;
    } cases[] = {
        {"on to off", 0, false, true, 1, {1}},        {"off to on", 1, false, true, 0, {0}},
        {"recording keeps on", 0, true, true, 0, {}}, {"recording keeps off", 1, true, true, 1, {}},
        {"no delegate", 1, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = make<DVSceneTimelineLoopButton>(Rect(0, 0, 44, 44), "arranger_loop_");
        Delegate delegate;
        delegate.recording = c.recording;
        if (c.withDelegate) button->setDelegate(&delegate);
        // The delegate is already set here, yet "off to on" expects just {0}: setting the state
        // from code is not reported, only a press is.
        button->setState(c.from);
        host.window().addSubview(button);
        host.tap(DVSceneTimelineLoopButton::kAccessibilityLabel);
        EXPECT_EQ(button->state(), c.to);
        EXPECT_EQ(delegate.reported, c.reported);
        // The next case's button has the same label, and the tap finds its target by label, so
        // this one has to leave the window first.
        button->removeFromSuperview();
    }
}

TEST(DVSceneTimelineLoopButton, ImagesFollowStateAndDevice)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        const std::string prefix = std::string(profile) == "ipad" ? "arranger_loop_" : "iph_arranger_loop_";
        // The artwork the strip's table names for the device.
        DVSceneTimelineLoopButton button({0, 0, 44, 44},
                                         sceneTimelineMetrics(host.profile()).loopImagePrefix);
        EXPECT_EQ(button.makeImageName("on.png"), prefix + "on.png");
        const Ref<Image> on = Image::named(prefix + "on.png");
        const Ref<Image> off = Image::named(prefix + "off.png");
        // If the artwork failed to load, both sides of the comparisons below could be null and
        // still match.
        ASSERT_TRUE(on && off);
        EXPECT_EQ(button.button().imageForState(kStateNormal), on);
        EXPECT_EQ(button.button().imageForState(kStateHighlighted), Image::named(prefix + "on_pressed.png"));
        button.setState(1);
        EXPECT_EQ(button.button().imageForState(kStateNormal), off);
        EXPECT_EQ(button.button().imageForState(kStateHighlighted), Image::named(prefix + "off_pressed.png"));
        // 5 is neither on nor off. The button showed the off images before, so those have to
        // remain.
        button.setState(5);
        EXPECT_EQ(button.button().imageForState(kStateNormal), off) << "other states leave the images";
    }
}
