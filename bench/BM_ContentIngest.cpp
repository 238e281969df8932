// Indexing a generated tree of 10,000 WAV files into a fresh content database, as a rebuild does: the
// folder scan plus one batch (one transaction). Factory samples go by genre; user samples build the folder
// tree. Target: the whole tree in under 2 s on one core; "filesPerSecond" reports the rate.
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/CoreData/FileParser.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 10000;
constexpr int kFolders = 20;    // top folders of the tree
constexpr int kSubfolders = 10; // below each; 50 files in each

struct Fixture
{
    Fixture()
    {
        std::string tmpl = (fs::temp_directory_path() / "drumvale-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        root = tmpl;
        foundation::setSandboxRootOverride(root.string());
        foundation::setResourcesPathOverride((root / "Bundle").string());
        foundation::markMainThread();
        const ConstStrings& s = ConstStrings::sharedString();
        generate(fs::path(s.factoryContentPath()) / s.factoryLibrary2FolderName() / s.sampleFolderName());
        generate(fs::path(s.userContentPath()) / s.userLibraryFolderName() / s.userSampleFolderName());
    }
    ~Fixture()
    {
        CoreDataManager::sharedInstance().shutDown();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    static void generate(const fs::path& folder)
    {
        for (int i = 0; i < kFiles; ++i) {
            const fs::path file = folder / ("Style " + std::to_string(i % kFolders)) /
                                  ("Set " + std::to_string((i / kFolders) % kSubfolders)) /
                                  ("Sample " + std::to_string(i) + ".wav");
            fs::create_directories(file.parent_path());
            if (std::FILE* f = std::fopen(file.c_str(), "wb")) std::fclose(f);
        }
    }

    // A fresh store with the libraries and user root folders registered.
    void freshStore(int run)
    {
        CoreDataManager& manager = CoreDataManager::sharedInstance();
        if (!manager.setupCoreDataStackWithStoreURL(root / ("content-" + std::to_string(run) + ".sqlite")))
            std::abort();
        manager.setupExpansions();
        manager.createDefaultUserLibraryNodes();
    }

    fs::path root;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void report(benchmark::State& state)
{
    state.counters["filesPerSecond"] = benchmark::Counter(
        static_cast<double>(kFiles) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_IngestFactorySamples(benchmark::State& state)
{
    Fixture& f = fixture();
    const ConstStrings& s = ConstStrings::sharedString();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.freshStore(++run);
        state.ResumeTiming();
        std::string enumPath;
        const std::vector<std::vector<std::string>> lists{FileParser::instance().createFactoryDataForFolder(
            s.sampleFolderName(), s.factoryLibrary2FolderName(), &enumPath)};
        CoreDataManager::sharedInstance().addSamplesForCoreData(lists, enumPath);
    }
    report(state);
}
BENCHMARK(BM_IngestFactorySamples)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_IngestUserSamples(benchmark::State& state)
{
    Fixture& f = fixture();
    int run = 100;
    for (auto _ : state) {
        state.PauseTiming();
        f.freshStore(++run);
        state.ResumeTiming();
        CoreDataManager::sharedInstance().reloadUserSamples();
    }
    report(state);
}
BENCHMARK(BM_IngestUserSamples)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
