// Rebuilding the sound browser's stack of list screens on the main thread: a content store of 50,000
// samples in 500 genres three deep (20 x 5 x 5, 100 samples each), the current pad holding one of them, so
// the samples list opens four levels deep. The timed step is the screen's rebuild from the view model's
// levels (every screen reused, each level reloaded and its checked row scrolled into view) and the next
// frame; the model's queries run on a worker beforehand. Target: under 10 ms of main-thread CPU.
#include "BenchContentStore.h"
#include "BenchCounters.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/TestAppShell.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 50000;

// The content store, filled once per process: Google Benchmark runs the function again for each iteration
// count it tries, and filling 50,000 rows was most of each run. Returns the sample the pad holds.
data::ObjectId filledStore()
{
    static benchstore::ContentSandbox sandbox;
    static const data::ObjectId current = [] {
        CoreDataManager& manager = CoreDataManager::sharedInstance();
        data::ObjectId chosenId;
        const bool ok = manager.store()->saveWithBlockAndWait([&](data::Context& c) {
            auto* library = c.insertNewObject<CDExpansion>();
            library->setProduct_id("factorylibrary");
            library->setName("Factory");
            library->setRel_path("Factory");
            library->setExpansionSourceType(DVExpansionSourceFactory);
            library->setIs_system(true);
            library->setSort_rank(2);
            library->setInstalled(true);
            std::vector<CDGenre*> leaves;
            for (int r = 0; r < 20; ++r) {
                CDGenre* root = manager.getGenre("Genre " + std::to_string(r), nullptr, c);
                for (int s = 0; s < 5; ++s) {
                    CDGenre* style = manager.getGenre("Style " + std::to_string(s), root, c);
                    for (int v = 0; v < 5; ++v)
                        leaves.push_back(manager.getGenre("Variant " + std::to_string(v), style, c));
                }
            }
            CDSample* chosen = nullptr;
            for (int i = 0; i < kRows; ++i) {
                auto* sample = c.insertNewObject<CDSample>();
                sample->setName("Sample " + std::to_string(i));
                sample->setRel_path("Samples/" + std::to_string(i) + ".wav");
                sample->setCdexpansion(library);
                sample->setCdgenre(leaves[static_cast<std::size_t>(i % leaves.size())]);
                if (i == kRows / 2) chosen = sample;
            }
            c.save();
            chosenId = chosen->objectID();
        });
        if (!ok) std::abort();
        return chosenId;
    }();
    return current;
}

void BM_SoundBrowserStackRebuild(benchmark::State& state)
{
    const data::ObjectId current = filledStore();
    CoreDataManager& manager = CoreDataManager::sharedInstance();

    GroupInfo group;
    group.setChannelGroupMode(eGroupDataModeRecorder);
    group.getMidiChannel(-1)->setSampleURI(manager.store()->uriRepresentation(current));
    DVSoundBrowserViewController::Environment env;
    env.selectedGroup = [&group] { return &group; };
    env.changedLevel = [] { return 0; };
    ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
    // The browser locks the root through the application shell while it loads; a test shell counts it.
    dvtest::TestAppShell shell;
    auto browser = ui::make<DVSoundBrowserViewController>(shell, env);
    shell.root = browser.get();
    host.setRoot(browser);
    host.runUntilIdle();
    browser->prepareForDisplay();
    for (int i = 0; i < 4; ++i) {
        foundation::dispatch::globalQueue().waitUntilIdle();
        host.runUntilIdle();
    }
    state.counters["levels"] = static_cast<double>(browser->navigation()->viewControllers().size());

    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        browser->reloadNavigation();
        benchmark::DoNotOptimize(host.frame());
    });
    if (state.iterations() > 0) state.counters["msPerRebuild"] = 1000.0 * cpu / double(state.iterations());
    browser.reset();
    foundation::dispatch::globalQueue().waitUntilIdle();
    host.runUntilIdle();
}
BENCHMARK(BM_SoundBrowserStackRebuild)->Unit(benchmark::kMillisecond);

} // namespace
