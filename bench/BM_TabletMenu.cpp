// Opening the tablet's main menu at 2x: the menu screen made for the tablet root that owns it, its list of
// nine rows built, the new-features page (the page it opens at start-up) made in the content panel, and the
// first frame drawn. Goal: msPerOpen under 50 ms. CPU time of the opening only.
#include "BenchCounters.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "ipad/Screens/DVMenuViewController.h"
#include "ipad/Screens/DVRootViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/UiConstants.h"
#include "tests/support/TestAppShell.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_TabletMenuOpen(benchmark::State& state)
{
    foundation::markMainThread();
    ExpansionManager::Services services;
    services.networkStatus = [] { return net::NetworkStatus::NotReachable; };
    auto manager = std::make_unique<ExpansionManager>(std::move(services));
    DVStoreServices::shared().manager = manager.get();
    {
        ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
        // The menu reaches the program through its root's application shell; a test shell answers.
        SessionMgr& session = createSessionMgr();
        dvtest::TestAppShell shell{session};
        shell.screen = DVScreenMenu;
        auto stage = ui::make<DVRootViewController>(session, shell, nullptr);
        shell.root = stage.get();
        host.setRoot(stage);
        host.advance(ui::kFrameInterval);
        double cpu = 0;
        for (auto _ : state) {
            DVMenuPagesState::shared().lastMenuState = DVMenuPageNewFeatures;
            const double started = dvbench::threadCpuSeconds();
            auto menu = ui::make<DVMenuViewController>(stage.get());
            menu->view().setFrame(stage->view().bounds());
            stage->addChild(menu);
            stage->view().addSubview(menu->viewRef());
            host.advance(ui::kFrameInterval);
            cpu += dvbench::threadCpuSeconds() - started;
            menu->view().removeFromSuperview();
            menu->removeFromParent();
        }
        if (state.iterations() > 0) state.counters["msPerOpen"] = 1000.0 * cpu / double(state.iterations());
        host.setRoot(nullptr);
        shell.root = nullptr;
        stage.reset();
        destroySessionMgr();
    }
    DVStoreServices::shared().manager = nullptr;
}

} // namespace

BENCHMARK(BM_TabletMenuOpen)->Unit(benchmark::kMillisecond);
