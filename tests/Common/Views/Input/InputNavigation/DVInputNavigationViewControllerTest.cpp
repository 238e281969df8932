// The input pager on the headless host under a test owner: the page frames on a short and a tall phone, the
// tablet and the large tablet, the slide and its report, the metronome re-evaluated after it, the phone's
// pattern-edit panel, and a page replaced after a mode change. The pattern-edit panels are stand-ins that
// answer what the pager asks of them.
#include "Common/Views/Input/InputNavigation/DVInputNavigationViewController.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Counts the closeSubMenus calls and keeps the last mode it was given, so a test can tell which
// page's panel the pager spoke to. A mode of -1 means that no mode ever arrived.
struct PatternEditStandIn : DVInputPatternEditController
{
    int closed = 0;
    int mode = -1;
    void closeSubMenus() override { ++closed; }
    void setGroupModeNoUpdate(int m) override { mode = m; }
};

// The owner: page 1 is an audio-input page, the others plain pages, which the pager treats as pads.
struct Owner : DVInputNavigationDelegate
{
    // Both lists are indexed by page, so edits[2] is the panel of pages[2]. They are public so
    // that a test can swap an entry and then ask the pager to reload it.
    std::vector<Ref<DVBaseInputViewController>> pages;
    std::vector<Ref<PatternEditStandIn>> edits;
    // The half point in the arranger's height shows up in the large tablet's audio page, whose
    // expected height of 729.5 is not rounded, while the pads' top of 64.75 becomes 65.
    double groupBar = 70, arranger = 200.5;
    std::vector<std::string> log;
    int pageAsks = 0;

    Owner()
    {
        for (int i = 0; i < 4; ++i) {
            // The explicit conversion gives both arms of the conditional the same type, since a
            // Ref to the streaming page and a Ref to the base page are different types.
            pages.push_back(i == 1 ? Ref<DVBaseInputViewController>(make<DVStreamingViewController>())
                                   : make<DVBaseInputViewController>());
            edits.push_back(make<PatternEditStandIn>());
        }
    }
    int numberOfScreensForInputNavigation() override { return 4; }
    Ref<DVBaseInputViewController> controllerForInputNavigationAtIndex(int i) override
    {
        ++pageAsks;
        // An index outside 0 to 3 makes at() throw, and so fails the test. A -1 becomes a huge
        // unsigned value in the cast and is caught the same way.
        return pages.at(static_cast<std::size_t>(i));
    }
    Ref<DVInputPatternEditController> patternEditViewForInputNavAtIndex(int i) override
    {
        return edits.at(static_cast<std::size_t>(i));
    }
    double heightOfGroupBar() override { return groupBar; }
    double heightOfArranger() override { return arranger; }
    void didLoadData() override { log.push_back("loaded"); }
    void inputNavigationDidNavigate(DVInputNavigationViewController&, std::int64_t from,
                                    std::int64_t to) override
    {
        log.push_back("navigated " + std::to_string(from) + " " + std::to_string(to));
    }
};

struct Pager : testing::Test
{
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<test::HeadlessHost> host;
    Ref<ViewController> screen;
    Ref<View> holder;
    Ref<DVInputNavigationViewController> pager;
    // The pager is given only a raw pointer to this owner, so the owner has to outlive it; stop()
    // therefore releases the pager first.
    std::unique_ptr<Owner> owner;
    std::vector<std::string> posted;

    void SetUp() override { start("iphone5", 320, 401); }
    // The pager `width` wide (the tablets: its holder's width) and `height` high.
    void start(const std::string& profile, double width, double height)
    {
        foundation::markMainThread();
        // The counter gives each start its own defaults file, so a test that starts several
        // devices in turn does not read what an earlier start stored.
        static int n = 0;
        defaults = std::make_unique<foundation::UserDefaults>(
            dvtest::sandboxFile("pager-" + std::to_string(++n) + ".plist"));
        host = std::make_unique<test::HeadlessHost>(DeviceProfile::named(profile));
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        owner = std::make_unique<Owner>();
        screen = make<ViewController>();
        host->setRoot(screen);
        holder = make<View>(Rect{0, 0, width, height});
        screen->view().addSubview(holder);
        pager = make<DVInputNavigationViewController>();
        // The delegate has to be in place before reloadData below, because the pages, their count
        // and the bar heights all come from it.
        pager->setDelegate(owner.get());
        screen->addChild(pager);
        pager->view().setFrame({0, 0, width, height});
        holder->addSubview(pager->viewRef());
        auto& centre = foundation::NotificationCenter::defaultCenter();
        for (const char* name :
             {inputnavigationnote::kPatternEditWillShow, inputnavigationnote::kPatternEditWillHide})
            centre.addObserver(
                name, [this](const foundation::Notification& note) { posted.push_back(note.name); }, this);
        // The metronome's notification goes into the owner's log, not into `posted`, so that one
        // list shows its order relative to the navigation report.
        centre.addObserver(
            std::string(MetronomeInfo::kChangedNotification),
            [this](const foundation::Notification&) { owner->log.push_back("metronome"); }, this);
        pager->reloadData();
        host->runUntilIdle();
    }
    void stop()
    {
        // The observers go first: their blocks capture this fixture, and the metronome block
        // writes through `owner`, which is released at the end of this method.
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        host.reset();
        pager.reset();
        holder.reset();
        screen.reset();
        owner.reset();
    }
    void TearDown() override { stop(); }
    // Reads the frame from the controller the owner handed out, so it shows what the pager did to
    // that very page.
    Rect frameOf(int page) { return owner->pages.at(static_cast<std::size_t>(page))->view().frame(); }
};

} // namespace

TEST_F(Pager, PageFramesFollowTheDeviceAndThePage)
{
    // On the short phone and the tablet both kinds of page are squares at the top, as wide as the
    // pager. On the tall phone and the large tablet the pads stay square and are centred, while
    // the audio page takes the full free height.
    struct Case
    {
        const char* profile;
        double width, height;
        Rect pads;  // page 0
        Rect audio; // page 1
    };
    const Case cases[] = {
        {"iphone4s", 320, 380, {0, 0, 320, 320}, {320, 0, 320, 320}},
        // The pads are centred: (401 - 320) / 2 = 40.5 rounds away from zero.
        {"iphone5", 320, 401, {0, 41, 320, 320}, {320, 0, 320, 401}},
        {"ipad", 500, 700, {0, 0, 500, 500}, {500, 0, 500, 500}},
        // 1000 - 70 - 200.5 = 729.5 beside the group bar and the arranger; (729.5 - 600) / 2 = 64.75.
        {"ipadpro", 600, 1000, {0, 65, 600, 600}, {600, 0, 600, 729.5}},
    };
    // SetUp has already started a phone, so every round stops the running setup before it starts
    // its own. TearDown stops the last one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        stop();
        start(c.profile, c.width, c.height);
        EXPECT_EQ(frameOf(0), c.pads);
        EXPECT_EQ(frameOf(1), c.audio);
        EXPECT_EQ(frameOf(3).x(), 3 * c.width);
    }
}

TEST_F(Pager, ThePhonesPatternEditPanelsLieBeneathThePages)
{
    // Page 2 starts at 2 * 320 = 640, and its panel lies one pager height, 401, further down. The
    // content is therefore four pages wide and two pager heights high.
    EXPECT_EQ(owner->edits[2]->view().frame(), (Rect{640, 401, 320, 401}));
    EXPECT_EQ(pager->viewsContainer()->contentSize(), (Size{4 * 320, 2 * 401}));
    // On the short phone the panel is 380 - 44 = 336 high. Scrolled down by 315, its top at 359
    // appears at 44 and its bottom at 44 + 336 = 380, the pager's lower edge.
    stop();
    start("iphone4s", 320, 380);
    // 320 + 39 below a short page, and ending where the pager does once scrolled down to it by 320 - 5.
    EXPECT_EQ(owner->edits[2]->view().frame(), (Rect{640, 359, 320, 380 - (359 - 315)}));
}

TEST_F(Pager, TheFirstNavigationReportsNoPreviousPageThenTheMetronomeIsReEvaluated)
{
    EXPECT_EQ(pager->activeViewIndex(), -1);
    // Starting the pager may already have logged its loading, so the log is emptied to hold only
    // what the navigation causes.
    owner->log.clear();
    pager->navigateToViewAtIndex(2, true);
    host->advance(0.1);
    EXPECT_TRUE(owner->log.empty()) << "reported when the slide ends";
    // Together with the 0.1 above, 0.4 seconds have now passed, which is beyond the end of the
    // slide; running until idle then delivers what its end has queued.
    host->advance(0.3);
    host->runUntilIdle();
    EXPECT_EQ(owner->log, (std::vector<std::string>{"navigated -1 2", "metronome"}));
    EXPECT_DOUBLE_EQ(pager->viewsContainer()->contentOffset().x, 640);

    owner->log.clear();
    pager->navigateToViewAtIndex(2, true);
    host->advance(0.5);
    EXPECT_TRUE(owner->log.empty()) << "the page on screen: nothing";

    // A jump without a slide makes the same two reports in the same order, and the previous page
    // is now 2 instead of -1.
    pager->navigateToViewAtIndex(0, false);
    host->runUntilIdle();
    EXPECT_EQ(owner->log, (std::vector<std::string>{"navigated 2 0", "metronome"}));
}

TEST_F(Pager, OpeningThePatternEditTwicePostsOnceAndClosingClosesTheActivePagesMenus)
{
    pager->navigateToViewAtIndex(3, false);
    host->runUntilIdle();
    pager->openPatternEdit(true, true);
    pager->openPatternEdit(true, true);
    host->advance(0.3);
    // Comparing the whole list proves that the second opening posted nothing and that no hide
    // notification slipped in between.
    EXPECT_EQ(posted, (std::vector<std::string>{inputnavigationnote::kPatternEditWillShow}));
    EXPECT_DOUBLE_EQ(pager->viewsContainer()->contentOffset().y, 401) << "a tall phone opens by its height";
    pager->openPatternEdit(false, false);
    host->runUntilIdle();
    EXPECT_EQ(owner->edits[3]->closed, 1);
    EXPECT_DOUBLE_EQ(pager->viewsContainer()->contentOffset().y, 0);
    EXPECT_EQ(posted.back(), inputnavigationnote::kPatternEditWillHide);
}

TEST_F(Pager, ClosingThePanelWhileNoPageIsActiveClosesNoMenu)
{
    pager->openPatternEdit(true, false);
    // The reload sets the active index back to -1, so closing has no page whose menus it could
    // close. The panel must still close and announce it.
    pager->reloadData(); // no page is active again
    pager->openPatternEdit(false, false);
    host->runUntilIdle();
    for (const auto& edit : owner->edits) EXPECT_EQ(edit->closed, 0);
    EXPECT_FALSE(pager->isPatternEditOpen());
    EXPECT_EQ(posted.back(), inputnavigationnote::kPatternEditWillHide);
}

TEST_F(Pager, AModeChangeReplacesOnePageAndTellsItsPanelTheMode)
{
    const auto keys = make<DVBaseInputViewController>();
    const auto edit = make<PatternEditStandIn>();
    // The owner's entries are replaced before the reload, because the pager fetches the page and
    // its panel from the owner again.
    owner->pages[2] = keys;
    owner->edits[2] = edit;
    pager->reloadViewAtIndex(2, 1);
    EXPECT_EQ(pager->viewControllers()[2], keys);
    EXPECT_EQ(keys->view().superview(), pager->viewsContainer());
    EXPECT_EQ(edit->mode, 1);
    // The new panel takes the place of the old one: x is 2 * 320 and y is one pager height.
    EXPECT_EQ(edit->view().frame(), (Rect{640, 401, 320, 401}));
}
