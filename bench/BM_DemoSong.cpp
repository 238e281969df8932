// The factory demo song played from start to end through the session, as the program plays it: the
// sequencer's 0.01 s tick on the main loop and the render cycles of 441 frames on the same thread, with
// both effect slots on (a delay and a chorus). "xRealtime" is how many times faster than real time one
// core renders the song (target: above 100); "corePercent" the share of one core playing it live takes.
#include "Common/AudioEngine/ChannelClasses/EffectInfo.h"
#include "bench/BenchCounters.h"
#include "platform/foundation/Sandbox.h"
#include "tests/tools/factory-gen/DemoSession.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A sandbox of the benchmark's own with the factory library generated and indexed.
const fs::path& sandbox()
{
    static const fs::path root = [] {
        std::string tmpl = (fs::temp_directory_path() / "drumvale-bench-demo-XXXXXX").string();
        const fs::path made = mkdtemp(tmpl.data());
        setenv("DRUMVALE_ROOT", made.c_str(), 1);
        foundation::setResourcesPathOverride((made / "Bundle").string());
        std::string error;
        if (!demosession::prepareFactoryContent(made / "factory.sqlite", &error)) std::abort();
        return made;
    }();
    static const struct Cleanup
    {
        ~Cleanup()
        {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    } cleanup;
    return root;
}

void BM_DemoSong(benchmark::State& state)
{
    demosession::DemoSession demo((sandbox() / "defaults.plist").string());
    if (!demo.load()) {
        state.SkipWithError("the demo song did not load");
        return;
    }
    for (int slot = 0; slot < ProjectInfo::kEffectCount; ++slot)
        if (ProjectInfo::get().getEffect(slot)->getCurrentFX() == 0)
            state.SkipWithError("an effect slot is off");
    const double seconds = demo.songSeconds();
    const auto ticks = static_cast<std::size_t>(seconds * 100.0);
    std::vector<tStereo16bit> out(demosession::DemoSession::kFramesPerTick);
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        demo.play();
        for (std::size_t i = 0; i < ticks; ++i) {
            demo.renderCycle(out.data());
            demo.runTick();
        }
        benchmark::DoNotOptimize(out.data());
        demo.session().StopPlaying();
    });
    dvbench::setRealtimeCounters(state, cpu, seconds * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DemoSong)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
