// The input pager on the tablet (2x) with the four groups' pages (three pads pages and an audio-input page):
// one frame of the 0.25 s slide between the first and the last page, the slide restarted whenever it ends.
// msPerFrame (goal: under 4 ms) is CPU time; it is of the order of the pads page's own busiest frame
// (BM_PadsFrameAfterTick), which the slide redraws as the page moves.
#include "BenchCounters.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Input/InputNavigation/DVInputNavigationViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

struct Owner : DVInputNavigationDelegate
{
    std::vector<ui::Ref<DVBaseInputViewController>> pages;
    int numberOfScreensForInputNavigation() override { return static_cast<int>(pages.size()); }
    ui::Ref<DVBaseInputViewController> controllerForInputNavigationAtIndex(int i) override
    {
        return pages.at(static_cast<std::size_t>(i));
    }
    ui::Ref<DVInputPatternEditController> patternEditViewForInputNavAtIndex(int) override { return nullptr; }
    double heightOfGroupBar() override { return 64; }
    double heightOfArranger() override { return 0; }
    void didLoadData() override {}
    void inputNavigationDidNavigate(DVInputNavigationViewController&, std::int64_t, std::int64_t) override {}
};

struct Stage
{
    foundation::UserDefaults defaults{
        (std::filesystem::temp_directory_path() / "drumvale-bm-input-pager.plist").string()};
    ui::test::HeadlessHost host{ui::DeviceProfile::named("ipad")};
    ui::Ref<ui::ViewController> screen = ui::make<ui::ViewController>();
    ui::Ref<DVInputNavigationViewController> pager = ui::make<DVInputNavigationViewController>();
    Owner owner;

    Stage()
    {
        foundation::markMainThread();
        ProjectInfo::resetForTesting(&AudioEngine::get(), &defaults);
        SessionMgr& session = createSessionMgr();
        session.Initialize();
        ProjectInfo::get().bindEngineChannels();
        session.SetGroupMode(3, eGroupDataModeRecorder);
        for (int group = 0; group < 4; ++group) {
            ui::Ref<DVBaseInputViewController> page;
            if (group == 3)
                page = ui::make<DVStreamingViewController>();
            else
                page = ui::make<DVPadsViewController>();
            page->setGroupIndex(group);
            owner.pages.push_back(page);
        }
        host.setRoot(screen);
        pager->setDelegate(&owner);
        screen->addChild(pager);
        const ui::Size size = host.profile().screen;
        pager->view().setFrame({0, 0, size.height, size.height});
        screen->view().addSubview(pager->viewRef());
        pager->reloadData();
        pager->navigateToViewAtIndex(0, false);
        host.runUntilIdle();
    }
    ~Stage() { destroySessionMgr(); }
};

void BM_InputPagerSlideFrame(benchmark::State& state)
{
    Stage stage;
    int frames = 0;
    std::int64_t target = 0;
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        if (frames++ % 16 == 0) {
            target = target == 0 ? 3 : 0;
            stage.pager->navigateToViewAtIndex(target, true);
        }
        stage.host.advance(1.0 / 60.0);
    });
    if (state.iterations() > 0) state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
}
BENCHMARK(BM_InputPagerSlideFrame)->Unit(benchmark::kMillisecond);

} // namespace
