// The group's mode-select popup on the headless host with the application's session: where the box goes,
// which mode shows and when saving is offered, taps on covered buttons, and the colour grid sliding in.
#include "Common/Views/Performance/DVModeSelectViewController.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/Views/Controls/DVPatternEditButton.h"
#include "platform/ui/Application.h"
#include "tests/Common/Views/Performance/PerformanceSession.h"
#include "tests/support/FixturePage.h"
#include "tests/support/TestAppShell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

// Plays both parts the popup depends on: its delegate, whose callbacks are written to `calls` as
// short words so that a test can compare their order as well as their number, and the
// application's delegate, which supplies the window and the phone's root. `win` and `root` are
// borrowed pointers that `open` sets anew each time.
struct Host : DVModeSelectDelegate, ApplicationDelegate
{
    std::vector<std::string> calls;
    void modeSelectDidSelectPads(DVModeSelectViewController&) override { calls.push_back("pads"); }
    void modeSelectDidSelectKeys(DVModeSelectViewController&) override { calls.push_back("keys"); }
    void modeSelectDidSelectStream(DVModeSelectViewController&) override { calls.push_back("stream"); }
    void modeSelectDidSelectSave(DVModeSelectViewController&) override { calls.push_back("save"); }
    void modeSelectDidSelectColorIndex(int index) override
    {
        calls.push_back("color " + std::to_string(index));
    }
    void modeSelectShouldClose(DVModeSelectViewController&) override { calls.push_back("close"); }

    Window* window() const override { return win; }
    ViewController* phoneRootController() const override { return root; }
    View* phoneRootView() const override { return root ? &root->view() : nullptr; }
    Window* win = nullptr;
    ViewController* root = nullptr;
};

struct ModeSelect : perftest::PerformanceSession
{
    std::shared_ptr<DVModeSelectViewController> popup;
    Host owner;
    dvtest::TestAppShell shell;

    // The application object is shared by the whole process, while `owner` is a member of this
    // fixture. The delegate is cleared first, so that it does not point at `owner` once the
    // fixture is gone.
    void TearDown() override
    {
        Application::shared().setDelegate(nullptr);
        perftest::PerformanceSession::TearDown();
    }
    // `from` is the frame of the group button that the popup belongs to. The delegate is installed
    // before the popup is built, so the window and root can already be asked for during
    // construction and layout. Each call adds another popup, so a test that opens several on one
    // screen has to remove the former one itself.
    void open(Rect from)
    {
        owner.win = &host->window();
        owner.root = screen.get();
        Application::shared().setDelegate(&owner);
        popup = std::make_shared<DVModeSelectViewController>(shell, DVModeSelectViewController::kLayoutName,
                                                             from);
        popup->setDelegate(&owner);
        screen->addChild(popup);
        screen->view().addSubview(popup->viewRef());
        popup->setTransparentRect(from);
        host->runUntilIdle();
    }
    void setMode(eGroupDataMode mode)
    {
        if (session->GetGroupMode(0) != mode) session->SetGroupMode(0, mode);
    }
};

TEST_F(ModeSelect, TheBoxPointsAtTheGroupButton)
{
    struct Case
    {
        Rect from;
        const char* image;
        double x;
    };
    // The centred box starts 110 points left of the button: 600 gives 490. From a button at 834
    // on, the right-hand image is used and the box moves a further 102 left, so 834 gives 724 -
    // 102 = 622. The rows at 833 and 834 hold the two sides of that limit.
    for (const Case& c :
         std::to_array<Case>({{{944, 700, 80, 60}, "ModeSelectBackgroundRight.png", 834 - 102},
                              {{600, 700, 80, 60}, "ModeSelectBackgroundCenter.png", 490},
                              {{833, 700, 80, 60}, "ModeSelectBackgroundCenter.png", 723},
                              {{834, 700, 80, 60}, "ModeSelectBackgroundRight.png", 724 - 102}})) {
        SCOPED_TRACE(c.from.minX());
        open(c.from);
        EXPECT_EQ(popup->backgroundImageName(), c.image);
        EXPECT_EQ(popup->innerView()->frame().minX(), c.x);
        EXPECT_EQ(popup->getTransparentRect(), c.from);
        popup->view().removeFromSuperview();
        popup->removeFromParent();
    }
}

TEST_F(ModeSelect, TheGroupsModeIsSelectedAndSavingNeedsASound)
{
    struct Case
    {
        const char* name;
        eGroupDataMode mode;
        int loadedPads; // pads 0..n-1 hold a sound; 16 is the keys channel
        bool keysLoaded;
        bool saveEnabled;
    };
    // Which channels count depends on the mode. In pads mode a single loaded pad among 0 to 15
    // would do, in keys mode only channel 16 matters, and the recorder offers no saving. The keys
    // row with 12 loaded pads and the recorder row with everything loaded show that sounds of
    // another mode do not enable the button.
    for (const Case& c : std::to_array<Case>({{"pads with sounds", eGroupDataModePads, 12, false, true},
                                              {"pads all empty", eGroupDataModePads, 0, false, false},
                                              {"pads last one held", eGroupDataModePads, 16, false, true},
                                              {"keys with a sound", eGroupDataModeKeys, 0, true, true},
                                              {"keys empty", eGroupDataModeKeys, 12, false, false},
                                              {"recorder", eGroupDataModeRecorder, 12, true, false}})) {
        SCOPED_TRACE(c.name);
        setMode(c.mode);
        GroupInfo* group = ProjectInfo::get().getGroup(0);
        // Every channel is set in each row, the empty ones too, so nothing is left over from the
        // row before. With 12, pads 0 to 11 are loaded and 12 to 15 empty. This happens before the
        // popup opens, so that it finds the finished state.
        for (int pad = 0; pad < 16; ++pad)
            group->getMidiChannel(pad)->setLoadState(pad < c.loadedPads ? MidiChannel::kLoaded
                                                                        : MidiChannel::kEmpty);
        group->getMidiChannel(16)->setLoadState(c.keysLoaded ? MidiChannel::kLoaded : MidiChannel::kEmpty);
        open({600, 700, 80, 60});
        EXPECT_EQ(popup->padsButton()->isSelected(), c.mode == eGroupDataModePads);
        EXPECT_EQ(popup->keysButton()->isSelected(), c.mode == eGroupDataModeKeys);
        EXPECT_EQ(popup->recorderButton()->isSelected(), c.mode == eGroupDataModeRecorder);
        EXPECT_EQ(popup->saveButton()->isEnabled(), c.saveEnabled);
        popup->view().removeFromSuperview();
        popup->removeFromParent();
    }
}

TEST_F(ModeSelect, ModeTapsReportAndCloseUnlessCovered)
{
    open({600, 700, 80, 60});
    // A reference, so the check further down reads the counter as it stands then: one stop in
    // total over the Keys and Save taps.
    const int& stops = shell.stops;
    host->tap("Keys");
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"keys", "close"}));
    owner.calls.clear();
    host->tap("Save");
    // Save is reported without a close, unlike the mode buttons, which report their mode first and
    // the close after it.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"save"}));
    EXPECT_EQ(stops, 1);
    owner.calls.clear();

    // The small view lies in the window itself, over the centre of the pads button, where the tap
    // lands. While it is there the tap must report nothing; the same tap after its removal reports
    // as usual, which shows that the cover alone made the difference.
    auto cover = make<View>(Rect(0, 0, 20, 20));
    cover->setCenter(host->center(*popup->padsButton()));
    host->window().addSubview(cover);
    host->tap(*popup->padsButton(), true);
    EXPECT_TRUE(owner.calls.empty());
    cover->removeFromSuperview();
    host->tap(*popup->padsButton());
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"pads", "close"}));
    owner.calls.clear();

    const Rect box = popup->innerView()->frame();
    // A point 100 above the box is outside it, so the touch asks for a close and chooses no mode.
    host->up(host->touchDown({box.minX() + 10, box.minY() - 100}));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"close"}));
}

TEST_F(ModeSelect, TheColourGridSlidesInOnce)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        restart(profile);
        owner.calls.clear();
        open({600, 700, 80, 60});
        const Rect former = popup->buttonsContainer()->frame();
        host->tap("Color");
        host->flushAnimations();
        ASSERT_NE(popup->colorPicker(), nullptr);
        // The buttons move left by their own right edge, which puts that edge at 0, just out of
        // sight. A container from 10 to 210, say, would end at 10 - 210 = -200 and reach to 0. The
        // grid takes over exactly the frame they had.
        EXPECT_EQ(popup->buttonsContainer()->frame().minX(), former.minX() - former.maxX());
        EXPECT_EQ(popup->colorPicker()->view().frame(), former);
        // Called directly because the Color button has slid away with the others. A second call
        // must neither build another grid nor move the one in place.
        popup->clickColor();
        host->flushAnimations();
        EXPECT_EQ(popup->colorPickersMade(), 1);
        EXPECT_EQ(popup->colorPicker()->view().frame(), former);
        host->tap(*popup->colorPicker()->cell(9));
        EXPECT_EQ(owner.calls, (std::vector<std::string>{"color 9"}));
        // `owner` still holds this profile's window and root, so it is taken out before the next
        // restart and put back by `open` with the new ones.
        Application::shared().setDelegate(nullptr);
    }
}

TEST_F(ModeSelect, OnPhonesTheBoxSitsAboveTheGroupButtons)
{
    struct Case
    {
        const char* profile;
        double below; // how far the box reaches below the overlay
        double clipperTop;
    };
    for (const Case& c : std::to_array<Case>({{"iphone6", 2, 10}, {"iphone4s", 17, 9}})) {
        SCOPED_TRACE(c.profile);
        restart(c.profile);
        open({100, 400, 80, 60});
        const Rect box = popup->innerView()->frame();
        const Rect overlay = popup->innerView()->superview()->bounds();
        // On phones the box is centred in the overlay wherever the button is, and rounded down to
        // a whole point: an overlay of 375 and a box of 300 would give 37, not 37.5.
        EXPECT_EQ(box.minX(), std::floor(overlay.width() / 2 - box.width() / 2));
        EXPECT_EQ(box.maxY(), overlay.height() + c.below);
        EXPECT_EQ(popup->clipperView()->frame().minY(), c.clipperTop);
        Application::shared().setDelegate(nullptr);
    }
}

TEST_F(ModeSelect, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        restart(profile);
        open({600, 700, 80, 60});
        // The first picture must be taken before the Color tap, which slides the buttons away. The
        // page is for looking at: the test checks only that writing it gave a result, not what the
        // pictures show.
        std::vector<uiprobe::PageCell> cells{{"modes (pads selected)", host->render(*popup->innerView())}};
        host->tap("Color");
        host->flushAnimations();
        cells.push_back({"colour grid slid in", host->render(*popup->innerView())});
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("mode_select_") + profile + ".png",
                                               std::string("Mode select popup, ") + profile, cells, 2)
                         .empty());
        Application::shared().setDelegate(nullptr);
    }
}

} // namespace
