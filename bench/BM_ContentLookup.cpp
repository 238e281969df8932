// Resolving a content-relative path, as project and kit loading does for every sound, in a store of
// 50,000 asset rows spread over five libraries (some paths held by several). Target: under 50 us per lookup.
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "bench/BenchContentStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Fills a content store once with sample rows under five libraries, then times looking up one path
// after another in it. The fixture saves the rows in a single block, keeps a list of paths to ask
// for, and takes the managed context that the lookups read through. The benchmark walks that list
// in scattered order and fails if a path finds no row.
constexpr int kRows = 50000;

struct Fixture
{
    // The first member, so it is constructed before the constructor body uses the manager's store,
    // and destroyed after the paths and the context.
    benchstore::ContentSandbox sandbox;

    Fixture()
    {
        CoreDataManager& manager = CoreDataManager::sharedInstance();

        struct Library
        {
            const char* productId;
            const char* relPath;
            DVExpansionSourceType source;
            bool user;
            int rank;
        };
        // The rows below pick a library by its index here. Ranks repeat on purpose of the pairing:
        // libraries two places apart have ranks 2 and 2, 1 and 0, 2 and 0, 0 and 2, or 0 and 1, so
        // a shared path meets ties as well as either order.
        const Library libraries[] = {
            {"factorylibrary", "Drumvale 2 Library", DVExpansionSourceFactory, false, 2},
            {"factorylibrarylegacy", "Drumvale Library", DVExpansionSourceFactory, false, 1},
            {"userlibrary", "User Library", DVExpansionSourceUser, true, 2},
            {"packA", "Pack A", DVExpansionSourceUser, false, 0},
            {"packB", "Pack B", DVExpansionSourceUser, false, 0}};
        const bool ok = manager.store()->saveWithBlockAndWait([&](data::Context& c) {
            std::vector<CDExpansion*> rows;
            for (const Library& l : libraries) {
                auto* e = c.insertNewObject<CDExpansion>();
                e->setProduct_id(l.productId);
                e->setName(l.productId);
                e->setRel_path(l.relPath);
                e->setExpansionSourceType(l.source);
                e->setUser_created(l.user);
                e->setSort_rank(l.rank);
                e->setInstalled(true);
                rows.push_back(e);
            }
            for (int i = 0; i < kRows; ++i) {
                // Every tenth path also exists in a second library, so the conflict order has work to do.
                const int shared = i / 10;
                // For i = 19, shared is 1: the row repeats "Folder 1/Sample 1.wav" and goes to
                // library (1 + 2) % 5 = 3, while row 1 itself is in library 1. The step of two
                // means the libraries differ.
                const bool duplicate = i % 10 == 9;
                const std::string path = "Shared/Samples/Folder " +
                                         std::to_string((duplicate ? shared : i) % 200) + "/Sample " +
                                         std::to_string(duplicate ? shared : i) + ".wav";
                auto* s = c.insertNewObject<CDSample>();
                s->setRel_path(path);
                s->setName("Sample");
                s->setCdexpansion(rows[static_cast<std::size_t>(duplicate ? (shared % 5 + 2) % 5 : i % 5)]);
                // Repeated rows are left out, which leaves 45,000 distinct paths to look up.
                if (!duplicate) paths.push_back(path);
            }
        });
        if (!ok) std::abort();
        context = manager.getManagedContext();
    }
    ~Fixture() { context.reset(); }

    std::vector<std::string> paths;
    std::shared_ptr<data::Context> context;
};

Fixture& fixture()
{
    // Built on the first call and kept, since the benchmark function may be called several times
    // with growing iteration counts.
    static Fixture f;
    return f;
}

void BM_ContentLookup(benchmark::State& state)
{
    Fixture& f = fixture();
    std::size_t i = 0;
    std::size_t misses = 0;
    for (auto _ : state) {
        const std::string& path = f.paths[i];
        // 7919 shares no factor with 45,000, so each path comes up once before one repeats, and
        // neighbours in the list are not asked for in a row: 0, 7919, 15838, and after 39595 comes
        // 2514.
        i = (i + 7919) % f.paths.size();
        CDSample* sample = CDSample::sampleForRelativePath(path, *f.context);
        if (sample == nullptr) ++misses;
        benchmark::DoNotOptimize(sample);
    }
    if (misses != 0) state.SkipWithError("a path did not resolve");
    // Time per lookup (lookups per second, inverted), printed with its unit, e.g. "28.1us".
    state.counters["timePerLookup"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ContentLookup);

} // namespace
