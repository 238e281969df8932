// Opening each level of the sound browser in a content store of 50,000 kits and 50,000 samples spread
// over a factory library, two sound packs and the user library, in 200 genres under 20 root genres (and
// 2,000 user-library files in 40 folders). Target: under 5 ms per genre level (the genre lists ask per
// genre whether an installed item exists and never fetch items). Item levels fetch only their own rows;
// the "All" level fetches every installed item and is printed for reference.
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/FactoryLibrary/DVFactoryViewModels.h"
#include "Common/Core/SoundBrowser/UserLibrary/DVUserPathNodeViewModel.h"
#include "bench/BenchContentStore.h"
#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Fills a content store once, then times how long the browser's view models take to build single
// levels from it. The first benchmark to run builds the shared fixture, and all seven then query
// its one context through its three view models. Their timed loops build levels and add nothing to
// the store, so the order in which they run does not change the data. After its loop, each one
// reports the time per level through the same counter.
constexpr int kRows = 50000;
constexpr int kRootGenres = 20;
// Counted per root genre, so there are 20 x 10 = 200 leaf genres, and 50,000 rows give each leaf
// 250 kits and 250 samples.
constexpr int kSubGenres = 10;
constexpr int kUserFiles = 2000;

// Owns the filled store and the objects that read it. Member order matters: the sandbox is
// constructed first and destroyed last, so it is in place before the constructor body touches the
// manager and outlasts the context and the view models.
struct Fixture
{
    benchstore::ContentSandbox sandbox;

    Fixture()
    {
        CoreDataManager& manager = CoreDataManager::sharedInstance();
        // Must come before the block below, which hangs its 40 folders on the user samples root.
        manager.createDefaultUserLibraryNodes();
        const bool ok = manager.store()->saveWithBlockAndWait([&](data::Context& c) {
            // The raw pointers collected in this block are used only inside it. What the
            // benchmarks need later is fetched again by query or kept as an object id.
            std::vector<CDExpansion*> libraries;
            for (int l = 0; l < 4; ++l) {
                auto* e = c.insertNewObject<CDExpansion>();
                // The ids are library0, library1, library2 and userlibrary. Index 0 is the factory
                // library, 1 and 2 are the packs, and 3 belongs to the user.
                e->setProduct_id(l == 3 ? "userlibrary" : "library" + std::to_string(l));
                e->setName("Library " + std::to_string(l));
                e->setRel_path("Library " + std::to_string(l));
                e->setExpansionSourceType(l == 0 ? DVExpansionSourceFactory : DVExpansionSourceUser);
                e->setUser_created(l == 3);
                e->setIs_system(l == 0 || l == 3);
                e->setSort_rank(l == 0 ? 2 : 0);
                e->setInstalled(true);
                libraries.push_back(e);
            }
            std::vector<CDGenre*> leaves;
            for (int r = 0; r < kRootGenres; ++r) {
                // The same ten Style names recur under every root, so the parent passed below is
                // what tells the leaves apart.
                CDGenre* rootGenre = manager.getGenre("Genre " + std::to_string(r), nullptr, c);
                for (int s = 0; s < kSubGenres; ++s)
                    leaves.push_back(manager.getGenre("Style " + std::to_string(s), rootGenre, c));
            }
            for (int i = 0; i < kRows; ++i) {
                // Only libraries 0 to 2 take part here. As 3 and 200 share no factor, each leaf's
                // 250 kits spread over all three libraries, 83 or 84 in each.
                CDExpansion* library = libraries[static_cast<std::size_t>(i % 3)];
                // Leaves are stored root by root: row 57 gets leaf 57, which is Style 7 of Genre
                // 5, and library 57 % 3 = 0.
                CDGenre* genre = leaves[static_cast<std::size_t>(i % leaves.size())];
                auto* kit = c.insertNewObject<CDKit>();
                kit->setName("Kit " + std::to_string(i));
                kit->setRel_path("Kits/" + std::to_string(i) + ".dvlgrp");
                kit->setCdexpansion(library);
                kit->setCdgenre(genre);
                // Marks rows 0, 997, 1994 and so on up to 49,850, which makes 51 favorites.
                kit->setIs_favorite(i % 997 == 0);
                auto* sample = c.insertNewObject<CDSample>();
                sample->setName("Sample " + std::to_string(i));
                sample->setRel_path("Samples/" + std::to_string(i) + ".wav");
                sample->setCdexpansion(library);
                sample->setCdgenre(genre);
            }
            CDUserPathNode* samplesRoot = manager.userSamplesRootInContext(c);
            std::vector<CDUserPathNode*> folders;
            for (int f = 0; f < 40; ++f) {
                auto* folder = c.insertNewObject<CDUserPathNode>();
                folder->setName("Folder " + std::to_string(f));
                folder->setIs_folder(true);
                folder->setParent(samplesRoot);
                folders.push_back(folder);
            }
            // Files go round the folders in turn, so 2,000 files over 40 folders put 50 in each.
            for (int i = 0; i < kUserFiles; ++i) {
                auto* sample = c.insertNewObject<CDSample>();
                sample->setName("Mine " + std::to_string(i));
                sample->setRel_path("User Library/My Samples/" + std::to_string(i) + ".wav");
                sample->setCdexpansion(libraries[3]);
                manager.createUserSample(sample->name(), sample->rel_path(), libraries[3],
                                         folders[static_cast<std::size_t>(i % folders.size())], c);
            }
        });
        // Stops the whole run, because timings over a store that failed to fill would mean
        // nothing.
        if (!ok) std::abort();
        context = manager.getManagedContext();
        kits = std::make_shared<DVFactoryKitsViewModel>();
        samples = std::make_shared<DVFactorySamplesViewModel>();
        user = std::make_shared<DVUserLibrarySamplesViewModel>();
        // Takes the last row of the first level, which relies on genre rows coming after the fixed
        // rows. It needs the saved rows and the context set above.
        firstGenre = kits->createFirstLevelWithTitle("Kits", *context)->nodes()->back()->metadataID();
    }
    // Releases the view models before the context they were used with. The sandbox goes after this
    // body has finished.
    ~Fixture()
    {
        kits.reset();
        samples.reset();
        user.reset();
        context.reset();
    }

    std::shared_ptr<data::Context> context;
    std::shared_ptr<DVFactoryKitsViewModel> kits;
    std::shared_ptr<DVFactorySamplesViewModel> samples;
    std::shared_ptr<DVUserLibrarySamplesViewModel> user;
    std::optional<data::ObjectId> firstGenre;
};

Fixture& fixture()
{
    // Built on the first call, before that benchmark's timed loop starts, so the fill is not
    // measured. Google Benchmark calls a function again for each iteration count it tries, and
    // those calls reuse this object.
    static Fixture f;
    return f;
}

// Call it after the loop, when the iteration count is final. The rate is iterations per second and
// the invert flag turns it into seconds per level: 200 iterations in 0.8 s give 250 per second,
// shown as 0.004 s or 4 ms.
void timePerLevel(benchmark::State& state)
{
    state.counters["timePerLevel"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Genres of kits plus Favorites, Expansions and All Kits.
void BM_KitsFirstLevel(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.kits->createFirstLevelWithTitle("Kits", *f.context));
    timePerLevel(state);
}
BENCHMARK(BM_KitsFirstLevel)->Unit(benchmark::kMillisecond);

// Root genres of samples (climbing from every genre that holds samples) plus Favorites.
void BM_SamplesFirstLevel(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.samples->createFirstLevelWithTitle("Samples", *f.context));
    timePerLevel(state);
}
BENCHMARK(BM_SamplesFirstLevel)->Unit(benchmark::kMillisecond);

// The sub-genres of one root genre.
void BM_SubGenreLevel(benchmark::State& state)
{
    Fixture& f = fixture();
    // Built outside the loop, so that only the step down to the sub-genres is timed.
    const DVNodePtr first = f.samples->createFirstLevelWithTitle("Samples", *f.context);
    const DVNodePtr genreRow = first->nodes()->back();
    for (auto _ : state) {
        // A new row for each pass, so nothing an earlier pass may have attached to it carries
        // over.
        DVNodePtr row = DVPlainTableCellData::createWithTitle(genreRow->title());
        row->setMetadataID(genreRow->metadataID());
        benchmark::DoNotOptimize(f.samples->createMoreGenresFromGenreParent(row, *f.context));
    }
    timePerLevel(state);
}
BENCHMARK(BM_SubGenreLevel)->Unit(benchmark::kMillisecond);

// The 250 kits of one genre in sections by library.
void BM_GenreItemLevel(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        DVNodePtr row = DVPlainTableCellData::createWithTitle("Genre");
        row->setMetadataID(f.firstGenre);
        benchmark::DoNotOptimize(f.kits->createItemsFromGenreParent(row, std::nullopt, *f.context));
    }
    timePerLevel(state);
}
BENCHMARK(BM_GenreItemLevel)->Unit(benchmark::kMillisecond);

// The Favorites level (about 50 kits).
void BM_FavoritesLevel(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.kits->createAllFavoritesChildren(f.kits->createAllFavoritesRow(),
                                                                    std::nullopt, false, *f.context));
    timePerLevel(state);
}
BENCHMARK(BM_FavoritesLevel)->Unit(benchmark::kMillisecond);

// Every installed factory kit (about 50,000 rows): for reference, not a genre level.
void BM_AllKitsLevel(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            f.kits->createAllObjectsChildren(f.kits->createAllObjectsRow(), std::nullopt, *f.context));
    timePerLevel(state);
}
BENCHMARK(BM_AllKitsLevel)->Unit(benchmark::kMillisecond);

// The user library's first level (one section of 40 folders), rebuilt as a refresh does.
void BM_UserLibraryFirstLevel(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.user->refresh(false);
        benchmark::DoNotOptimize(f.user->results());
        // Run within each pass, so that notices do not pile up over the iterations and their
        // handling counts in the figure.
        foundation::RunLoop::main().runFor(0.0); // the rebuild notices
    }
    timePerLevel(state);
}
BENCHMARK(BM_UserLibraryFirstLevel)->Unit(benchmark::kMillisecond);

} // namespace
