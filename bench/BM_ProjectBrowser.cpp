// Refreshing the project browser's user side with 2,000 projects in the user library, on a tablet-size
// headless window: the user content scanned again, the lists rewritten, the table reloaded and scrolled to
// the loaded project. The goal is under 30 ms of the main thread per refresh.
#include "BenchContentStore.h"
#include "BenchCounters.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Views/Projects/DVProjectBrowserViewController.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/TestAppShell.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

void BM_ProjectBrowserUserRefresh(benchmark::State& state)
{
    benchstore::ContentSandbox sandbox;
    const std::filesystem::path projects =
        std::filesystem::path(ConstStrings::sharedString().userContentPath()) / "User Library" / "Projects";
    std::filesystem::create_directories(projects);
    for (int i = 0; i < 2000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Song %04d.dvlprj", i);
        std::ofstream(projects / name) << "project";
    }
    ProjectInfo::get().setProjectPath("User Library/Projects/Song 1500.dvlprj");
    ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
    dvtest::TestAppShell shell;
    auto browser = ui::make<DVProjectBrowserViewController>(shell);
    browser->setIsUserFolder(true);
    host.setRoot(browser);
    host.runUntilIdle();
    const double cpu = dvbench::timedCpuSeconds(state, [&] { browser->refresh(); });
    state.counters["cpuMsPerRefresh"] = cpu * 1000.0 / double(state.iterations());
    state.counters["rows"] = double(browser->projectsArray().rowsInSection(0));
    host.setRoot(nullptr);
}

} // namespace

BENCHMARK(BM_ProjectBrowserUserRefresh)->Unit(benchmark::kMillisecond)->Iterations(20);
