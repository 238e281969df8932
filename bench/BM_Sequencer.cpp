// One sequencer planning pass of 0.4 s over a song of 4 groups x 4 patterns of 32 bars with 2,000 notes
// each, while playing: the events of the playing scene, the arpeggiators, sending the commands and taking
// the render thread's reports. The session runs a pass every 0.01 s, so a pass must stay far below that
// (target: under 200 microseconds, the time per iteration).
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioIO/StreamEngine.h"
#include "bench/LargeSong.h"
#include "platform/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

void BM_SequencerPass(benchmark::State& state)
{
    AudioEngine engine(64);
    AudioControl control(engine);
    OfflineRenderer renderer(control);
    const std::string defaultsPath =
        (std::filesystem::temp_directory_path() / "drumvale-bench-sequencer.plist").string();
    foundation::UserDefaults defaults(defaultsPath);
    ProjectInfo info(&engine, &defaults);
    StreamEngine streams;
    Sequencer seq(control, engine, info, streams);
    ProjectData project;
    benchsong::fillSong(project);
    seq.m_selectedScene = SeqSelectedScene(project.GetSceneList().GetSceneIDForPos(0), 0);
    seq.startPlaying(project, false, false);

    const MixMusicTime block = Sequencer::ConvertTimeToBeats(project.GetBpm(), Sequencer::kDefaultLookAhead);
    const auto blockFrames = block.ConvertToSamPos(project.GetBpm(), 44100.0f);
    std::vector<tStereo16bit> out;
    out.reserve(static_cast<std::size_t>(blockFrames) + 1024);
    std::vector<SeqMessage> messages;
    messages.reserve(4096);
    for (auto _ : state) {
        seq.ProcessSequencer(project, seq.GetSubmittedTo() + block, false);
        state.PauseTiming();
        // The render thread plays what was planned and reports back, as between two real passes.
        out.clear();
        renderer.render(out, blockFrames, 1024);
        messages.clear();
        seq.ConsumeMessages(messages);
        state.ResumeTiming();
    }
    state.counters["dropped"] = static_cast<double>(control.GetDroppedCommandCount());
}

} // namespace

BENCHMARK(BM_SequencerPass)->Unit(benchmark::kMicrosecond);
