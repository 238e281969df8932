// The list controller of a browser level on the headless host, configured as the sound-browser screen
// configures it: rows withheld until loaded, marks kept by index path across reloads and scrolling, taps,
// the Edit, Cancel and Import buttons, swipes, deferred scrolling and the checked row's title.
#include "Common/Views/SoundBrowser/DVItunesTrackCell.h"
#include "tests/Common/Views/SoundBrowser/SoundBrowserStage.h"

#include <gtest/gtest.h>

using namespace browserlists;
using Calls = std::vector<std::string>;

namespace {

// Which visible rows show each mark: "c" checked, "p" playing, "a" activated, "e" edited, as
// "section/row:marks" for every row with at least one.
std::vector<std::string> shownMarks(DVPlainTableViewController& list)
{
    std::vector<std::string> out;
    for (const ui::IndexPath& path : list.tableView()->indexPathsForVisibleRows()) {
        DVSoundBrowserCell* cell = list.cellByIndexPath(path);
        std::string marks;
        if (cell->isChecked()) marks += "c";
        if (cell->isPlaying()) marks += "p";
        if (cell->isActivated()) marks += "a";
        if (cell->isEdited()) marks += "e";
        if (!marks.empty()) out.push_back(text(path) + ":" + marks);
    }
    return out;
}

void scrollTo(Stage& stage, DVPlainTableViewController& list, double y)
{
    list.tableView()->setContentOffset({0, y});
    stage.host.frame();
    stage.host.runUntilIdle();
}

} // namespace

TEST(PlainTable, LazyListShowsNoSectionsUntilReloaded)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Stage stage(profile);
        const struct
        {
            DVNodePtr level;
            int sections;
        } cases[] = {
            {flatLevel("Kicks", DVBrowserItemTypeFactory, 5), 1},
            {sectionedLevel("Kits", DVBrowserItemTypeFactory,
                            {{"Acoustic", 2}, {"Empty", 0}, {"Electro", 3}}),
             3},
        };
        for (const auto& c : cases) {
            auto list = ui::make<DVPlainTableViewController>();
            stage.show(list, c.level, true);
            EXPECT_EQ(list->tableView()->numberOfSections(), 0);
            EXPECT_TRUE(list->visibleCells().empty());
            list->reloadData();
            stage.settle();
            ASSERT_EQ(list->tableView()->numberOfSections(), c.sections);
            int rows = 0;
            for (int s = 0; s < c.sections; ++s) rows += list->tableView()->numberOfRows(s);
            EXPECT_EQ(rows, 5);
            EXPECT_EQ(list->visibleCells().size(), 5u);
        }
    }
}

TEST(PlainTable, MarksFollowTheirRowsThroughReloadsAndScrolling)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Stage stage(profile);
        auto list = ui::make<DVPlainTableViewController>();
        stage.show(list, sectionedLevel("Samples", DVBrowserItemTypeFactory, {{"Kicks", 3}, {"Snares", 60}}));
        // Steps run in order; after each, the marks the visible rows show.
        const struct
        {
            const char* step;
            std::function<void()> run;
            std::vector<std::string> shown;
        } steps[] = {
            {"check 0/1",
             [&] {
                 list->selectRowAtIndexPath({0, 1});
             },
             {"0/1:c"}},
            {"edit 0/1",
             [&] {
                 list->markRowEditedAtIndexPath({0, 1});
             },
             {"0/1:ce"}},
            // The checked row again: only the edited mark goes.
            {"check 0/1 again",
             [&] {
                 list->selectRowAtIndexPath({0, 1});
             },
             {"0/1:c"}},
            {"play 0/2",
             [&] {
                 list->selectPlayingRowAtIndexPath({0, 2});
             },
             {"0/1:c", "0/2:pa"}},
            // Row 2 of the next section is another row: the marks move.
            {"play 1/2",
             [&] {
                 list->selectPlayingRowAtIndexPath({1, 2});
             },
             {"0/1:c", "1/2:pa"}},
            {"play 1/2 again",
             [&] {
                 list->selectPlayingRowAtIndexPath({1, 2});
             },
             {"0/1:c", "1/2:pa"}},
            {"table reload", [&] { list->tableView()->reloadData(); }, {"0/1:c", "1/2:pa"}},
            {"scroll away and back",
             [&] {
                 scrollTo(stage, *list, list->tableView()->maximumOffset().y);
                 EXPECT_EQ(shownMarks(*list), std::vector<std::string>{});
                 scrollTo(stage, *list, 0);
             },
             {"0/1:c", "1/2:pa"}},
            // A mark set while its row is off screen shows when the row comes back.
            {"check 1/50 off screen",
             [&] {
                 list->selectRowAtIndexPath({1, 50});
                 list->markRowEditedAtIndexPath({1, 50});
                 scrollTo(stage, *list, list->tableView()->maximumOffset().y);
                 EXPECT_EQ(shownMarks(*list), std::vector<std::string>{"1/50:ce"});
                 scrollTo(stage, *list, 0);
             },
             {"1/2:pa"}},
            {"deselect current", [&] { list->deselectCurrentRow(); }, {}},
            {"highlight 0/0",
             [&] {
                 list->highlightRowAtIndexPath({0, 0});
             },
             {"0/0:a"}},
            // Loading the list again forgets the playing row but keeps the others.
            {"play 0/2, reload",
             [&] {
                 list->selectPlayingRowAtIndexPath({0, 2});
                 list->reloadData();
             },
             {"0/2:a"}},
            // A preview that stops takes only the playing mark away.
            {"play 0/0, stop",
             [&] {
                 list->selectPlayingRowAtIndexPath({0, 0});
                 list->deselectPlayingRow();
             },
             {"0/0:a"}},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.step);
            s.run();
            stage.host.runUntilIdle();
            EXPECT_EQ(shownMarks(*list), s.shown);
        }
        EXPECT_EQ(list->checkedIndexPathCell(), (ui::IndexPath{1, 50}));
        EXPECT_EQ(list->playingIndexPathCell(), std::nullopt);
    }
}

TEST(PlainTable, TapReloadsThenReportsOnlyRowsTheDataStillHas)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Stage stage(profile);
        DVNodePtr level = sectionedLevel("Kits", DVBrowserItemTypeFactory, {{"Acoustic", 2}, {"Electro", 3}});
        auto list = ui::make<DVPlainTableViewController>();
        stage.show(list, level);
        // The host answers a tap by checking the row.
        stage.delegate.onSelect = [](DVPlainTableViewController& table, std::optional<ui::IndexPath> path,
                                     const DVNodePtr&) { table.selectRowAtIndexPath(*path); };
        DVNodePtr electro2 = (*(*level->section())[1]->nodes())[1];
        electro2->setTitle("Electro Two");
        stage.host.tap(*list->cellByIndexPath({1, 1}));
        stage.host.runUntilIdle();
        EXPECT_EQ(stage.delegate.take(), Calls{"select 1/1 Electro Two"});
        // The reload came first: the row shows the node's new title and the host's check.
        EXPECT_EQ(list->cellByIndexPath({1, 1})->titleLabel().text(), "Electro Two");
        EXPECT_EQ(shownMarks(*list), std::vector<std::string>{"1/1:c"});

        // The data loses its last row under the table: a tap on it reloads and reports nothing.
        auto shorter = std::make_unique<DVNodeList>(*(*level->section())[1]->nodes());
        shorter->pop_back();
        (*level->section())[1]->setNodes(std::move(shorter));
        ui::TableViewCell* gone = list->cellByIndexPath({1, 2});
        ASSERT_NE(gone, nullptr);
        stage.host.tap(*gone);
        stage.host.runUntilIdle();
        EXPECT_EQ(stage.delegate.take(), Calls{});
        EXPECT_EQ(list->tableView()->numberOfRows(1), 2);
    }
}

TEST(PlainTable, SwipeAndEditButtonReportTheirOwnEditing)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Stage stage(profile);
        auto list = ui::make<DVPlainTableViewController>();
        stage.show(list, flatLevel("User Samples", DVBrowserItemTypeUserLibrary, 4));
        ASSERT_EQ(list->rightButton(), DVPlainTableViewController::kRightButtonEdit);
        auto swipe = [&](int row) {
            const ui::Point c = stage.host.center(*list->cellByIndexPath({0, row}));
            stage.host.drag(c, {c.x - 160, c.y}, 0.2);
            stage.settle();
        };

        swipe(1);
        EXPECT_EQ(stage.delegate.take(), Calls{"internal 1"});
        EXPECT_EQ(list->rightButtonView()->accessibilityLabel, "Cancel");
        EXPECT_EQ(list->rightButtonView()->imageForState(ui::kStateNormal),
                  ui::Image::named("CancelButton.png"));
        // Delete on the swiped row: the delegate removes it, then the swipe ends.
        stage.host.tap(*list->cellByIndexPath({0, 1})->deleteButton());
        stage.settle();
        EXPECT_EQ(stage.delegate.take(), (Calls{"delete 0/1", "internal 0"}));
        EXPECT_EQ(list->rightButtonView()->accessibilityLabel, "Edit");

        // Cancel closes an open swipe and does not touch edit mode.
        swipe(2);
        stage.host.tap("Cancel");
        stage.settle();
        EXPECT_EQ(stage.delegate.take(), (Calls{"internal 1", "internal 0"}));
        EXPECT_FALSE(list->editing());
        EXPECT_FALSE(list->internalEditing());

        // Edit mode: the rows' editing questions are not a swipe.
        stage.host.tap("Edit");
        stage.settle();
        EXPECT_EQ(stage.delegate.take(), Calls{"editMode 1"});
        EXPECT_TRUE(list->editing());
        EXPECT_TRUE(list->tableView()->isEditing());
        EXPECT_EQ(list->rightButtonView()->accessibilityLabel, "Cancel");
        stage.host.tap(*list->cellByIndexPath({0, 3})->deleteButton());
        stage.settle();
        EXPECT_EQ(stage.delegate.take(), Calls{"delete 0/3"});
        stage.host.tap("Cancel");
        stage.settle();
        EXPECT_EQ(stage.delegate.take(), Calls{"editMode 0"});
        EXPECT_FALSE(list->tableView()->isEditing());
    }
}

TEST(PlainTable, OnlyUserListsDeleteAndImportWaitsForTheHost)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Stage stage(profile);
        const struct
        {
            std::int32_t itemType;
            std::int32_t button;
            bool enabled;
        } cases[] = {
            {DVBrowserItemTypeUserLibrary, DVPlainTableViewController::kRightButtonEdit, true},
            {DVBrowserItemTypeFactory, DVPlainTableViewController::kRightButtonNone, false},
            {DVBrowserItemTypeMediaLibrary, DVPlainTableViewController::kRightButtonImport, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.itemType);
            auto list = ui::make<DVPlainTableViewController>();
            stage.show(list, flatLevel("Level", c.itemType, 3));
            EXPECT_EQ(list->rightButton(), c.button);
            EXPECT_EQ(list->activatedRightButton(), c.enabled);
            // A swipe deletes only in the user library.
            const ui::Point centre = stage.host.center(*list->cellByIndexPath({0, 0}));
            stage.host.drag(centre, {centre.x - 160, centre.y}, 0.2);
            stage.settle();
            const bool deletes = c.button == DVPlainTableViewController::kRightButtonEdit;
            EXPECT_EQ(list->tableView()->swipedRow().has_value(), deletes);
            EXPECT_EQ(stage.delegate.take(), deletes ? Calls{"internal 1"} : Calls{});
            if (c.button != DVPlainTableViewController::kRightButtonImport) continue;

            ui::Button& import = *list->rightButtonView();
            EXPECT_FALSE(import.isEnabled());
            EXPECT_EQ(import.imageForState(ui::kStateDisabled) == ui::Image::named("ImportButtonDisable"),
                      !stage.isPhone());
            stage.host.tap(import, true);
            EXPECT_EQ(stage.delegate.take(), Calls{});
            list->setActivatedRightButton(true);
            stage.host.tap("Import");
            EXPECT_EQ(stage.delegate.take(), Calls{"import"});
            list->setSelectedRightButton(true);
            EXPECT_EQ(import.imageForState(ui::kStateNormal), ui::Image::named("ImportButtonDown"));
            // Another level starts afresh: Import neither selected nor enabled.
            list->setData(flatLevel("Songs", DVBrowserItemTypeMediaLibrary, 2));
            EXPECT_FALSE(list->selectedRightButton());
            EXPECT_FALSE(import.isEnabled());
        }
    }
}

TEST(PlainTable, BackButtonReportsAndAnEarlyScrollHappensInTheMiddle)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Stage stage(profile);
        auto list = ui::make<DVPlainTableViewController>();
        // Asked before the view exists, for the top: done when the list appears, in the middle. (A new
        // node forgets a pending scroll, so the node comes first.)
        list->setDelegate(&stage.delegate);
        list->setBackButtonEnable(true);
        list->setData(flatLevel("Kicks", DVBrowserItemTypeFactory, 80));
        list->scrollToRowAtIndexPath({0, 40}, ui::ScrollPosition::Top, false);
        EXPECT_FALSE(list->isViewLoaded());
        stage.navigation->setViewControllers({list});
        stage.settle();
        const ui::TableView& table = *list->tableView();
        const ui::Rect row = table.rectForRow({0, 40});
        EXPECT_NEAR(row.midY() - table.contentOffset().y, table.bounds().height() / 2, 1.0);

        // A row past the end and an empty list are not scrolled to.
        const double offset = table.contentOffset().y;
        list->scrollToRowAtIndexPath({0, 500}, ui::ScrollPosition::Top, false);
        list->scrollToRowAtIndexPath({3, 0}, ui::ScrollPosition::Top, false);
        EXPECT_EQ(table.contentOffset().y, offset);
        list->setData(flatLevel("Empty", DVBrowserItemTypeFactory, 0));
        list->scrollToRowAtIndexPath({0, 0}, ui::ScrollPosition::Top, false);
        EXPECT_EQ(table.contentOffset().y, offset);

        stage.host.tap("Back");
        EXPECT_EQ(stage.delegate.take(), Calls{"back"});
    }
}

TEST(PlainTable, SelectedCellTitleNamesTheCheckedVisibleRow)
{
    Stage stage("iphone6");
    auto list = ui::make<DVPlainTableViewController>();
    stage.show(list, flatLevel("Kicks", DVBrowserItemTypeFactory, 60, "Kick"));
    const struct
    {
        const char* step;
        std::function<void()> run;
        const char* title;
    } steps[] = {
        {"nothing checked", [] {}, ""},
        {"check row 2",
         [&] {
             list->selectRowAtIndexPath({0, 2});
         },
         "Kick 3"},
        {"edit it",
         [&] {
             list->markRowEditedAtIndexPath({0, 2});
         },
         "Kick 3, (Edited)"},
        {"scroll it away", [&] { scrollTo(stage, *list, list->tableView()->maximumOffset().y); }, ""},
        {"uncheck",
         [&] {
             scrollTo(stage, *list, 0);
             list->uncheckCurrentRow();
         },
         ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.run();
        EXPECT_EQ(list->getSelectedCellTitle(), s.title);
    }
    EXPECT_EQ(list->getTitle(), "Kicks");
}
