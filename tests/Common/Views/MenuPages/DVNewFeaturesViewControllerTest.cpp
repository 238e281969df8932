/*
 * Checks how the new-features screen splits its table by discovery, what opening a feature's page
 * completes, and how that page comes back later. A test writes its feature list, then makes
 * FeaturesScreen, which builds a manager and shows a controller over it; taps go through the
 * headless host. Discovery and steps are kept under user defaults keys, while the open page and
 * its offset are kept in DVMenuPagesState. Both outlive a screen, so the tests that loop over
 * cases clear what an earlier case would leave behind.
 */
#include "Common/Views/MenuPages/DVNewFeaturesViewController.h"
#include "Common/Views/MenuPages/DVNewFeatureCell.h"
#include "Common/Views/Store/DVExpansionStoreListViewModel.h"
#include "tests/Common/Views/MenuPages/MenuPagesFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using dvtest::pagedFeature;

namespace {

// A new-features screen on a host of the profile, over a manager of the test's feature list.
struct FeaturesScreen
{
    explicit FeaturesScreen(const char* profile)
        : host(ui::DeviceProfile::named(profile)), manager(std::make_unique<DVFeatureManager>())
    {
        open();
    }

    // The menu makes the screen afresh each time it is opened.
    void open()
    {
        // The screen gets a plain pointer; the manager stays owned here and is kept across visits,
        // so a reopened screen sees the same discoveries.
        screen = std::make_shared<DVNewFeaturesViewController>(manager.get());
        host.setRoot(screen);
        host.runUntilIdle();
    }
    // Takes the screen away without touching the back button, so a page that is open stays open as
    // far as the shared state knows.
    void leave()
    {
        host.setRoot(std::make_shared<ui::ViewController>());
        host.runUntilIdle();
        screen.reset();
    }

    // Lets pending work finish first, since the table may just have been reloaded. A missing
    // header, or one of another type, gives an empty title.
    std::string headerTitle(int section)
    {
        host.runUntilIdle();
        auto* view = dynamic_cast<DVExpansionStoreSectionHeader*>(table().headerView(section));
        return view ? view->label().text() : "";
    }

    ui::TableView& table() { return *screen->tableView(); }

    // The features of a section as the table shows them.
    std::vector<int> rows(int section)
    {
        std::vector<int> ids;
        for (int row = 0; row < table().numberOfRows(section); ++row) {
            // A row out of view may have no cell, so each one is scrolled in before it is asked
            // for. This leaves the table scrolled to the section's last row.
            table().scrollToRow({section, row}, ui::ScrollPosition::None, false);
            host.runUntilIdle();
            auto* cell = dynamic_cast<DVNewFeatureCell*>(table().cellForRow({section, row}));
            // -1 stands for a row without a feature cell or without a feature, so the list keeps
            // one entry per row and a comparison shows where it went wrong.
            ids.push_back(cell && cell->featureInfo() ? cell->featureInfo()->ID() : -1);
        }
        return ids;
    }

    // Taps the row of a feature, as the user would, and lets the page slide in.
    void tapFeature(int id)
    {
        for (int section = 0; section < table().numberOfSections(); ++section)
            for (int row = 0; row < table().numberOfRows(section); ++row) {
                table().scrollToRow({section, row}, ui::ScrollPosition::None, false);
                host.runUntilIdle();
                auto* cell = dynamic_cast<DVNewFeatureCell*>(table().cellForRow({section, row}));
                if (cell && cell->featureInfo() && cell->featureInfo()->ID() == id) {
                    // The tap can discover the feature and reload the table, so neither the cell
                    // nor the loops are used after it.
                    host.tap(*cell);
                    host.flushAnimations();
                    return;
                }
            }
        // Does not end the calling test, whose later checks still run.
        ADD_FAILURE() << "no row shows feature " << id;
    }

    void tapBack()
    {
        // Taps the header's own button instead of looking for a text. The cast is unchecked: the
        // container has to be a DVMenuPageHeader.
        host.tap(*static_cast<DVMenuPageHeader*>(screen->detailHeaderContainer())->button());
        host.flushAnimations();
    }

    int pageOffset() const { return int(screen->webView()->contentOffset().y); }

    ui::test::HeadlessHost host;
    std::unique_ptr<DVFeatureManager> manager;
    ui::Ref<DVNewFeaturesViewController> screen;
};

class DVNewFeaturesViewControllerTest : public dvtest::MenuPagesTest
{};

} // namespace

TEST_F(DVNewFeaturesViewControllerTest, SectionsAndTitlesFollowWhatIsDiscovered)
{
    struct Case
    {
        const char* name;
        std::vector<int> discovered;
        int sections;
        std::vector<std::string> titles;
        std::vector<std::vector<int>> rows;
    };
    // A section without rows is left out, and undiscovered features come first when both kinds
    // exist. With nothing listed at all, the discovered section remains, with its title and no
    // rows.
    const Case cases[] = {
        {"nothing listed", {}, 1, {kDVDiscoveredFeaturesTitle}, {{}}},
        {"only undiscovered", {}, 1, {kDVUndiscoveredFeaturesTitle}, {{1, 2}}},
        {"only discovered", {1, 2}, 1, {kDVDiscoveredFeaturesTitle}, {{1, 2}}},
        {"both", {2}, 2, {kDVUndiscoveredFeaturesTitle, kDVDiscoveredFeaturesTitle}, {{1}, {2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Discoveries are stored under this key and would carry over from the case before.
        foundation::UserDefaults::standard().removeObjectForKey(kDVNewFeaturesDiscoveredKey);
        // The case is picked by its name, so renaming it in the table changes which list is
        // written.
        if (std::string(c.name) == "nothing listed")
            writeList({});
        else
            writeList({pagedFeature(1, 1, true), pagedFeature(2, 2, false)});
        FeaturesScreen s("ipad");
        // Marked after the screen is up, so the table has to follow the change and not just read
        // it at the start.
        for (int id : c.discovered) s.manager->markFeatureAsDiscovered(id);
        s.host.runUntilIdle();
        // Stops here on a wrong count, since the loop below asks for each expected section.
        ASSERT_EQ(s.table().numberOfSections(), c.sections);
        for (int section = 0; section < c.sections; ++section) {
            EXPECT_EQ(s.headerTitle(section), c.titles[std::size_t(section)]);
            EXPECT_EQ(s.rows(section), c.rows[std::size_t(section)]);
        }
    }
}

TEST_F(DVNewFeaturesViewControllerTest, DiscoveringWhileShownMovesTheRowAtOnce)
{
    writeList({pagedFeature(1, 1, false), pagedFeature(2, 2, false), pagedFeature(3, 1, false)});
    FeaturesScreen s("iphone6");
    ASSERT_EQ(s.rows(0), (std::vector<int>{1, 2, 3}));
    // Steps count from 0, so feature 2 with its two steps is discovered only once both 0 and 1 are
    // done.
    s.manager->markFeatureStepComplete(2, 0);
    EXPECT_EQ(s.rows(0), (std::vector<int>{1, 2, 3})) << "one step of two leaves it undiscovered";
    s.manager->markFeatureStepComplete(2, 1);
    // Asked with no run of the host in between: the table must have its second section as soon as
    // the last step is marked.
    ASSERT_EQ(s.table().numberOfSections(), 2);
    EXPECT_EQ(s.rows(0), (std::vector<int>{1, 3}));
    EXPECT_EQ(s.rows(1), (std::vector<int>{2}));
    EXPECT_EQ(s.headerTitle(1), kDVDiscoveredFeaturesTitle);
}

TEST_F(DVNewFeaturesViewControllerTest, ReadingAPageCompletesStepZeroOnlyWhenTheFeatureAsksForIt)
{
    struct Case
    {
        int id;
        bool discovered;
        bool stepZeroDone;
    };
    const Case cases[] = {
        {1, true, true},   // one step, "DismissIfRead": discovered on the spot
        {2, false, true},  // two steps, "DismissIfRead": step 0 only
        {3, false, false}, // no "DismissIfRead"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        foundation::UserDefaults::standard().removeObjectForKey(kDVNewFeaturesDiscoveredKey);
        foundation::UserDefaults::standard().removeObjectForKey(kDVNewFeaturesStepsKey);
        // The case before ended with its page open; without the reset the next screen would open
        // on that page instead of the list.
        DVMenuPagesState::shared().reset();
        writeList({pagedFeature(1, 1, true), pagedFeature(2, 2, true), pagedFeature(3, 1, false)});
        FeaturesScreen s("ipad");
        s.tapFeature(c.id);
        ASSERT_TRUE(s.screen->isShowingDetails());
        EXPECT_FALSE(s.screen->webView()->isHidden());
        // Equal frames, so no row is left uncovered beside the page.
        EXPECT_EQ(s.screen->webView()->frame(), s.screen->tableView()->frame()) << "the page covers the list";
        const DVFeature* f = s.manager->featureForID(c.id);
        EXPECT_EQ(f->discovered(), c.discovered);
        EXPECT_EQ(f->stepsComplete().at(0), c.stepZeroDone);
        // The list behind the page was reloaded.
        const int lastSection = s.table().numberOfSections() - 1;
        // In the first case the sections become {2, 3} and {1}, so lastSection is 1, the
        // discovered one. The other cases discover nothing and compare empty lists.
        const std::vector<int> discoveredRows = c.discovered ? s.rows(lastSection) : std::vector<int>{};
        EXPECT_EQ(discoveredRows, c.discovered ? std::vector<int>{c.id} : std::vector<int>{});
    }
}

TEST_F(DVNewFeaturesViewControllerTest, APageReopensAtTheReadersOffsetAndAnotherStartsAtTheTop)
{
    writeList({pagedFeature(1, 2, false), pagedFeature(2, 2, false)});
    FeaturesScreen s("ipad");
    s.tapFeature(1);
    s.screen->webView()->setContentOffset({0, 320});
    s.tapBack();
    EXPECT_FALSE(s.screen->isShowingDetails());
    EXPECT_TRUE(s.screen->webView()->isHidden());
    // The way back stores the offset, before the same page is opened again.
    EXPECT_EQ(DVMenuPagesState::shared().lastNewFeatureScrollPosition, 320);

    s.tapFeature(1);
    EXPECT_EQ(s.pageOffset(), 320);
    s.tapBack();
    // The stored offset belongs to feature 1 and must not be applied to another feature's page.
    s.tapFeature(2);
    EXPECT_EQ(s.pageOffset(), 0);
}

TEST_F(DVNewFeaturesViewControllerTest, LeavingWithAPageOpenBringsItBackWithoutTheSlide)
{
    writeList({pagedFeature(1, 2, false), pagedFeature(2, 2, false)});
    FeaturesScreen s("iphone6");
    s.tapFeature(2);
    s.screen->webView()->setContentOffset({0, 250});
    // Left with no tap on the back button, which is what makes the next visit start on the page.
    s.leave();
    EXPECT_TRUE(DVMenuPagesState::shared().lastNewFeaturesDetailsOpen);

    // open() runs the host until idle but does not flush animations, so a page still sliding in
    // would show in the frame and alpha checks below.
    s.open();
    // Shown at once: no animation had to run.
    EXPECT_TRUE(s.screen->isShowingDetails());
    // An ASSERT because the next line reads through the pointer.
    ASSERT_NE(s.screen->currentShowingFeatureDetails(), nullptr);
    EXPECT_EQ(s.screen->currentShowingFeatureDetails()->ID(), 2);
    EXPECT_EQ(s.screen->detailHeaderContainer()->frame().x(), 0);
    EXPECT_EQ(s.screen->detailHeaderContainer()->alpha(), 1);
    EXPECT_EQ(s.pageOffset(), 250);

    // Closed and left: the next visit shows the list.
    s.tapBack();
    // Closing the page first is the only difference from the earlier leave, so the closing has to
    // clear the remembered open page.
    s.leave();
    s.open();
    EXPECT_FALSE(s.screen->isShowingDetails());
}

TEST_F(DVNewFeaturesViewControllerTest, TheDetailHeaderIsInCapitalsOnTheTabletOnly)
{
    // The title in the list is "Feature number 1"; the tablets show it in capitals and the phones
    // as written.
    const struct
    {
        const char* profile;
        const char* title;
    } cases[] = {{"ipad", "FEATURE NUMBER 1"},
                 {"ipadpro", "FEATURE NUMBER 1"},
                 {"iphone6", "Feature number 1"},
                 {"iphone5", "Feature number 1"}};
    writeList({pagedFeature(1, 2, false)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        // Each case ends with the page open, so the next profile would otherwise start on it.
        DVMenuPagesState::shared().reset();
        FeaturesScreen s(c.profile);
        s.tapFeature(1);
        EXPECT_EQ(s.screen->detailHeaderLabel()->text(), c.title);
    }
}

TEST_F(DVNewFeaturesViewControllerTest, AnUnreadablePageIsLoggedAndDoesNotOpen)
{
    // The fixture writes only Feature1 to Feature4 pages, so Missing.html cannot be read. The
    // feature asks for step 0 on reading, which lets the test see that the step depends on the
    // page.
    writeList({pagedFeature(1, 1, true, "Missing.html"), pagedFeature(2, 1, true)});
    FeaturesScreen s("ipad");
    // Made before the tap, so that the error the tap causes is among the lines.
    dvtest::LogCapture log;
    s.tapFeature(1);
    EXPECT_FALSE(s.screen->isShowingDetails());
    EXPECT_TRUE(s.screen->webView()->isHidden());
    EXPECT_FALSE(s.manager->featureForID(1)->stepsComplete().at(0)) << "no step without a page";
    const auto lines = log.lines();
    // One matching line is enough; other messages may be logged around it.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Error reading data") != std::string::npos;
    }));
}
