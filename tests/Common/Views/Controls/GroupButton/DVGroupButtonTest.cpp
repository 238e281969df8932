// The group button on the headless host: which background, outline, letter colour and icon each state
// shows, the 0.2 s flash that a second flash does not prolong, and the sounding flag that a change of
// selection or state clears.
#include "Common/Views/Controls/GroupButton/DVGroupButton.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ui;

namespace {

// Gives each test a fresh button in the normal, unselected state, already on screen with its
// drawings made.
struct GroupButtonTest : testing::Test
{
    std::unique_ptr<test::HeadlessHost> host;
    Ref<ViewController> screen;
    Ref<DVGroupButton> button;

    void SetUp() override
    {
        foundation::markMainThread();
        host = std::make_unique<test::HeadlessHost>(DeviceProfile::named("ipad"));
        screen = make<ViewController>();
        host->setRoot(screen);
        button = make<DVGroupButton>(host->profile(), Rect{20, 20, 220, 52});
        button->setIndex(1);
        // The drawings are made before the background is refreshed, so there is something to show.
        // The tests below compare the shown image with these drawings.
        button->refreshBackgroundImageData(); // as the panel does on layout
        button->refreshBackgroundImage();
        button->setName("B");
        screen->view().addSubview(button);
        // Lets pending work finish, so the tests start from a settled screen.
        host->runUntilIdle();
    }
    void TearDown() override
    {
        // Released in the reverse of the order they were made: the button before the screen that
        // holds it, and the host last.
        button.reset();
        screen.reset();
        host.reset();
    }
    // Tests compare this with the button's own drawings by reference, so it tells which drawing is
    // up, not merely one that looks alike.
    const Ref<Image>& shown() const { return button->backgroundView().image(); }
};

} // namespace

TEST_F(GroupButtonTest, EachStateShowsItsBackgroundOutlineAndLetter)
{
    struct Case
    {
        const char* name;
        int state;
        bool selected;
        bool outline;
        double alpha;
        Color letter;
    };
    const Color grey = UIColorDVAdditional::groupButtonTextColorMuted();
    const Color dark = UIColorDVAdditional::groupButtonTextColor();
    // The outline and the stronger icon go with the selection alone, 0.95 against 0.6 in both
    // states. The letter depends on the state alone and is dark only for the empty group.
    const Case cases[] = {
        {"normal", DVGroupButton::kGroupNormal, false, false, 0.6, grey},
        {"normal selected", DVGroupButton::kGroupNormal, true, true, 0.95, grey},
        {"muted", DVGroupButton::kGroupMuted, false, false, 0.6, grey},
        {"muted selected", DVGroupButton::kGroupMuted, true, true, 0.95, grey},
        {"empty", DVGroupButton::kGroupEmpty, false, false, 0.6, dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are set in every case, so nothing is carried over from the case before.
        button->setGroupButtonState(c.state);
        button->setSelected(c.selected);
        EXPECT_EQ(!button->selectionImageView().isHidden(), c.outline);
        EXPECT_DOUBLE_EQ(button->typeImageView().alpha(), c.alpha);
        EXPECT_TRUE(uiprobe::near(button->nameLabel().textColor(), c.letter));
        if (c.state == DVGroupButton::kGroupNormal)
            EXPECT_EQ(shown(), c.selected ? button->bgImageSelected() : button->bgImageDim());
        else if (c.state == DVGroupButton::kGroupMuted) {
            // Null is ruled out first, because a missing image would also differ from the other
            // two and let the next checks pass.
            ASSERT_NE(shown(), nullptr);
            EXPECT_NE(shown(), button->bgImageSelected());
            EXPECT_NE(shown(), button->bgImageDim());
        } else
            EXPECT_EQ(shown(), nullptr);
        EXPECT_FALSE(button->isSelected()) << "the control's own selected state stays clear";
    }
}

TEST_F(GroupButtonTest, TheModeIconFollowsTheTypeAndNoneOutsideTheModes)
{
    // 3 and -1 lie just outside the range at either end. As 3 follows 2, it also proves that an
    // icon already shown is taken away.
    for (int type : {0, 1, 2, 3, -1}) {
        SCOPED_TRACE(type);
        button->setType(type);
        EXPECT_EQ(button->typeImageView().image() != nullptr, type >= 0 && type <= 2);
    }
}

TEST_F(GroupButtonTest, ASecondFlashDoesNotProlongTheFirst)
{
    button->flash();
    EXPECT_EQ(shown(), button->bgImageFlashed());
    // The clock stands at 0.15 s for the second flash and at 0.21 s for the check. The first flash
    // ends at 0.2 s; had the second one started the time again, the button would stay lit until
    // 0.35 s.
    host->advance(0.15);
    button->flash();
    host->advance(0.06);
    EXPECT_EQ(shown(), button->bgImageDim()) << "back 0.2 s after the first flash";
    EXPECT_EQ(button->flashState(), 0);
}

TEST_F(GroupButtonTest, ASelectionOrStateChangeClearsTheSoundingFlagAndTheSameValueKeepsIt)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(DVGroupButton&);
        bool cleared;
    };
    const Case cases[] = {
        {"select", [](DVGroupButton& b) { b.setSelected(true); }, true},
        {"same selection", [](DVGroupButton& b) { b.setSelected(false); }, false},
        {"mute", [](DVGroupButton& b) { b.setGroupButtonState(DVGroupButton::kGroupMuted); }, true},
        {"same state", [](DVGroupButton& b) { b.setGroupButtonState(DVGroupButton::kGroupNormal); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->setSelected(false);
        button->setGroupButtonState(DVGroupButton::kGroupNormal);
        // Set after the two resets, because a reset that changes something clears the flag:
        // following the mute case, going back to normal is such a change.
        button->setOn(true);
        c.change(*button);
        EXPECT_EQ(button->flashState() == 0, c.cleared);
        // The image must agree with the flag: the flashed drawing stays up exactly when the flag
        // was kept.
        EXPECT_EQ(shown() == button->bgImageFlashed(), !c.cleared);
    }
}

TEST_F(GroupButtonTest, EmptyIsSetOnlyByYes)
{
    button->setIsEmptyGroup(true);
    // Passing false after true changes nothing, so this setter cannot mark a group as filled
    // again.
    button->setIsEmptyGroup(false);
    EXPECT_TRUE(button->isEmptyGroup());
}

namespace {

// Every colour comes from one field, so changing that field changes whatever the drawing asks for.
struct GroupButtonTestColors : DVDrawingColorSource
{
    int color = 0;
    int selectedGroup() const override { return 0; }
    int groupColor(int) const override { return color; }
    int colorForSelectedPad() const override { return color; }
};

} // namespace

TEST_F(GroupButtonTest, BackgroundsAreDrawnAgainOnlyForANewSizeOrColour)
{
    GroupButtonTestColors colors;
    // The source belongs to the drawing class rather than to this button, and it is held by
    // address while colors is a local. The last line of the test takes it away again.
    DVDrawing::setColorSource(&colors);
    button->refreshBackgroundImageData();
    // Holding a reference keeps the old drawing alive, so a new one cannot reuse its address and
    // pass for the same image.
    const Ref<Image> first = button->bgImageSelected();
    button->refreshBackgroundImageData();
    EXPECT_EQ(button->bgImageSelected(), first) << "the same size and colour keep the drawing";
    colors.color = 3;
    button->refreshBackgroundImageData();
    EXPECT_NE(button->bgImageSelected(), first);
    const Ref<Image> recoloured = button->bgImageSelected();
    // Only the width changes, 220 to 200, and the colour stays at 3, so the new drawing can be due
    // to the size alone.
    button->setFrame({20, 20, 200, 52});
    button->refreshBackgroundImageData();
    ASSERT_NE(button->bgImageSelected(), recoloured);
    // All three drawings must follow the new width, not just the one that was compared.
    EXPECT_EQ(button->bgImageSelected()->size().width, 200);
    EXPECT_EQ(button->bgImageDim()->size().width, 200);
    EXPECT_EQ(button->bgImageFlashed()->size().width, 200);
    DVDrawing::setColorSource(nullptr);
}
