// Fixture pages of the sound browser's lists for a person to look at, on the tablet and a phone: a list in
// sections with every row kind and mark, a user-library list in edit mode, and the pack grid.
#include "tests/Common/Views/SoundBrowser/SoundBrowserStage.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

using namespace browserlists;

namespace {

// Rows reach a section by its name, and sections stand in the order their names first appear:
// Folders is 0, Factory Kits 1, User Sounds 2. The test below addresses rows by these positions,
// so a row added in the middle shifts its marks to another row.
DVNodePtr everyRowKind()
{
    DVNodePtr level = folder("Kits", DVBrowserItemTypeFactory);
    auto add = [&](const DVNodePtr& node, const char* section) { level->addNode(node, section); };
    DVNodePtr favourites = folder("Favorites", DVBrowserItemTypeFactory);
    favourites->setIsFavoritesFolder(true);
    add(favourites, "Folders");
    add(folder("Acoustic", DVBrowserItemTypeFactory), "Folders");
    add(sound("Vintage 808", DVBrowserItemTypeFactory, DVBrowserItemCategoryKit), "Factory Kits");
    DVNodePtr favourite = sound("Dusty Breaks", DVBrowserItemTypeFactory, DVBrowserItemCategoryKit);
    favourite->setIsFavorite(true);
    add(favourite, "Factory Kits");
    add(sound("Glass Keys", DVBrowserItemTypeFactory, DVBrowserItemCategoryInstrument), "Factory Kits");
    add(sound("My Kick Loop", DVBrowserItemTypeUserLibrary, DVBrowserItemCategorySample), "User Sounds");
    add(sound("Night Drive", DVBrowserItemTypeMediaLibrary, DVBrowserItemCategoryMediaSong), "User Sounds");
    return level;
}

} // namespace

TEST(SoundBrowserLists, FixturePages)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        std::vector<uiprobe::PageCell> cells;
        {
            // Each block has a stage of its own, so no selection or edit mode carries over; the
            // picture is rendered before the stage goes.
            Stage stage(profile);
            auto list = ui::make<DVPlainTableViewController>();
            stage.show(list, everyRowKind(), false, true);
            // Path {1, 1} is Dusty Breaks, {2, 1} Night Drive and {1, 2} Glass Keys, so the marks
            // fall on different rows, except that the selected row is also the edited one.
            list->selectRowAtIndexPath({1, 1});
            list->markRowEditedAtIndexPath({1, 1});
            list->selectPlayingRowAtIndexPath({2, 1});
            list->highlightRowAtIndexPath({1, 2});
            stage.settle();
            // The suffix shows that the selection and the edited mark met on the same row.
            EXPECT_EQ(list->getSelectedCellTitle(), "Dusty Breaks, (Edited)");
            uiprobe::expectButtonsShownWhole(stage.host.window(), stage.host.window());
            cells.push_back({"sections and marks", stage.host.render()});
        }
        {
            Stage stage(profile);
            auto list = ui::make<DVPlainTableViewController>();
            stage.show(list, flatLevel("User Samples", DVBrowserItemTypeUserLibrary, 6, "Take"), false, true);
            // Stage::configure switches editing off, so it is this tap that must turn it on.
            stage.host.tap("Edit");
            stage.settle();
            EXPECT_TRUE(list->editing());
            uiprobe::expectButtonsShownWhole(stage.host.window(), stage.host.window());
            cells.push_back({"edit mode", stage.host.render()});
        }
        {
            Stage stage(profile);
            // Eight packs with seven known: pack 8 has a library row but neither a catalogue entry
            // nor artwork, so the grid also shows a pack its lookup answers with null.
            PackShelf shelf(8, 7);
            auto grid = ui::make<DVExpansionTableViewController>(shelf.lookup());
            stage.show(grid, shelf.level(), false, true);
            waitForArtworkWorkers();
            stage.settle();
            cells.push_back({"pack grid", stage.host.render()});
        }
        // One page per profile, for example sound_browser_lists_ipad.png.
        const std::string path =
            uiprobe::writeFixturePage(std::string("sound_browser_lists_") + profile + ".png",
                                      std::string("Sound browser lists, ") + profile, cells, 3, 1);
        EXPECT_FALSE(path.empty());
    }
}
