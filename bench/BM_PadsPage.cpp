// The pads page's 0.02 s light tick and the frame after it, on the tablet (2x). The tick reads the 16 pad
// channels and touches only the pads whose lit or mute state changed: usPerTick with nothing changed and
// with all 16 pads changing (goal: under 50 us each). msPerFrame is the tick with 16 pads changing plus the
// frame drawn after it (goal: under 4 ms).
#include "BenchCounters.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ViewController.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

// A session with group A in pads mode, every pad loaded, and its pads page active on the host.
class PadsRig
{
public:
    PadsRig()
        : m_plist(std::filesystem::temp_directory_path() / "bm-pads-page.plist"), m_defaults(m_plist.string())
    {
        foundation::markMainThread();
        ProjectInfo::resetForTesting(&AudioEngine::get(), &m_defaults);
        SessionMgr& session = createSessionMgr();
        session.Initialize();
        GroupInfo* group = ProjectInfo::get().getGroup(0);
        group->setChannelGroupMode(eGroupDataModePads);
        for (int pad = 0; pad < 16; ++pad) group->getMidiChannel(pad)->setLoadState(MidiChannel::kLoaded);
        m_host = std::make_unique<ui::test::HeadlessHost>(ui::DeviceProfile::named("ipad"));
        m_screen = ui::make<ui::ViewController>();
        m_host->setRoot(m_screen);
        page = std::make_shared<DVPadsViewController>();
        page->setGroupIndex(0);
        m_screen->addChild(page);
        page->view().setFrame({0, 0, 768, 768});
        m_screen->view().addSubview(page->viewRef());
        page->activateView();
        // The timer is the benchmark's to call.
        page->stopTimer();
        m_host->runUntilIdle();
        m_host->frame();
    }
    ~PadsRig()
    {
        page->deactivateView();
        m_host.reset();
        page.reset();
        m_screen.reset();
        destroySessionMgr();
        std::filesystem::remove(m_plist);
    }
    PadsRig(const PadsRig&) = delete;
    PadsRig& operator=(const PadsRig&) = delete;

    // What the engine's tick records between two light ticks: every pad's note starts, or ends.
    void flipAllPads(bool on)
    {
        GroupInfo* group = ProjectInfo::get().getGroup(0);
        for (int pad = 0; pad < 16; ++pad) {
            MidiChannel* c = group->getMidiChannel(pad);
            c->setNoteOn(on, 1, c->getNote(), 100, false);
            c->getShouldNoteBeFlashed(); // a held note, not a flash
        }
    }
    bool frame() { return m_host->frame(); }

    std::shared_ptr<DVPadsViewController> page;

private:
    std::filesystem::path m_plist;
    foundation::UserDefaults m_defaults;
    std::unique_ptr<ui::test::HeadlessHost> m_host;
    ui::Ref<ui::ViewController> m_screen;
};

void BM_PadsLightTickUnchanged(benchmark::State& state)
{
    PadsRig rig;
    rig.page->runLoop();
    const double cpu = dvbench::timedCpuSeconds(state, [&] { rig.page->runLoop(); });
    if (state.iterations() > 0) state.counters["usPerTick"] = 1e6 * cpu / double(state.iterations());
}
BENCHMARK(BM_PadsLightTickUnchanged)->Unit(benchmark::kMicrosecond);

void BM_PadsLightTickSixteenChanging(benchmark::State& state)
{
    PadsRig rig;
    bool on = false;
    double cpu = 0;
    for (auto _ : state) {
        on = !on;
        rig.flipAllPads(on);
        const double started = dvbench::threadCpuSeconds();
        rig.page->runLoop();
        cpu += dvbench::threadCpuSeconds() - started;
    }
    if (state.iterations() > 0) state.counters["usPerTick"] = 1e6 * cpu / double(state.iterations());
}
BENCHMARK(BM_PadsLightTickSixteenChanging)->Unit(benchmark::kMicrosecond);

void BM_PadsFrameAfterTick(benchmark::State& state)
{
    PadsRig rig;
    bool on = false;
    double cpu = 0;
    for (auto _ : state) {
        on = !on;
        rig.flipAllPads(on);
        const double started = dvbench::threadCpuSeconds();
        rig.page->runLoop();
        benchmark::DoNotOptimize(rig.frame());
        cpu += dvbench::threadCpuSeconds() - started;
    }
    if (state.iterations() > 0) state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
}
BENCHMARK(BM_PadsFrameAfterTick)->Unit(benchmark::kMillisecond);

} // namespace
