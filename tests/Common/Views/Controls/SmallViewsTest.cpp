// The small views on the offscreen host: the badge's count, spacing and hiding, the progress bar's clamping
// and track, the spinner's hiding, the dots of the updating label on the manual clock, the overlay that lets
// touches through its rectangle, and the scroll view that scrolls from its buttons.
#include "Common/Views/Controls/DVButtonScrollView.h"
#include "Common/Views/Controls/DVNotificonView.h"
#include "Common/Views/Controls/DVPassthroughView.h"
#include "Common/Views/Controls/DVProgressView.h"
#include "Common/Views/Controls/DVSpinnerView.h"
#include "Common/Views/Controls/DVUpdatingLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <string>

using namespace ui;

// The badge sizes itself from its background image, and the count decides whether it is hidden and
// how its digits are spaced. The small type swaps the image and hides the count until the normal
// type returns.
TEST(DVNotificonView, CountSpacingPlaceAndHiding)
{
    for (const char* profile : {"ipad", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        // The label sits level with the badge at scale 2 and one point higher at other scales.
        const double y = host.profile().scale == 2 ? 0 : -1;
        // The empty size is replaced by the image's size, while the origin given here is kept.
        auto badge = make<DVNotificonView>(Rect(10, 20, 0, 0));
        EXPECT_EQ(badge->backgroundImage()->image(), Image::named("notif.png"));
        EXPECT_EQ(badge->frame().size, Image::named("notif.png")->size());
        EXPECT_EQ(badge->frame().origin, Point(10, 20));
        EXPECT_FALSE(badge->isUserInteractionEnabled());
        const struct
        {
            int count;
            bool hidden;
            // Counts from 10 to 19 are tightened by 1 and moved one point left. The exception is
            // 11, which is tightened by 1.2 and not moved. Single digits and counts from 20 up are
            // left alone, and anything below 1 hides the badge.
            double kern, x;
        } cases[] = {{0, true, 0, 0},     {-3, true, 0, 0},     {1, false, 0, 0},    {9, false, 0, 0},
                     {10, false, -1, -1}, {11, false, -1.2, 0}, {12, false, -1, -1}, {15, false, -1, -1},
                     {19, false, -1, -1}, {20, false, 0, 0},    {105, false, 0, 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.count);
            badge->setNumberOfItems(c.count);
            EXPECT_EQ(badge->isHidden(), c.hidden);
            // The text follows the count even while the badge is hidden, so -3 leaves "-3" in the
            // label.
            EXPECT_EQ(badge->countLabel()->text(), std::to_string(c.count));
            EXPECT_DOUBLE_EQ(badge->countLabel()->kern(), c.kern);
            EXPECT_EQ(badge->countLabel()->frame(),
                      Rect(c.x, y, badge->bounds().width(), badge->bounds().height()));
        }
        badge->setNumberOfItems(7);
        badge->setSmallNotificationType(true);
        EXPECT_EQ(badge->backgroundImage()->image(), Image::named("master_notif.png"));
        EXPECT_EQ(badge->frame().size, Image::named("master_notif.png")->size());
        EXPECT_EQ(badge->backgroundImage()->frame(), Rect({0, 0}, badge->frame().size));
        EXPECT_TRUE(badge->countLabel()->isHidden());
        // A new count arriving while the badge is small must not bring the label back.
        badge->setNumberOfItems(12);
        EXPECT_TRUE(badge->countLabel()->isHidden());
        badge->setSmallNotificationType(false);
        EXPECT_FALSE(badge->countLabel()->isHidden());
        EXPECT_EQ(badge->frame().size, Image::named("notif.png")->size());
    }
}

TEST(DVProgressView, ClampsAndNeverShowsATrackNarrowerThanItsImage)
{
    test::HeadlessHost host;
    auto bar = make<DVProgressView>(Rect(0, 0, 200, 8));
    host.window().addSubview(bar);
    bar->layoutIfNeeded();
    ASSERT_GT(bar->trackWidth(), 0);
    const struct
    {
        // The stored progress is clamped to 0 to 1, but the drawn width drops to 0 when it would
        // be narrower than the track image. On a 200-point bar 0.03 would be 6 points and shows
        // nothing, while 0.04 is 8 points and is drawn. The stored value stays 0.03 either way.
        double set, stored, width;
    } cases[] = {{1.7, 1, 200}, {-0.3, 0, 0}, {0.5, 0.5, 100}, {0.03, 0.03, 0}, {0.04, 0.04, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        bar->setProgress(c.set);
        EXPECT_DOUBLE_EQ(bar->progress(), c.stored);
        EXPECT_EQ(bar->track().frame(), Rect(0, 0, c.width, 8));
    }
    EXPECT_EQ(bar->background().frame(), Rect(0, 0, 200, 8));
    EXPECT_EQ(bar->subviews().back().get(), &bar->background()) << "the frame image is drawn over the track";

    bar->setProgress(0.5);
    bar->setProgressIsIndeterminate(true);
    // The frame already reads as the end of the sweep, zero width at the right edge, although the
    // animation has only just begun.
    EXPECT_EQ(bar->track().frame(), Rect(200, 0, 0, 8)) << "a sweep ends at the right edge";
    host.advance(0.75);
    bar->setProgress(0.75); // stored while sweeping, shown afterwards
    bar->setProgressIsIndeterminate(false);
    // Leaving the sweep applies the value stored during it at once: 0.75 × 200 = 150.
    EXPECT_EQ(bar->track().frame(), Rect(0, 0, 150, 8));
    // Time enough for a leftover sweep to show itself; the track must stay where the progress put
    // it.
    host.advance(2);
    EXPECT_EQ(bar->track().frame(), Rect(0, 0, 150, 8));
}

TEST(DVSpinnerView, TurnsFromCreationAndHidesWhenStoppedOnlyWhenAsked)
{
    test::HeadlessHost host;
    auto spinner = make<DVSpinnerView>(Rect(0, 0, 36, 36));
    host.window().addSubview(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->imageView().image(), Image::named("render_spinner"));
    host.advance(2.5);
    EXPECT_TRUE(spinner->isAnimating());
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isHidden()) << "hidesWhenStopped is off by default";
    spinner->setHidesWhenStopped(true);
    // Started and stopped again because the spinner was already standing still when the option was
    // switched on.
    spinner->startAnimating();
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());
    spinner->startAnimating();
    // Starting also undoes the hiding, so a caller need not show the spinner itself.
    EXPECT_FALSE(spinner->isHidden());
    // The image follows the new bounds at the next layout, and the resize must not stop the
    // turning.
    spinner->setFrame(Rect(0, 0, 60, 60));
    spinner->layoutIfNeeded();
    EXPECT_EQ(spinner->imageView().frame(), Rect(0, 0, 60, 60));
    EXPECT_TRUE(spinner->isAnimating());
}

TEST(DVUpdatingLabel, DotsEveryHalfSecondAndStopKeepsTheText)
{
    test::HeadlessHost host;
    auto label = make<DVUpdatingLabel>(Rect(0, 0, 200, 20));
    host.window().addSubview(label);
    label->setText("Waiting");
    label->startUpdatingLabelWithText("Installing", ".", 3, 0.5);
    const char* expected[] = {"Installing.", "Installing..", "Installing...", "Installing."};
    // Nothing changes before the first tick at 0.5 s, so the old text still stands. Stopping at
    // 0.4 also puts the later readings at 0.9, 1.4, 1.9 and 2.4 s, each one tick further on and
    // clear of the tick itself. After three dots the count goes back to one, not to none.
    host.advance(0.4);
    EXPECT_EQ(label->text(), "Waiting");
    for (const char* text : expected) {
        host.advance(0.5);
        EXPECT_EQ(label->text(), text);
        EXPECT_DOUBLE_EQ(label->kern(), 0.5);
    }
    label->stopUpdating();
    EXPECT_FALSE(label->isUpdating());
    // Four periods pass without another dot, and the text stays as the last tick left it.
    host.advance(2);
    EXPECT_EQ(label->text(), "Installing.");
    // A second start replaces the running timer instead of adding one that no one could stop.
    label->startUpdatingLabelWithText("Copying", "*", 100, 0);
    label->startUpdatingLabelWithText("Copying", "*", 100, 0);
    host.advance(0.5);
    // The limit of 100 keeps the text from wrapping between the two readings, so its length counts
    // ticks. Two running timers would add two characters per half second.
    const std::size_t once = label->text().size();
    host.advance(0.5);
    EXPECT_EQ(label->text().size(), once + 1) << "one step per half second";
    label->stopUpdating();
    host.advance(1);
    EXPECT_EQ(label->text().size(), once + 1);
    // A label freed while updating takes its timer with it.
    label->startUpdatingLabelWithText("Copying", "*", 2, 0);
    // Gives up the window's reference, and the reset below gives up the test's own, so the label
    // is destroyed with its timer running.
    label->removeFromSuperview();
    label.reset();
    // No value is checked here: the test passes if three periods go by without a tick reaching the
    // freed label.
    host.advance(1.5);
}

// Inside the rectangle, from 50 to 150 both ways, a touch goes to a child that is visible and
// takes touches, and otherwise falls through to the button beneath. A hidden or disabled child
// counts as absent. Outside the rectangle the overlay takes the touch itself.
TEST(DVPassthroughView, TouchesInsideTheRectangleReachTheViewsBeneath)
{
    test::HeadlessHost host;
    auto beneath = make<Button>(Rect(0, 0, 300, 300));
    auto overlay = make<DVPassthroughView>(Rect(0, 0, 300, 300));
    overlay->setTransparentRect(Rect(50, 50, 100, 100));
    auto inside = make<Button>(Rect(60, 60, 20, 20));
    auto hiddenOne = make<Button>(Rect(100, 60, 20, 20));
    hiddenOne->setHidden(true);
    auto closed = make<Button>(Rect(60, 100, 20, 20));
    closed->setUserInteractionEnabled(false);
    for (const auto& v : {inside, hiddenOne, closed}) overlay->addSubview(v);
    host.window().addSubview(beneath);
    // Added last so that it lies in front; otherwise the button beneath would take the hits
    // without the overlay being asked.
    host.window().addSubview(overlay);
    const struct
    {
        Point p;
        View* want;
    } cases[] = {{{70, 70}, inside.get()},    {{110, 70}, beneath.get()}, {{70, 110}, beneath.get()},
                 {{140, 140}, beneath.get()}, {{20, 20}, overlay.get()},  {{200, 120}, overlay.get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(host.window().hitTest(c.p, nullptr), c.want);
    }
}

TEST(DVButtonScrollView, ADragThatStartsOnAButtonScrolls)
{
    test::HeadlessHost host;
    auto scroll = make<DVButtonScrollView>(Rect(0, 0, 300, 200));
    scroll->setContentSize({300, 1000});
    auto button = make<Button>(Rect(0, 0, 300, 100));
    int pressed = 0;
    button->addTarget([&](Control&, const Event*) { ++pressed; }, kTouchUpInside);
    scroll->addSubview(button);
    host.window().addSubview(scroll);
    // Agreeing to cancel for a button is what lets a drag that began on it turn into scrolling.
    EXPECT_TRUE(scroll->touchesShouldCancelInContentView(*button));
    EXPECT_TRUE(scroll->touchesShouldCancelInContentView(*make<View>()));
    // A plain tap must still press the button, which also gives the later check its starting count
    // of 1.
    host.tap(*button);
    EXPECT_EQ(pressed, 1);
    host.drag({150, 90}, {150, 10}, 0.3);
    // Lets any movement after the finger lifts come to rest. The finger travels 80 points, but the
    // check asks only for more than 40, leaving room for distance used up before scrolling starts.
    host.advance(2);
    EXPECT_GT(scroll->contentOffset().y, 40);
    EXPECT_EQ(pressed, 1) << "the drag took the touch from the button";
}

TEST(SmallViews, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        test::HeadlessHost host(DeviceProfile::named(profile));
        std::vector<uiprobe::PageCell> cells;
        // Lays the view out and renders it straight away, so the cell keeps the look of this
        // moment whatever happens to the view later.
        auto add = [&](const std::string& label, const Ref<View>& v) {
            host.window().addSubview(v);
            v->layoutIfNeeded();
            cells.push_back({label, host.render(*v)});
        };
        // Picked to show the spacing cases: single digits, the special 11, another count in the
        // teens, and 20 with normal spacing.
        for (int count : {1, 9, 11, 15, 20}) {
            auto badge = make<DVNotificonView>();
            badge->setNumberOfItems(count);
            add("badge " + std::to_string(count), badge);
        }
        auto small = make<DVNotificonView>();
        small->setNumberOfItems(3);
        small->setSmallNotificationType(true);
        add("small badge", small);
        for (double p : {0.0, 0.3, 1.0}) {
            auto bar = make<DVProgressView>(Rect(0, 0, 160, 8));
            bar->setProgress(p);
            add("progress " + std::to_string(static_cast<int>(p * 100)) + "%", bar);
        }
        add("spinner", make<DVSpinnerView>(Rect(0, 0, 36, 36)));
        auto label = make<DVUpdatingLabel>(Rect(0, 0, 160, 20));
        label->setTextColor(Color::white());
        label->startUpdatingLabelWithText("Installing", ".", 3, 0);
        // Passes the first tick before rendering; earlier the label would still be empty, as no
        // text was set on it.
        host.advance(1.0);
        add("updating label", label);
        label->stopUpdating();
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("small-views-") + profile + ".png",
                                               std::string("Small views, ") + profile, cells, 4)
                         .empty());
    }
}
