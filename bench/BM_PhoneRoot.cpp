// A full frame of the phone root on the largest phone at 3x (1242 x 2208 pixels): both toolbars, the
// screens and the velocity page as the overlay, laid out and drawn from scratch each time (goal:
// msPerFrame under 16 ms). CPU time of the frame only.
#include "BenchCounters.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "iphone/Views/RootViewController.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/TestAppShell.h"

#include <benchmark/benchmark.h>

namespace {

// Every layer of the tree draws again, as after the first show.
void invalidateTree(ui::View& v)
{
    v.setNeedsLayout();
    v.setNeedsDisplay();
    for (const auto& sub : v.subviews()) invalidateTree(*sub);
}

void BM_PhoneRootFullFrame(benchmark::State& state)
{
    foundation::markMainThread();
    SessionMgr& session = createSessionMgr();
    {
        ui::test::HeadlessHost host(ui::DeviceProfile::named("iphone6plus"));
        dvtest::TestAppShell shell(session);
        auto root = ui::make<RootViewController>(session, shell, nullptr, [] { return true; });
        shell.root = root.get();
        root->view().setFrame(host.window().bounds());
        host.setRoot(root);
        host.runUntilIdle();
        root->didOpenVelocity();
        host.frame();
        double cpu = 0;
        for (auto _ : state) {
            const double started = dvbench::threadCpuSeconds();
            invalidateTree(root->view());
            benchmark::DoNotOptimize(host.render());
            cpu += dvbench::threadCpuSeconds() - started;
        }
        if (state.iterations() > 0) state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
        host.setRoot(nullptr);
    }
    destroySessionMgr();
}
} // namespace

BENCHMARK(BM_PhoneRootFullFrame)->Unit(benchmark::kMillisecond);
