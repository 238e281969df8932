// Presenting and navigating on the headless host: the appearance-call log around push/pop and
// present/dismiss (animated, in the platform's order), form sheets, a popover to the side of its anchor
// row, alerts that run their handler after going, and the share sheet's activities.
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/UiConstants.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace ui;

namespace {

// Appends its name and the call to a string shared with the other controllers, so one string shows
// the order between them. The string is not owned and has to outlive the controller. The animated
// flag is dropped, so the log reads the same with or without animation.
struct Logged : ViewController
{
    std::string name;
    std::string* log;
    Logged(std::string n, std::string* l) : name(std::move(n)), log(l) {}
    void viewWillAppear(bool) override { *log += name + ".willAppear "; }
    void viewDidAppear(bool) override { *log += name + ".didAppear "; }
    void viewWillDisappear(bool) override { *log += name + ".willDisappear "; }
    void viewDidDisappear(bool) override { *log += name + ".didDisappear "; }
};

// The casts are unchecked, so this delegate fits a navigation controller whose stack holds Logged
// controllers and no others. log has no initial value and must be set before the delegate is
// attached.
struct NavLog : NavigationControllerDelegate
{
    std::string* log;
    void willShow(NavigationController&, ViewController& vc, bool) override
    {
        *log += "show(" + static_cast<Logged&>(vc).name + ") ";
    }
    void didShow(NavigationController&, ViewController& vc, bool) override
    {
        *log += "shown(" + static_cast<Logged&>(vc).name + ") ";
    }
};

} // namespace

TEST(Presentation, PushAndPopGiveTheAppearanceLog)
{
    std::string log; // outlives the host, whose teardown still reports appearance calls
    test::HeadlessHost host;
    auto a = make<Logged>("A", &log);
    auto b = make<Logged>("B", &log);
    b->navigationItem.title = "Kits";
    auto nav = make<NavigationController>(a);
    NavLog d;
    d.log = &log;
    nav->delegate = &d;
    host.setRoot(nav);
    host.runUntilIdle();
    // The delegate is already attached, but the first showing of the root controller is expected
    // to give it no call.
    EXPECT_EQ(log, "A.willAppear A.didAppear ");

    log.clear();
    nav->push(b, true);
    // push runs the first half of the sequence before it returns; the did calls wait for the
    // transition, which follows the host's clock. The extra 0.05 below carries that clock past the
    // transition's end.
    EXPECT_EQ(log, "show(B) A.willDisappear B.willAppear ");
    host.advance(kNavigationTransitionDuration + 0.05);
    EXPECT_EQ(log, "show(B) A.willDisappear B.willAppear A.didDisappear B.didAppear shown(B) ");
    EXPECT_EQ(nav->topViewController(), b.get());
    EXPECT_EQ(nav->navigationBar().titleLabel().text(), "Kits");
    EXPECT_EQ(b->parent(), nav.get());
    // The default host's screen is 1024 x 768, and the pushed view gets the height the navigation
    // bar leaves.
    EXPECT_EQ(b->view().frame(), Rect(0, 0, 1024, 768 - kNavigationBarHeight));

    log.clear();
    EXPECT_EQ(nav->pop(true), b);
    host.advance(kNavigationTransitionDuration + 0.05);
    EXPECT_EQ(log, "show(A) B.willDisappear A.willAppear B.didDisappear A.didAppear shown(A) ");
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(b->view().superview(), nullptr);
    EXPECT_EQ(nav->pop(true), nullptr) << "the root stays";

    log.clear();
    nav->setViewControllers({a, b});
    // The whole sequence is there on return, in the order a finished push gives, with no clock
    // advance in between.
    EXPECT_EQ(log, "show(B) A.willDisappear B.willAppear A.didDisappear B.didAppear shown(B) ");
    // d is declared after host and nav, so it is destroyed before them; clearing the delegate
    // keeps their teardown from calling into a dead object.
    nav->delegate = nullptr;
}

TEST(Presentation, PresentAndDismissGiveTheAppearanceLog)
{
    std::string log; // outlives the host, whose teardown still reports appearance calls
    test::HeadlessHost host;
    auto a = make<Logged>("A", &log);
    auto c = make<Logged>("C", &log);
    host.setRoot(a);
    host.runUntilIdle();
    log.clear();
    bool presented = false;
    a->present(c, Presentation::FullScreen, true, [&] { presented = true; });
    EXPECT_EQ(log, "A.willDisappear C.willAppear ");
    // presentationFrame is where the view stands at this moment of the animation, not its final
    // frame, so a nonzero y shows that it starts away from its resting place.
    EXPECT_NE(c->view().presentationFrame().y(), 0) << "it slides up";
    host.advance(kPresentationDuration + 0.05);
    EXPECT_TRUE(presented);
    // Presenting finishes the arriving side first, C.didAppear before A.didDisappear, whereas a
    // push finishes the leaving side first. Dismissing, below, puts the leaving controller's call
    // first again.
    EXPECT_EQ(log, "A.willDisappear C.willAppear C.didAppear A.didDisappear ");
    EXPECT_EQ(a->presentedViewController(), c.get());
    EXPECT_EQ(c->presentingViewController(), a.get());

    log.clear();
    bool dismissed = false;
    c->dismiss(true, [&] { dismissed = true; });
    EXPECT_EQ(log, "C.willDisappear A.willAppear ");
    host.advance(kPresentationDuration + 0.05);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(log, "C.willDisappear A.willAppear C.didDisappear A.didAppear ");
    EXPECT_EQ(a->presentedViewController(), nullptr);

    // A form sheet leaves the presenter on screen: no calls for it; the sheet sits centred over a dimming.
    log.clear();
    a->present(c, Presentation::FormSheet, false);
    EXPECT_EQ(log, "C.willAppear C.didAppear ");
    // Centred on the 1024 x 768 screen: the left edge is 512 - 270 = 242 and the top is 384 - 310
    // = 74.
    EXPECT_EQ(c->view().frame(), Rect(512 - 270, 384 - 310, 540, 620));
    a->dismiss(false);
    host.runUntilIdle();
    EXPECT_EQ(log, "C.willAppear C.didAppear C.willDisappear C.didDisappear ");
    EXPECT_EQ(host.window().subviews().size(), 1u) << "the dimming went with the sheet";
}

TEST(Presentation, PopoverSitsBesideItsAnchorRow)
{
    struct Rows : TableViewDataSource
    {
        int numberOfRows(TableView&, int) override { return 10; }
        Ref<TableViewCell> cellForRow(TableView& t, IndexPath p) override
        {
            return t.dequeueReusableCell("r", p);
        }
    } rows;
    struct Case
    {
        const char* profile;
        PopoverArrow permitted;
        // The table is 300 points wide. At x 0 the room lies to its right; at 700 it ends at 1000
        // and leaves 24 points of the tablet's 1024, too little for a 320-point sheet, so the
        // sheet has to go on the left.
        double tableX;
    };
    for (auto c : std::to_array<Case>({{"ipad", PopoverArrow::Left, 0},
                                       {"ipad", PopoverArrow::Right, 700},
                                       {"ipad", PopoverArrow::Any, 700},
                                       {"iphone6", PopoverArrow::Left, 0}})) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(int(c.permitted)));
        test::HeadlessHost host(DeviceProfile::named(c.profile));
        auto root = make<ViewController>();
        auto table = make<TableView>(Rect(c.tableX, 0, 300, 700));
        table->dataSource = &rows;
        root->view().addSubview(table);
        host.setRoot(root);
        table->reloadData();
        auto sheet = make<ViewController>();
        sheet->preferredContentSize = {320, 200};
        const Rect row = table->rectForRow({0, 3});
        sheet->setPopoverSource(table.get(), row, c.permitted);
        root->present(sheet, Presentation::Popover, false);
        const Rect anchor = table->convert(row, nullptr);
        // On a phone the popover turns into a full-screen presentation, and the source row and
        // permitted arrow have no effect on its frame.
        if (!host.profile().isPad()) {
            EXPECT_EQ(sheet->presentationStyle(), Presentation::FullScreen);
            EXPECT_EQ(sheet->view().frame(), host.window().bounds());
        } else if (c.tableX == 0) {
            EXPECT_EQ(sheet->view().frame(),
                      Rect(anchor.maxX() + kPopoverArrowLength, anchor.midY() - 100, 320, 200))
                << "pointing left at the row, centred on it";
            EXPECT_EQ(sheet->popoverPlacement().arrowTip, (Point{anchor.maxX(), anchor.midY()}));
        } else {
            EXPECT_EQ(sheet->popoverPlacement().arrow, PopoverArrow::Right);
            EXPECT_EQ(sheet->view().frame().maxX(), anchor.minX() - kPopoverArrowLength);
            // The sheet is centred on the row but stays at least 10 points below the top: at 200
            // tall, its middle cannot be higher than 10 + 100 = 110. A row centred at 90 would
            // give 110, one at 300 would give 300.
            EXPECT_EQ(sheet->view().frame().midY(), std::max(10.0 + 100, anchor.midY()));
        }
        table->dataSource = nullptr;
    }
}

TEST(Presentation, AlertRunsItsHandlerAfterGoing)
{
    test::HeadlessHost host;
    auto root = make<ViewController>();
    host.setRoot(root);
    std::string log;
    auto alert = make<AlertController>("Delete Kit", "The kit goes for good.");
    alert->addAction({"Cancel", AlertActionStyle::Cancel, [&] { log += "cancel "; }});
    // The handler looks at the presenter when it runs, not when it is added, so the log tells
    // whether the alert had already gone.
    alert->addAction({"Delete", AlertActionStyle::Destructive, [&] {
                          log += std::string("delete(") +
                                 (root->presentedViewController() ? "shown" : "gone") + ") ";
                      }});
    root->present(alert, Presentation::OverFullScreen, true);
    host.advance(0.5);
    ASSERT_NE(alert->buttonForAction(1), nullptr);
    EXPECT_TRUE(host.window().bounds().contains(alert->box()->frame()));
    host.tap(*alert->buttonForAction(1));
    // The tap has not run the handler yet; it waits for the dismissal, and by then root has
    // nothing presented.
    EXPECT_EQ(log, "");
    host.advance(0.5);
    EXPECT_EQ(log, "delete(gone) ");
}

TEST(Presentation, ShareSheetActivities)
{
    test::HeadlessHost host;
    auto root = make<ViewController>();
    host.setRoot(root);
    const std::string file = testing::TempDir() + "share-test.wav";
    std::ofstream(file) << "RIFF";

    // perform returns without finishing, so the sheet reports no result until the test calls
    // activityDidFinish. canPerform accepts exactly one item, which the single file satisfies.
    struct Upload : Activity
    {
        std::string prepared;
        std::string type() const override { return "upload"; }
        std::string title() const override { return "Upload"; }
        bool canPerform(const std::vector<std::string>& items) const override { return items.size() == 1; }
        void prepare(const std::vector<std::string>& items) override { prepared = items.front(); }
        void perform() override {} // finishes later
    };
    struct Never : Upload
    {
        bool canPerform(const std::vector<std::string>&) const override { return false; }
    };
    auto upload = std::make_shared<Upload>();
    std::string result;
    // Presents a fresh sheet for the one file at each call. The completion writes the activity's
    // type and the outcome to result, for example upload:done; a cancelled sheet passes an empty
    // type, which leaves :not.
    auto open = [&](std::vector<Ref<Activity>> acts) {
        auto sheet = make<ActivityViewController>(std::vector<std::string>{file}, std::move(acts));
        sheet->completion = [&](const std::string& type, bool completed) {
            result = type + (completed ? ":done" : ":not");
        };
        root->present(sheet, Presentation::FormSheet, false);
        host.runUntilIdle();
        return sheet;
    };

    auto sheet = open({upload, std::make_shared<Never>()});
    // Never refuses the items and is left out; the other two are the sheet's own and come after
    // the one passed in.
    ASSERT_EQ(sheet->shownActivities().size(), 3u) << "upload, open with, show in folder";
    host.tap(*sheet->buttonForActivity(0));
    EXPECT_EQ(upload->prepared, file);
    EXPECT_EQ(result, "");
    upload->activityDidFinish(true);
    host.advance(0.5);
    EXPECT_EQ(result, "upload:done");
    EXPECT_EQ(root->presentedViewController(), nullptr);

    sheet = open({});
    std::string opened;
    // With no activities passed in, index 1 is the show-in-folder one, as the type checked below
    // confirms. Its opener is replaced so that the URL is recorded and success reported without
    // opening anything.
    static_cast<OpenWithActivity&>(*sheet->shownActivities()[1]).opener = [&](const std::string& url) {
        opened = url;
        return true;
    };
    host.tap(*sheet->buttonForActivity(1));
    host.advance(0.5);
    EXPECT_EQ(opened, "file://" + testing::TempDir().substr(0, testing::TempDir().size() - 1));
    EXPECT_EQ(result, std::string(ShowInFolderActivity::kType) + ":done");

    sheet = open({});
    host.tap(*sheet->cancelButton());
    host.advance(0.5);
    EXPECT_EQ(result, ":not");
    std::remove(file.c_str());
}

// On a phone the sheet comes over the whole screen: its rows keep their height at the bottom edge across
// the screen's width, the screen above stays visible under a dimming, and a tap there cancels.
TEST(Presentation, ShareSheetOverAPhoneScreenSitsAtTheBottomOverADimming)
{
    test::HeadlessHost host(DeviceProfile::named("iphone6"));
    auto root = make<ViewController>();
    host.setRoot(root);
    std::string result = "none";
    auto sheet = make<ActivityViewController>(std::vector<std::string>{testing::TempDir()},
                                              std::vector<Ref<Activity>>{});
    sheet->completion = [&](const std::string& type, bool completed) {
        result = type + (completed ? ":done" : ":not");
    };
    root->present(sheet, Presentation::OverFullScreen, false);
    host.runUntilIdle();
    // Positions are measured next, so running animations have to be settled first.
    host.flushAnimations();

    const Rect screen = host.window().bounds();
    const Rect panel = sheet->panel()->convert(sheet->panel()->bounds(), nullptr);
    EXPECT_EQ(panel.height(), sheet->preferredContentSize.height);
    EXPECT_EQ(panel.width(), screen.width());
    EXPECT_EQ(panel.maxY(), screen.maxY());
    const Rect cancel = sheet->cancelButton()->convert(sheet->cancelButton()->bounds(), nullptr);
    EXPECT_EQ(cancel.width(), screen.width());
    ASSERT_TRUE(sheet->view().backgroundColor());
    EXPECT_LT(sheet->view().backgroundColor()->alpha, 0.5) << "what lies above the rows still shows";

    // The touch goes down 40 points below the top edge, in the dimmed part above the panel, so it
    // lands outside the rows.
    host.up(host.touchDown({screen.midX(), screen.minY() + 40}));
    host.advance(0.5);
    EXPECT_EQ(result, ":not");
    EXPECT_EQ(root->presentedViewController(), nullptr);
}
