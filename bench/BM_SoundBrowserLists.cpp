// Frames of the sound browser's lists on a tablet-size window at 2x on the headless host: a 1,000-row
// level scrolled a few points per frame (rows re-used and configured with their marks as they come into
// view), and a grid of 60 installed packs scrolled the same way once its artwork is cached. The figure to
// hold against the 4 ms goal is the main thread's CPU time per frame; "artworkLoads" counts the artwork
// reads the timed frames started (0: the main thread only shows cached, decoded images, and even a miss
// would be read and decoded on a worker, never on the main thread).
#include "BenchContentStore.h"
#include "BenchCounters.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Views/SoundBrowser/DVExpansionTableViewController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/NavigationController.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

// Drives the list the way the sound-browser screen does, answering nothing.
struct SilentHost : DVPlainTableDelegate
{
    void plainTableDidSelectRowAtIndexWithData(DVPlainTableViewController&, std::optional<ui::IndexPath>,
                                               const DVNodePtr&) override
    {}
    void plainTableDeleteDataAtIndexPath(DVPlainTableViewController&, ui::IndexPath) override {}
    void backButtonPressedInTableController(DVPlainTableViewController&) override {}
    void importButtonPressedInTableController(DVPlainTableViewController&) override {}
    void plainTableSetInternalEditing(DVPlainTableViewController&, bool) override {}
    void plainTableSetEditMode(DVPlainTableViewController&, bool) override {}
    void favoriteButtonChangedWithData(const DVNodePtr&) override {}
};

void show(ui::test::HeadlessHost& host, const ui::Ref<DVPlainTableViewController>& list,
          const DVNodePtr& level, SilentHost& delegate)
{
    auto navigation = ui::make<ui::NavigationController>();
    host.setRoot(navigation);
    list->setIsPhone(false);
    list->setLazyLoadData(false);
    list->setDelegate(&delegate);
    list->setBackButtonEnable(true);
    list->setEditing(false);
    list->setData(level);
    if (auto* grid = dynamic_cast<DVExpansionTableViewController*>(list.get())) grid->showButtons();
    navigation->setViewControllers({list});
    host.runUntilIdle();
    host.frame();
}

// Scrolls `scroll` by 7 points a frame, wrapping at the end, and records the main thread's time per frame.
void scrollFrames(benchmark::State& state, ui::test::HeadlessHost& host, ui::ScrollView& scroll)
{
    double y = scroll.minimumOffset().y;
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        y += 7;
        if (y > scroll.maximumOffset().y) y = scroll.minimumOffset().y;
        scroll.setContentOffset({0, y});
        benchmark::DoNotOptimize(host.frame());
    });
    if (state.iterations() > 0) state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
}

void BM_SoundBrowserListScrollFrame(benchmark::State& state)
{
    ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
    DVNodePtr level = DVPlainTableCellData::createWithTitle("All Samples");
    level->setItemType(DVBrowserItemTypeFactory);
    for (int i = 0; i < 1000; ++i) {
        DVNodePtr row = DVPlainTableCellData::createWithTitle("Sample " + std::to_string(i + 1));
        row->setItemType(DVBrowserItemTypeFactory);
        row->setItemCategory(i % 3 + 1);
        row->setIsFavorite(i % 7 == 0);
        level->addCategoryNode(row);
    }
    SilentHost delegate;
    auto list = ui::make<DVPlainTableViewController>();
    show(host, list, level, delegate);
    list->selectRowAtIndexPath({0, 20});
    list->markRowEditedAtIndexPath({0, 20});
    list->selectPlayingRowAtIndexPath({0, 400});
    scrollFrames(state, host, *list->tableView());
}
BENCHMARK(BM_SoundBrowserListScrollFrame)->Unit(benchmark::kMillisecond);

constexpr int kPacks = 60;

// The packs' large artwork, four times the grid's 264 x 224 aspect (more pixels than an item shows), one
// colour per pack. Written once per process: Google Benchmark runs the function again for each iteration
// count it tries, and encoding the 60 files was most of each run.
const std::string& packArtworkFolder()
{
    static const std::string folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "drumvale-bench-art-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        for (int n = 0; n < kPacks; ++n) {
            ui::ImageContext art({1056, 896}, true, 1);
            art.context().setFillColor(ui::Color::fromHsb(std::fmod(n * 0.13, 1.0), 0.6, 0.75));
            art.context().fillRect({0, 0, 1056, 896});
            art.image()->writePng(tmpl + "/large-" + std::to_string(n) + ".png");
        }
        return tmpl;
    }();
    static const struct Cleanup
    {
        ~Cleanup()
        {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    } cleanup;
    return folder;
}

void BM_PackGridScrollFrame(benchmark::State& state)
{
    benchstore::ContentSandbox sandbox;
    ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
    const std::string& artwork = packArtworkFolder();
    const std::shared_ptr<data::Context> context = CoreDataManager::sharedInstance().getManagedContext();
    auto catalogue = std::make_shared<std::map<std::string, DVExpansionStoreItemPtr>>();
    DVNodePtr level = DVPlainTableCellData::createWithTitle("Sound Packs");
    for (int n = 0; n < kPacks; ++n) {
        const std::string id = "com.drumvale.bench" + std::to_string(n);
        auto* pack = context->insertNewObject<CDExpansion>();
        pack->setProduct_id(id);
        pack->setName("Pack " + std::to_string(n));
        auto item = std::make_shared<DVExpansionStoreItem>();
        item->productID = id;
        item->productTitle = "Pack " + std::to_string(n);
        item->imagePathBig = artwork + "/large-" + std::to_string(n) + ".png";
        (*catalogue)[id] = item;
    }
    context->save();
    for (int n = 0; n < kPacks; ++n) {
        DVNodePtr row = DVPlainTableCellData::createWithTitle("Pack " + std::to_string(n));
        row->setItemCategory(DVBrowserItemCategoryExpansion);
        row->setIsFolder(true);
        row->setMetadataID(
            CDExpansion::expansionByProductId("com.drumvale.bench" + std::to_string(n), *context)
                ->objectID());
        level->addCategoryNode(row);
    }
    auto grid = ui::make<DVExpansionTableViewController>([catalogue](const std::string& id) {
        const auto it = catalogue->find(id);
        return it == catalogue->end() ? nullptr : it->second;
    });
    SilentHost delegate;
    show(host, grid, level, delegate);
    // One pass over the whole grid fills the cache from the workers.
    DVCollectionView& collection = *grid->collectionView();
    for (double y = collection.minimumOffset().y; y <= collection.maximumOffset().y; y += 100) {
        collection.setContentOffset({0, y});
        host.frame();
    }
    foundation::dispatch::globalQueue().waitUntilIdle();
    host.runUntilIdle();
    const std::size_t loadsBefore = grid->artworkLoadsStarted();
    state.counters["cachedArtwork"] = double(grid->imageCache().count());
    scrollFrames(state, host, collection);
    foundation::dispatch::globalQueue().waitUntilIdle();
    state.counters["artworkLoads"] = double(grid->artworkLoadsStarted() - loadsBefore);
    host.setRoot(nullptr);
    grid.reset();
    host.runUntilIdle();
}
BENCHMARK(BM_PackGridScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
