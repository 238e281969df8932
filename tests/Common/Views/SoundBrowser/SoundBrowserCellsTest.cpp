// The browser rows as their layouts build them, on the tablet and a phone: icons by category, the one
// place the arrow, check and playing mark share, the star of factory sounds, the edited label and the
// media-library row's artist.
#include "Common/Core/iTunesImporter/DViTunesSongData.h"
#include "Common/Views/SoundBrowser/DVItunesTrackCell.h"
#include "tests/Common/Views/SoundBrowser/SoundBrowserStage.h"

#include <gtest/gtest.h>

using namespace browserlists;
using ui::Image;

namespace {

// Registers the browser's layouts before asking the loader for one by name, so a test can build a
// single row without a list on screen. The cast checks that the layout yields the cell class the
// test expects.
template <class Cell> ui::Ref<Cell> loadRow(const char* layout)
{
    DVPlainTableViewController::registerLayout();
    auto cell = std::dynamic_pointer_cast<Cell>(ui::layouts().loadCell(layout));
    EXPECT_NE(cell, nullptr);
    return cell;
}

// Marks and data move the image through layout constraints, so its frame is current only after a
// layout pass. Reading the frame without one could return the place from the previous state.
double functionCentre(DVSoundBrowserCell& cell)
{
    cell.layoutIfNeeded();
    return cell.functionImageView().frame().midX();
}

} // namespace

// Runs every kind of node through one cell and, for each, adds the check, then the playing mark,
// then removes the playing mark, reading the function image after each step.
TEST(SoundBrowserCell, IconAndRightEndFollowTheNode)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        ui::test::HeadlessHost host(ui::DeviceProfile::named(profile));
        const struct
        {
            const char* what;
            DVNodePtr node;
            const char* icon;     // nullptr: none
            const char* rightEnd; // the function image before any mark
            // Only factory sounds have a star: user and media-library sounds have none, nor do
            // folders, even those of the factory type.
            bool star;
        } cases[] = {
            {"factory sample", sound("Kick", DVBrowserItemTypeFactory, DVBrowserItemCategorySample),
             "IconTrack", nullptr, true},
            {"factory kit", sound("808", DVBrowserItemTypeFactory, DVBrowserItemCategoryKit), "IconPads",
             nullptr, true},
            {"user instrument", sound("Pad", DVBrowserItemTypeUserLibrary, DVBrowserItemCategoryInstrument),
             "IconKeys", nullptr, false},
            {"song", sound("Song", DVBrowserItemTypeMediaLibrary, DVBrowserItemCategoryMediaSong),
             "EmptyAlbumCover", nullptr, false},
            {"pack folder",
             [] {
                 // The category set here is what earns the pack icon; the plain folder case below
                 // leaves it alone and gets IconFolder.
                 DVNodePtr n = folder("Pack", DVBrowserItemTypeFactory);
                 n->setItemCategory(DVBrowserItemCategoryExpansion);
                 return n;
             }(),
             "expansions_icon", "NavigationMarkArrow", false},
            {"folder", folder("Drums", DVBrowserItemTypeFactory), "IconFolder", "NavigationMarkArrow", false},
            {"favourites folder",
             [] {
                 DVNodePtr n = folder("Favorites", DVBrowserItemTypeFactory);
                 n->setIsFavoritesFolder(true);
                 return n;
             }(),
             "favorites_icon", "NavigationMarkArrow", false},
            {"no category", sound("Odd", DVBrowserItemTypeFactory, 9), nullptr, nullptr, true},
        };
        // The cell is shared by all cases, as a reused row would be, so setData must also undo
        // what the previous node and its marks left behind.
        auto cell = loadRow<DVSoundBrowserCell>(DVSoundBrowserCell::kLayoutName);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            cell->setData(c.node);
            EXPECT_EQ(cell->titleLabel().text(), c.node->title());
            EXPECT_DOUBLE_EQ(cell->titleLabel().kern(), DVSoundBrowserCell::kTitleKern);
            // A node without an icon has to clear the old one: "no category" follows the
            // favourites folder, whose favorites_icon must not stay.
            EXPECT_EQ(cell->icoImageView().image(), c.icon ? Image::named(c.icon) : nullptr);
            EXPECT_EQ(cell->functionImageView().image(), c.rightEnd ? Image::named(c.rightEnd) : nullptr);
            EXPECT_EQ(!cell->btnFavorite().isHidden(), c.star);
            EXPECT_EQ(cell->btnFavorite().isEnabled(), c.star);
            // The check never replaces a folder's arrow; the playing mark takes the same place.
            cell->setIsChecked(true);
            EXPECT_EQ(cell->functionImageView().image(),
                      Image::named(c.node->isFolder() ? "NavigationMarkArrow" : "CellIconCheck"));
            // The row is still checked here, so this also shows that playing wins over both the
            // check and a folder's arrow.
            cell->setIsPlaying(true);
            EXPECT_EQ(cell->functionImageView().image(), Image::named("IconiTunesSong"));
            // Ending the playing mark empties the place; neither the check nor the arrow returns
            // by itself. For folders the next setData brings the arrow back, as the consecutive
            // folder cases show.
            cell->setIsPlaying(false);
            EXPECT_EQ(cell->functionImageView().image(), nullptr);
        }
    }
}

TEST(SoundBrowserCell, RowsWithoutAStarMoveTheFunctionImageIntoItsPlace)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        ui::test::HeadlessHost host(ui::DeviceProfile::named(profile));
        auto cell = loadRow<DVSoundBrowserCell>(DVSoundBrowserCell::kLayoutName);
        cell->setData(sound("Kick", DVBrowserItemTypeFactory));
        // Kept as a number while a factory sound is shown, because the same cell goes on to show a
        // user sound whose star is hidden.
        const double starCentre = cell->btnFavorite().frame().midX();
        const double factory = functionCentre(*cell);
        EXPECT_LT(factory, starCentre);

        cell->setData(sound("My Kick", DVBrowserItemTypeUserLibrary));
        // With no star to make room for, the image sits exactly where the star's centre was, not
        // merely further right.
        EXPECT_DOUBLE_EQ(functionCentre(*cell), starCentre);
        cell->setIsChecked(true);
        EXPECT_EQ(cell->functionImageView().image(), Image::named("CellIconCheck"));

        // The edited label shows only while edited, and the function image makes room for it, with or
        // without a star.
        for (const DVNodePtr& node :
             {sound("My Snare", DVBrowserItemTypeUserLibrary), sound("Snare", DVBrowserItemTypeFactory)}) {
            SCOPED_TRACE(node->title());
            cell->setData(node);
            // Measured anew for each node, since the resting place differs between rows with and
            // without a star.
            const double normal = functionCentre(*cell);
            EXPECT_TRUE(cell->isEditedLabel().isHidden());
            cell->setIsEdited(true);
            const double edited = functionCentre(*cell);
            EXPECT_FALSE(cell->isEditedLabel().isHidden());
            // From left to right the edited row reads function image, edited label, then the star
            // if there is one, with no overlap and the label inside the cell.
            EXPECT_LT(cell->functionImageView().frame().maxX(), cell->isEditedLabel().frame().minX());
            EXPECT_LT(cell->isEditedLabel().frame().maxX(), cell->bounds().width());
            if (!cell->btnFavorite().isHidden()) {
                EXPECT_LE(cell->isEditedLabel().frame().maxX(), cell->btnFavorite().frame().minX());
            }
            EXPECT_LT(edited, normal);
            // The move is made by two competing constraints that trade priorities: while edited,
            // the edited one is wanted and the normal one yields.
            EXPECT_EQ(cell->imageViewEditedConstraint().priority(), DVSoundBrowserCell::kPriorityWanted);
            EXPECT_EQ(cell->imageViewNormalConstraint().priority(), DVSoundBrowserCell::kPriorityYielding);
            cell->setIsEdited(false);
            // Clearing the mark must restore the exact former position, so repeated edits cannot
            // make the image drift.
            EXPECT_DOUBLE_EQ(functionCentre(*cell), normal);
            EXPECT_TRUE(cell->isEditedLabel().isHidden());
            EXPECT_LT(cell->titleLabel().frame().maxX(), cell->functionImageView().frame().minX());
        }
    }
}

// Taps the stars in a real list, so the node, the button and the delegate's record are checked
// together, once for switching on and once for switching off.
TEST(SoundBrowserCell, StarFlipsTheFavouriteAndReportsTheNodeOnce)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Stage stage(profile);
        DVNodePtr level = flatLevel("Kicks", DVBrowserItemTypeFactory, 3, "Kick");
        (*level->nodes())[1]->setIsFavorite(true);
        auto list = ui::make<DVPlainTableViewController>();
        stage.show(list, level);
        EXPECT_FALSE(list->cellByIndexPath({0, 0})->btnFavorite().isSelected());
        EXPECT_TRUE(list->cellByIndexPath({0, 1})->btnFavorite().isSelected());

        // The star is found by its accessibility label, the row's title followed by "Favorite";
        // "Kick 1" is row 0.
        stage.host.tap("Kick 1 Favorite");
        EXPECT_TRUE((*level->nodes())[0]->isFavorite());
        EXPECT_TRUE(list->cellByIndexPath({0, 0})->btnFavorite().isSelected());
        stage.host.tap("Kick 2 Favorite");
        EXPECT_FALSE((*level->nodes())[1]->isFavorite());
        EXPECT_EQ(stage.delegate.take(), (std::vector<std::string>{"favorite Kick 1", "favorite Kick 2"}));
        // The star is not a row tap.
        stage.host.runUntilIdle();
        // The main queue is run first so that a row selection reported late would be caught; the
        // earlier take already removed the two favourite reports.
        EXPECT_EQ(stage.delegate.take(), std::vector<std::string>{});
    }
}

TEST(ItunesTrackCell, ShowsTheArtistOrNothing)
{
    ui::test::HeadlessHost host(ui::DeviceProfile::named("iphone6"));
    auto cell = loadRow<DVItunesTrackCell>(DVItunesTrackCell::kLayoutName);
    EXPECT_EQ(cell->reuseIdentifier(), DVItunesTrackCell::kReuseIdentifier);
    EXPECT_EQ(cell->artworkImageView().layer().cornerRadius, 2);
    EXPECT_TRUE(cell->artworkImageView().clipsToBounds());
    const struct
    {
        const char* artist;
    } cases[] = {{"The Drum Ensemble"}, {""}};
    // Both songs go through the same cell, so the second one's artist must replace the first one's
    // name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.artist);
        auto song = DViTunesSongData::createWithTitle("Night Drive", {});
        song->setItemType(DVBrowserItemTypeMediaLibrary);
        song->setArtist(c.artist);
        cell->setData(song);
        EXPECT_EQ(cell->artistLabel().text(), c.artist);
        EXPECT_EQ(cell->titleLabel().text(), "Night Drive");
        // The artwork view stays empty while the ordinary icon view carries the placeholder cover.
        EXPECT_EQ(cell->artworkImageView().image(), nullptr); // no tags, no artwork
        EXPECT_EQ(cell->icoImageView().image(), Image::named("EmptyAlbumCover"));
    }
    // A folder of the media library is not a song.
    cell->setData(folder("Albums", DVBrowserItemTypeMediaLibrary));
    // The track cell has to accept a node that is not a song, and then shows no artist.
    EXPECT_EQ(cell->artistLabel().text(), "");
}
