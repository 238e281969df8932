// The grid of installed sound packs with a content database and artwork files of its own: rows of three,
// item sizes per device, artwork that arrives from the workers only where the item still shows its pack,
// the cache that serves it again at once, packs the catalogue does not know, taps, and the byte-bounded
// cache itself.
#include "Common/Views/SoundBrowser/DVArtworkCache.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageContext.h"
#include "tests/Common/Views/SoundBrowser/SoundBrowserStage.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace browserlists;

namespace {

ui::Ref<DVExpansionTableViewController> showGrid(Stage& stage, const PackShelf& shelf, const DVNodePtr& level)
{
    auto grid = ui::make<DVExpansionTableViewController>(shelf.lookup());
    stage.configure(*grid, level);
    stage.navigation->setViewControllers({grid});
    // Lays the grid out and configures its cells, without running the main queue.
    stage.host.window().layoutIfNeeded();
    grid->collectionView()->layoutIfNeeded();
    return grid;
}

DVExpansionCell& cellAt(DVExpansionTableViewController& grid, int item)
{
    auto* cell = dynamic_cast<DVExpansionCell*>(grid.collectionView()->cellForItem({0, item}));
    EXPECT_NE(cell, nullptr) << "item " << item << " is not on screen";
    return *cell;
}

// The pack an item's cell shows artwork of ("" for none), by the image the cache holds for it.
std::string shownArtwork(DVExpansionTableViewController& grid, const PackShelf& shelf, int item, int packs)
{
    DVExpansionCell& cell = cellAt(grid, item);
    if (cell.expansionImageView().isHidden() || !cell.expansionImageView().image()) return "";
    for (int n = 1; n <= packs; ++n)
        if (grid.imageCache().objectForKey(shelf.artworkPath(n)) == cell.expansionImageView().image())
            return "Pack " + std::to_string(n);
    return "?";
}

ui::Ref<ui::Image> bitmap(double side)
{
    ui::ImageContext context({side, side}, true, 1);
    return context.image();
}

} // namespace

TEST(ExpansionGrid, SevenPacksFillRowsOfThreeSizedPerDevice)
{
    const struct
    {
        const char* profile;
        double itemWidth, itemHeight, topInset;
    } cases[] = {
        {"ipad", 322, 273, 18},
        {"iphone6", 109, 92, 16},
        {"iphone5", 90, 76, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        Stage stage(c.profile);
        PackShelf shelf(7, 7);
        auto grid = showGrid(stage, shelf, shelf.level());
        stage.settle();
        DVCollectionView& collection = *grid->collectionView();
        EXPECT_EQ(collection.accessibilityLabel, DVExpansionTableViewController::kCollectionLabel);
        EXPECT_EQ(collection.frame(), grid->view().bounds());
        EXPECT_EQ(collection.layout().itemSize, (ui::Size{c.itemWidth, c.itemHeight}));
        EXPECT_EQ(collection.contentInset().top, c.topInset);
        ASSERT_EQ(collection.numberOfItems(0), 7);
        std::vector<double> rowTops;
        for (int item = 0; item < 7; ++item) {
            const double y = collection.frameForItem({0, item}).y();
            if (rowTops.empty() || y > rowTops.back()) rowTops.push_back(y);
        }
        ASSERT_EQ(rowTops.size(), 3u);
        EXPECT_EQ(collection.frameForItem({0, 2}).y(), rowTops[0]);
        EXPECT_EQ(collection.frameForItem({0, 3}).y(), rowTops[1]);
        EXPECT_EQ(collection.frameForItem({0, 5}).y(), rowTops[1]);
        EXPECT_EQ(collection.frameForItem({0, 6}).y(), rowTops[2]);
        // Every pack shows its own artwork once the workers are done.
        for (int item = 0; item < 7; ++item)
            EXPECT_EQ(shownArtwork(*grid, shelf, item, 7), "Pack " + std::to_string(item + 1));
    }
}

TEST(ExpansionGrid, ArtworkWaitsForTheWorkerThenComesFromTheCacheAtOnce)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Stage stage(profile);
        PackShelf shelf(7, 7);
        auto grid = showGrid(stage, shelf, shelf.level());
        stage.settle();
        EXPECT_EQ(shownArtwork(*grid, shelf, 0, 7), "Pack 1");
        // A memory warning empties the cache; the artwork is then read again.
        foundation::NotificationCenter::defaultCenter().post(
            std::string(ui::kApplicationDidReceiveMemoryWarningNotification));
        EXPECT_EQ(grid->imageCache().count(), 0u);
        grid->showButtons();
        grid->collectionView()->layoutIfNeeded();
        for (int item = 0; item < 7; ++item) {
            EXPECT_TRUE(cellAt(*grid, item).expansionImageView().isHidden());
            EXPECT_TRUE(cellAt(*grid, item).shadowView().isHidden());
            EXPECT_EQ(cellAt(*grid, item).accessibilityLabel, "Pack " + std::to_string(item + 1) + " Title");
        }
        // The workers read and decode into the cache; the cells change only on the main queue.
        waitForArtworkWorkers();
        EXPECT_EQ(grid->imageCache().count(), 7u);
        EXPECT_TRUE(cellAt(*grid, 0).expansionImageView().isHidden());
        stage.host.runUntilIdle();
        EXPECT_EQ(shownArtwork(*grid, shelf, 0, 7), "Pack 1");
        EXPECT_FALSE(cellAt(*grid, 0).shadowView().isHidden());

        // Shown again: straight from the cache, with no worker involved.
        grid->showButtons();
        grid->collectionView()->layoutIfNeeded();
        for (int item = 0; item < 7; ++item)
            EXPECT_EQ(shownArtwork(*grid, shelf, item, 7), "Pack " + std::to_string(item + 1));
    }
}

TEST(ExpansionGrid, LateArtworkGoesOnlyWhereItsPackStillShows)
{
    Stage stage("iphone6");
    PackShelf shelf(40, 40);
    auto grid = showGrid(stage, shelf, shelf.level());
    ASSERT_FALSE(grid->collectionView()->cellForItem({0, 39}));
    // Scrolled to the end before any artwork arrived: the first items' cells now show the last packs.
    DVCollectionView& collection = *grid->collectionView();
    collection.setContentOffset({0, collection.maximumOffset().y});
    collection.layoutIfNeeded();
    ASSERT_FALSE(collection.cellForItem({0, 0}));
    waitForArtworkWorkers();
    stage.host.runUntilIdle();
    for (ui::CollectionViewCell* cell : collection.visibleCells()) {
        const auto path = collection.indexPathForCell(*cell);
        ASSERT_TRUE(path);
        EXPECT_EQ(shownArtwork(*grid, shelf, path->row, 40), "Pack " + std::to_string(path->row + 1));
    }
    // Back at the top: the first packs' artwork is cached and shows at once.
    collection.setContentOffset({0, collection.minimumOffset().y});
    collection.layoutIfNeeded();
    EXPECT_EQ(shownArtwork(*grid, shelf, 0, 40), "Pack 1");
    EXPECT_EQ(shownArtwork(*grid, shelf, 1, 40), "Pack 2");
}

TEST(ExpansionGrid, ReusedCellsNeverShowAnotherPacksArtwork)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Stage stage(profile);
        PackShelf shelf(8, 6); // packs 7 and 8 are unknown to the catalogue
        auto grid = showGrid(stage, shelf, shelf.level({1, 2, 3}));
        // Before their artwork arrives the same items show other packs: the late images stay out.
        grid->setData(shelf.level({4, 5, 6}));
        grid->showButtons();
        grid->collectionView()->layoutIfNeeded();
        stage.settle();
        EXPECT_EQ(shownArtwork(*grid, shelf, 0, 8), "Pack 4");
        EXPECT_EQ(shownArtwork(*grid, shelf, 1, 8), "Pack 5");
        EXPECT_EQ(shownArtwork(*grid, shelf, 2, 8), "Pack 6");

        // A pack the catalogue does not know, in a cell that showed artwork: no artwork, its own title.
        grid->setData(shelf.level({7, 5, 8}));
        grid->showButtons();
        grid->collectionView()->layoutIfNeeded();
        stage.settle();
        for (int item : {0, 2}) {
            DVExpansionCell& cell = cellAt(*grid, item);
            EXPECT_EQ(shownArtwork(*grid, shelf, item, 8), "");
            EXPECT_TRUE(cell.expansionImageView().isHidden());
            EXPECT_TRUE(cell.shadowView().isHidden());
            EXPECT_FALSE(cell.titleLabel().isHidden());
            EXPECT_EQ(cell.accessibilityLabel, item == 0 ? "Pack 7" : "Pack 8");
        }
        EXPECT_EQ(shownArtwork(*grid, shelf, 1, 8), "Pack 5");
    }
}

TEST(ExpansionGrid, TapReportsThePackWithoutAnIndexPath)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        Stage stage(profile);
        PackShelf shelf(4, 3);
        auto grid = showGrid(stage, shelf, shelf.level());
        stage.settle();
        stage.host.tap("Pack 2 Title");
        stage.host.tap("Pack 4");
        EXPECT_EQ(stage.delegate.take(),
                  (std::vector<std::string>{"select nil Pack 2", "select nil Pack 4"}));
        // A finger resting on an item darkens it and hides its shadow.
        DVExpansionCell& cell = cellAt(*grid, 0);
        const int finger = stage.host.touchDown(stage.host.center(cell));
        stage.host.runUntilIdle();
        EXPECT_FALSE(cell.highlightView().isHidden());
        EXPECT_TRUE(cell.shadowView().isHidden());
        stage.host.cancel(finger);
        stage.host.runUntilIdle();
        EXPECT_TRUE(cell.highlightView().isHidden());
        EXPECT_FALSE(cell.shadowView().isHidden());
        EXPECT_EQ(stage.delegate.take(), std::vector<std::string>{});
    }
}

TEST(ArtworkCache, KeepsTheRecentImagesWithinItsBytes)
{
    ui::test::HeadlessHost host;
    const std::size_t side10 = DVArtworkCache::costOf(*bitmap(10)); // 400 bytes
    const struct
    {
        const char* what;
        std::vector<std::string> steps; // "+key side" stores, "?key" uses
        std::vector<std::string> kept;
    } cases[] = {
        {"fits", {"+a 10", "+b 10", "+c 10"}, {"a", "b", "c"}},
        {"oldest goes", {"+a 10", "+b 10", "+c 10", "+d 10"}, {"b", "c", "d"}},
        {"a use keeps it", {"+a 10", "+b 10", "+c 10", "?a", "+d 10"}, {"a", "c", "d"}},
        {"replacing counts once", {"+a 10", "+a 10", "+a 10", "+b 10"}, {"a", "b"}},
        {"a large one pushes out two", {"+a 10", "+b 10", "+c 10", "+d 14"}, {"c", "d"}},
        {"larger than everything is not kept", {"+a 10", "+b 20"}, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DVArtworkCache cache(3 * side10);
        for (const std::string& step : c.steps) {
            const std::string key = step.substr(1, 1);
            if (step[0] == '+')
                cache.setObject(key, bitmap(std::stod(step.substr(3))));
            else
                cache.objectForKey(key);
        }
        std::vector<std::string> kept;
        for (const char* key : {"a", "b", "c", "d"})
            if (cache.objectForKey(key)) kept.push_back(key);
        EXPECT_EQ(kept, c.kept);
        EXPECT_LE(cache.totalBytes(), cache.limitBytes());
        cache.emptyCache();
        EXPECT_EQ(cache.count(), 0u);
        EXPECT_EQ(cache.totalBytes(), 0u);
    }
}

// Two reads of one file that finish together: the second gets the first one's image, so a cell and the
// cache never hold different images of one pack; one larger than the whole cache is handed back unkept.
TEST(ArtworkCache, TheFirstStoredImageOfAPathIsTheOneEveryReadGets)
{
    ui::test::HeadlessHost host;
    const ui::Ref<ui::Image> first = bitmap(10), second = bitmap(10), huge = bitmap(40);
    DVArtworkCache cache(3 * DVArtworkCache::costOf(*first));
    EXPECT_EQ(cache.storeUnlessPresent("a", first), first);
    EXPECT_EQ(cache.storeUnlessPresent("a", second), first);
    EXPECT_EQ(cache.objectForKey("a"), first);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.totalBytes(), DVArtworkCache::costOf(*first));
    EXPECT_EQ(cache.storeUnlessPresent("b", huge), huge);
    EXPECT_FALSE(cache.objectForKey("b"));
    EXPECT_FALSE(cache.storeUnlessPresent("c", nullptr));
}

TEST(ArtworkCache, ServesWorkersAndTheMainThreadTogether)
{
    ui::test::HeadlessHost host;
    const ui::Ref<ui::Image> image = bitmap(16);
    DVArtworkCache cache(5 * DVArtworkCache::costOf(*image));
    std::atomic<int> hits{0};
    foundation::dispatch::apply(64, [&](std::size_t i) {
        const std::string key = "art-" + std::to_string(i % 9);
        cache.setObject(key, image);
        if (cache.objectForKey(key)) ++hits;
        if (i % 16 == 0) cache.emptyCache();
    });
    EXPECT_GT(hits.load(), 0);
    EXPECT_LE(cache.totalBytes(), cache.limitBytes());
    EXPECT_LE(cache.count(), 5u);
}
