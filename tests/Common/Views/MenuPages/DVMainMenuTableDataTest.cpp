// The main menu's rows shared by both menus: items and index paths are inverse, the marks and heights of
// each device, and the pack titles joined for the missing-pack question.
#include "Common/Views/MenuPages/DVMainMenuTableData.h"

#include <gtest/gtest.h>

namespace dvmainmenutabledatatest {

TEST(DVMainMenuTableData, ItemsAndIndexPathsAreInverse)
{
    // The position in this array is the item number. The sections hold 3, 2, 2, 1 and 1 rows, so
    // item 5 is the first row of section 2.
    const ui::IndexPath paths[mainmenu::kItemCount] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1},
                                                       {2, 0}, {2, 1}, {3, 0}, {4, 0}};
    for (int item = 0; item < mainmenu::kItemCount; ++item) {
        EXPECT_EQ(mainmenu::indexPathForMenuItem(item), paths[item]) << item;
        EXPECT_EQ(mainmenu::menuItemForIndexPath(paths[item]), item) << item;
    }
    // One row past the end of section 0, one section past the last, and a negative section: each
    // gives -1, which is no item number.
    for (ui::IndexPath outside : {ui::IndexPath{0, 3}, ui::IndexPath{5, 0}, ui::IndexPath{-1, 0}})
        EXPECT_EQ(mainmenu::menuItemForIndexPath(outside), -1);
}

TEST(DVMainMenuTableData, MarksAndHeightsPerDevice)
{
    struct Row
    {
        const char* title;
        int padMark, phoneMark;
        double padHeight, phoneHeight;
    };
    // Columns are tablet mark, phone mark, tablet height, phone height. Only items 2 to 4 have a
    // different mark on each device, and only item 7 has the same height on both.
    const Row rows[mainmenu::kItemCount] = {
        {"MenuMainNewText", 0, 0, 48, 42},
        {"MenuMainOpenText", 1, 1, 48, 42},
        {"MenuMainSaveText", 2, 1, 49, 42},
        {"MenuMainExportAudioText", 2, 1, 48, 42},
        {"MenuMainExportStompdeckText", 2, 1, 49, 42},
        {"MenuMainFeaturesText", 1, 1, 48, 42},
        {"MenuMainHelpText", 1, 1, 49, 42},
        {"MenuMainExpansionStoreText", 1, 1, 82, 82},
        {"MenuMainAboutText", 1, 1, 50, 48},
    };
    // The flag is true for the phone, here as in rowHeight and headerHeight.
    const auto pad = mainmenu::makeRows(false);
    const auto phone = mainmenu::makeRows(true);
    for (int i = 0; i < mainmenu::kItemCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pad[std::size_t(i)].title, rows[i].title);
        EXPECT_EQ(pad[std::size_t(i)].navigationMark, rows[i].padMark);
        EXPECT_EQ(phone[std::size_t(i)].navigationMark, rows[i].phoneMark);
        EXPECT_EQ(mainmenu::rowHeight(i, false), rows[i].padHeight);
        EXPECT_EQ(mainmenu::rowHeight(i, true), rows[i].phoneHeight);
    }
    // This icon's name does not follow from the row's title, so it is checked by itself.
    EXPECT_EQ(pad[4].iconPath, "MenuMainProjectExport");
    EXPECT_EQ(mainmenu::headerHeight(false), 13);
    EXPECT_EQ(mainmenu::headerHeight(true), 6);
}

TEST(DVMainMenuTableData, PackTitlesJoinedForASentence)
{
    // The comma before "and" is there even with two titles. In the last case the word Library is
    // taken out but its space stays: "Drums " and " Bass" joined by ", and " give "Drums , and
    // Bass".
    const struct
    {
        std::vector<std::string> titles;
        const char* joined;
    } cases[] = {
        {{}, ""},
        {{"Drums"}, "Drums"},
        {{"Drums", "Bass"}, "Drums, and Bass"},
        {{"Drums", "Bass", "Keys"}, "Drums, Bass, and Keys"},
        {{"Drums", "Bass", "Keys", "Vox"}, "Drums, Bass, Keys, and Vox"},
        {{"Drums Library", "Library Bass"}, "Drums , and  Bass"},
    };
    for (const auto& c : cases) EXPECT_EQ(mainmenu::joinPackTitles(c.titles), c.joined);
}

} // namespace dvmainmenutabledatatest
