/*
 * Checks two parts that the input screens are built on: the order in which an owner activates and
 * deactivates its pages, and a view that notices touches without taking them. For the first, toy
 * pages write each call into a shared log while a small owner slides between four groups, and the
 * tests compare the whole log before and after the slide ends. For the second, a rig lays the
 * forwarding view over a button and counts the notifications and the button presses separately.
 * The host's animations and main loop are driven by hand, so each test decides when a slide or a
 * queued notification completes.
 */
#include "Common/Views/Input/DVBaseInputViewController.h"
#include "Common/Views/Input/DVTouchForwardView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A page that logs the activation calls it gets, with its group.
class ToyPage : public DVBaseInputViewController
{
public:
    // Keeps a reference to the log, so the log must outlive the page. The mode is only a label
    // that tells an old page from its replacement in the log.
    ToyPage(Log& log, std::string mode) : m_log(log), m_mode(std::move(mode)) {}
    void willActivateView() override { note("willActivate"); }
    void activateView() override
    {
        // A repeated activation is not logged, while a repeated deactivation is, because
        // deactivateView has no such check.
        if (isActivated_) return;
        isActivated_ = true;
        note("activate");
    }
    void willDeactivateView() override { note("willDeactivate"); }
    void deactivateView() override
    {
        isActivated_ = false;
        note("deactivate");
    }
    void resetLiveEvents() override { note("reset"); }
    bool activated() const { return isActivated_; }

private:
    // The brackets make the inner sum a std::string first; two plain character pointers could not
    // be added. A pads page in group 1 logs "activate pads1".
    void note(const char* call) { m_log.push_back(call + (" " + m_mode) + std::to_string(groupIndex())); }
    Log& m_log;
    std::string m_mode;
};

// A small owner doing what the device screens do: four pages side by side in a strip that slides to the
// group on screen; the slide's end plays the pager delegate's part.
class TestOwner : public ui::ViewController
{
public:
    explicit TestOwner(Log& log) : m_log(log) {}

    void viewDidLoad() override
    {
        m_strip = std::make_shared<ui::View>(ui::Rect{0, 0, 4 * width(), view().bounds().size.height});
        view().addSubview(m_strip);
        for (int g = 0; g < 4; ++g) setPage(g, "pads");
    }
    double width() { return view().bounds().size.width; }

    // The announcements go out before the slide and the actual change after it, so during the
    // slide the old page is still active and the new one is not yet. On the first call m_current
    // is -1, and the steps for a page being left are skipped.
    void switchToGroup(int g)
    {
        const int p = m_current;
        if (p >= 0) m_pages[static_cast<std::size_t>(p)]->willDeactivateView();
        page(g).willActivateView();
        m_current = g;
        ui::animate(
            0.3,
            [&] {
                // The strip moves left by one page width per group: group 2 on a screen 375 wide
                // puts it at -750.
                m_strip->setFrame({-g * width(), 0, 4 * width(), m_strip->frame().size.height});
            },
            [this, p, g](bool) {
                // Runs after switchToGroup has returned, so p and g are captured by value. The
                // pages are looked up only now, so one replaced during the slide gets the call in
                // place of its predecessor.
                if (p >= 0) page(p).deactivateView();
                page(g).activateView();
            });
    }

    // The old page is told to stop before it is replaced, even when it is off screen. The new page
    // is activated straight away, without a willActivate, and only if its group is the one on
    // screen.
    void changeMode(int g, const std::string& mode)
    {
        page(g).willDeactivateView();
        page(g).deactivateView();
        setPage(g, mode);
        if (g == m_current) page(g).activateView();
    }

    // Needs an earlier switchToGroup, since m_current is -1 until then and is not a valid index.
    void openEditPanel() { page(m_current).resetLiveEvents(); }

    ToyPage& page(int g) { return *m_pages[static_cast<std::size_t>(g)]; }

private:
    // The old view must leave the strip before the slot is overwritten, or it would stay there
    // beside the new one. The group is set before any activation call, because the log entries
    // contain it.
    void setPage(int g, const std::string& mode)
    {
        auto& slot = m_pages[static_cast<std::size_t>(g)];
        if (slot) slot->view().removeFromSuperview();
        slot = std::make_shared<ToyPage>(m_log, mode);
        slot->setGroupIndex(g);
        slot->view().setFrame({g * width(), 0, width(), m_strip->frame().size.height});
        m_strip->addSubview(slot->viewRef());
    }

    Log& m_log;
    std::shared_ptr<ui::View> m_strip;
    std::array<std::shared_ptr<ToyPage>, 4> m_pages;
    int m_current = -1;
};

} // namespace

TEST(InputPageBase, GroupStartsUnsetInCodeAndZeroFromALayout)
{
    ui::test::HeadlessHost host;
    EXPECT_EQ(std::make_shared<DVBaseInputViewController>()->groupIndex(), -1);
    auto fromLayout = std::make_shared<DVBaseInputViewController>("");
    // A page made this way reports group 0, which is also a real group, so an owner cannot tell
    // from the number whether the group was ever set.
    EXPECT_EQ(fromLayout->groupIndex(), 0);
    fromLayout->setGroupIndex(3);
    EXPECT_EQ(fromLayout->groupIndex(), 3);
    // The base's activation calls do nothing and may be called in any order.
    fromLayout->activateView();
    fromLayout->resetLiveEvents();
    fromLayout->deactivateView();
}

TEST(InputPageBase, OwnersActivateAndDeactivatePagesInTheirOrder)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        ui::test::HeadlessHost host(ui::DeviceProfile::named(profile));
        Log log;
        auto owner = std::make_shared<TestOwner>(log);
        host.setRoot(owner);
        owner->switchToGroup(1);
        host.flushAnimations();
        EXPECT_EQ(log, (Log{"willActivate pads1", "activate pads1"})) << "the first page: no page to leave";

        log.clear();
        owner->switchToGroup(2);
        EXPECT_EQ(log, (Log{"willDeactivate pads1", "willActivate pads2"})) << "before the slide";
        host.flushAnimations();
        EXPECT_EQ(log,
                  (Log{"willDeactivate pads1", "willActivate pads2", "deactivate pads1", "activate pads2"}));
        EXPECT_FALSE(owner->page(1).activated());
        EXPECT_TRUE(owner->page(2).activated());
        EXPECT_EQ(host.window().hitTest(host.center(owner->page(2).view()), nullptr), &owner->page(2).view())
            << "the slide ended on group 2's page";

        log.clear();
        owner->changeMode(2, "keys");
        // There is no willActivate for the new page here, unlike after a group switch, because no
        // slide leads up to it.
        EXPECT_EQ(log, (Log{"willDeactivate pads2", "deactivate pads2", "activate keys2"}));
        log.clear();
        owner->changeMode(3, "audio");
        EXPECT_EQ(log, (Log{"willDeactivate pads3", "deactivate pads3"}))
            << "a page off screen stays inactive";
        EXPECT_FALSE(owner->page(3).activated());

        log.clear();
        owner->openEditPanel();
        EXPECT_EQ(log, (Log{"reset keys2"}));
    }
}

namespace {

// The button covers y 200 to 280 and the forwarding view y 150 to 450 across the whole width, so
// every touch on the button also falls inside the forwarder.
struct ForwardRig
{
    ui::test::HeadlessHost host{ui::DeviceProfile::named("iphone6")};
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Button> button = std::make_shared<ui::Button>(ui::Rect{20, 200, 120, 80});
    std::shared_ptr<DVTouchForwardView> forward =
        std::make_shared<DVTouchForwardView>(ui::Rect{0, 150, 375, 300});
    int fired = 0;
    int pressed = 0;

    struct Target
    {
        ForwardRig* rig;
        void touched() { ++rig->fired; }
    };
    std::shared_ptr<Target> target = std::make_shared<Target>(Target{this});

    ForwardRig()
    {
        host.setRoot(root);
        button->accessibilityLabel = "Pad";
        button->setTitle("Pad", ui::kStateNormal);
        button->addTarget([this](ui::Control&, const ui::Event*) { ++pressed; }, ui::kTouchUpInside);
        root->view().addSubview(button);
        // The view added last lies on top and is asked first in a hit test, which is what lets it
        // notice the touch before the button gets it.
        root->view().addSubview(forward); // over the button
        forward->setTarget(target, &Target::touched);
        host.runUntilIdle();
    }
};

} // namespace

TEST(TouchForwardView, ArmedFiresOnceOnTheNextTurnAndTheTouchReachesTheButton)
{
    ForwardRig rig;
    rig.forward->setShouldNotify(true);
    const ui::Point p = rig.host.center(*rig.button);
    // This query already counts as a touch noticed by the armed forwarder, and touchDown makes
    // another. Both fall before the next turn of the loop, so they must be merged into one
    // notification.
    EXPECT_EQ(rig.host.window().hitTest(p, nullptr), rig.button.get()) << "the forwarder is never hit";
    const int finger = rig.host.touchDown(p);
    EXPECT_TRUE(rig.button->isHighlighted()) << "the touch reached the button";
    EXPECT_EQ(rig.fired, 0) << "not while the touch is being handled";
    rig.host.runUntilIdle();
    EXPECT_EQ(rig.fired, 1) << "two hit tests of one touch fire once";
    rig.host.up(finger);
    rig.host.runUntilIdle();
    EXPECT_EQ(rig.pressed, 1);
    EXPECT_EQ(rig.fired, 1);

    // A tap fires once more; a touch outside the forwarder fires nothing.
    rig.host.tap(*rig.button);
    EXPECT_EQ(rig.fired, 2);
    // The point lies at y 600, below the forwarder's lower edge at 450.
    rig.host.up(rig.host.touchDown({300, 600}));
    rig.host.runUntilIdle();
    EXPECT_EQ(rig.fired, 2);

    // A gone target is not called.
    rig.target.reset();
    // The rig gave up its pointer to the target, and the forwarder is expected not to keep it
    // alive. The button still works: its three presses are the first touch and the two taps, as
    // the touch outside missed it.
    rig.host.tap(*rig.button);
    EXPECT_EQ(rig.fired, 2);
    EXPECT_EQ(rig.pressed, 3);
}

TEST(TouchForwardView, DisarmedOrNonInteractiveFiresNothingAndPassesTouches)
{
    struct Case
    {
        const char* name;
        bool armed, interactive;
    };
    // Each row switches off just one of the two conditions, so either one alone has to be enough
    // to silence the forwarder. A new rig per row starts both counters at zero.
    for (const Case c : {Case{"disarmed", false, true}, Case{"not interactive", true, false}}) {
        SCOPED_TRACE(c.name);
        ForwardRig rig;
        rig.forward->setShouldNotify(c.armed);
        rig.forward->setUserInteractionEnabled(c.interactive);
        rig.host.tap(*rig.button);
        rig.host.advance(1);
        EXPECT_EQ(rig.fired, 0);
        EXPECT_EQ(rig.pressed, 1) << "the button beneath still gets the tap";
    }
}
