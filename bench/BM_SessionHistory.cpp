// The session over a large song: 4 groups x 4 patterns of 32 bars with 2,000 notes each. Set-up makes
// 1,000 edits through the session (step notes added and removed, pattern changes, tempo points), each
// leaving an undo entry (the history then holds its limit of 1,000), and reports what the history really
// holds (target: under 100 MB, counter historyMB) beside what 1,000 full copies would take (fullCopiesMB).
// The timed loop is one 0.01 s tick of the session's run loop while that song plays (target: under 1 ms, the
// time per iteration; planningTickUs is the mean of the ticks that planned the next 0.4 s, the heaviest).
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "bench/LargeSong.h"
#include "platform/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace {

constexpr int kEdits = 1000;
constexpr int kFramesPerTick = 441; // 0.01 s at 44.1 kHz
constexpr double kMB = 1024.0 * 1024.0;

// The kinds of edit a user makes while building a song, spread over every group and pattern.
void edit(SessionMgr& session, int i)
{
    const int group = (i / 50) % engine::kGroupCount;
    if (i % 50 == 0) session.SetSelectedGroup(group);
    switch (i % 10) {
    case 0:
        session.SetSelectedPattern(
            SelectedPattern(group, (session.m_selectedPattern.m_nPattern + 1) % engine::kPatternsPerGroup),
            true);
        break;
    case 5:
        session.SetBpm(100.0f + static_cast<float>(i % 40));
        session.CaptureBpmUndoPoint();
        break;
    case 7:
        session.SetStepEditFocusBar((i / 10) % benchsong::kBars);
        session.RemoveStep(i % 16);
        break;
    default:
        session.AddStep(i % 16);
        break;
    }
}

void BM_SessionHistory(benchmark::State& state)
{
    const std::string defaultsPath =
        (std::filesystem::temp_directory_path() / "drumvale-bench-session.plist").string();
    foundation::UserDefaults defaults(defaultsPath);
    ProjectInfo::resetForTesting(&AudioEngine::get(), &defaults);
    ProjectInfo::get().getMetronome().setMetronome(false);
    for (int g = 0; g < engine::kGroupCount; ++g)
        ProjectInfo::get().getGroup(g)->setChannelGroupMode(eGroupDataModePads);

    SessionMgr& session = createSessionMgr();
    OfflineRenderer renderer(session.m_audioControl);
    benchsong::fillSong(session.GetProjectData());
    session.SetSelectedGroup(0);
    session.SetSelectedScene(SelectedScene(session.GetProjectData().GetSceneList().GetSceneIDForPos(0)),
                             false);
    session.CaptureUndoPoint("Open Project", -1);

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEdits; ++i) edit(session, i);
    const double editSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const SessionMgr::UndoMemoryStats held = session.GetUndoMemoryStats();
    std::int64_t fullCopies = 0;
    std::int64_t count = 0;
    std::int64_t current = 0;
    session.GetUndoStackStats(fullCopies, count, current);

    session.StartPlaying();
    // Most ticks only drain what came back; one in about forty plans the next 0.4 s and costs the most.
    std::chrono::steady_clock::duration planningTime{};
    int planningTicks = 0;
    std::vector<tStereo16bit> out(kFramesPerTick);
    for (auto _ : state) {
        state.PauseTiming();
        renderer.renderCycle(out.data(), kFramesPerTick); // the audio clock moves on by one tick
        state.ResumeTiming();
        const MixMusicTime plannedTo = session.m_pSequencer->GetSubmittedTo();
        const auto tickStart = std::chrono::steady_clock::now();
        session.RunLoop();
        if (session.m_pSequencer->GetSubmittedTo() != plannedTo) {
            planningTime += std::chrono::steady_clock::now() - tickStart;
            ++planningTicks;
        }
    }
    session.StopPlaying();

    state.counters["historyMB"] = static_cast<double>(held.bytes) / kMB;
    state.counters["fullCopiesMB"] = static_cast<double>(fullCopies) / kMB;
    state.counters["entries"] = static_cast<double>(held.entries);
    state.counters["planningTickUs"] =
        planningTicks > 0 ? std::chrono::duration<double, std::micro>(planningTime).count() / planningTicks
                          : 0.0;
    state.counters["editUs"] = editSeconds / kEdits * 1e6;
    destroySessionMgr();
}

BENCHMARK(BM_SessionHistory)->Unit(benchmark::kMicrosecond);

} // namespace
