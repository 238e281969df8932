#pragma once

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioIO/StreamEngine.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/RealtimeGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A headless session around one sequencer: the real audio control and voice engine rendered offline, a
// stepped run loop whose 0.01 s timer runs the sequencer pass the way the session does, and one clock for
// both (every 0.01 s of the run loop renders exactly 441 frames). Every channel plays a constant level
// of its own, and the metronome channel a louder one for its bar click (notes 72 and up), so the rendered
// output shows where each note started and which one it was.
namespace seqtest {

inline constexpr int kFramesPerTick = 441;

struct Onset
{
    std::int64_t frame;
    MixMusicTime time; // music time of the frame the note starts on
    int level;         // left sample shortly after the start
    int rise;          // how much louder than just before: the notes that started here
};

struct Rig
{
    std::shared_ptr<foundation::ManualClock> clock = std::make_shared<foundation::ManualClock>(0.0);
    foundation::RunLoop loop{clock};
    AudioEngine engine{64};
    StreamEngine streams;
    AudioControl control;
    OfflineRenderer renderer{control};
    foundation::UserDefaults defaults{defaultsPath()};
    ProjectInfo info{&engine, &defaults};
    Sequencer seq{control, engine, info, streams};
    ProjectData project;
    std::vector<tStereo16bit> out;
    std::vector<SeqMessage> messages;
    std::vector<std::int16_t> quiet, loud;
    std::vector<std::int16_t> channelLevels[engine::kChannelCount];
    std::vector<AudioEngine::tSampleData> zones[engine::kChannelCount];
    bool ticking = true;

    static std::string defaultsPath()
    {
        static int n = 0;
        const char* root = std::getenv("DRUMVALE_ROOT");
        return std::string(root != nullptr ? root : "/tmp") + "/seq-defaults-" + std::to_string(++n) +
               ".plist";
    }

    static AudioEngine::tSampleData zone(std::vector<std::int16_t>& data, int noteMin, int noteMax)
    {
        AudioEngine::tSampleData z;
        z.leftBuffer = data.data();
        z.rightBuffer = data.data();
        z.length = static_cast<std::uint32_t>(data.size());
        z.sampleEnd = z.length;
        z.rootKey = 60;
        z.noteMin = static_cast<std::uint16_t>(noteMin);
        z.noteMax = static_cast<std::uint16_t>(noteMax);
        return z;
    }

    // With recordedAudio, the audio control plays and records through the rig's stream engine.
    explicit Rig(bool recordedAudio = false) : control(engine, recordedAudio ? &streams : nullptr)
    {
        constexpr std::size_t kLength = 200000;
        out.reserve(44100 * 12);
        quiet.assign(kLength, 1000);
        loud.assign(kLength, 3000);
        // Pads 0 to 3 and the keys channel of group 0 each have a level of their own; the other channels
        // share one.
        for (int c : {0, 1, 2, 3, 16})
            channelLevels[c].assign(kLength, static_cast<std::int16_t>(400 + 100 * c));
        for (int c = 0; c < engine::kMetronomeChannel; ++c)
            zones[c].push_back(zone(channelLevels[c].empty() ? quiet : channelLevels[c], 0, 127));
        zones[engine::kMetronomeChannel].push_back(zone(quiet, 0, 71));
        zones[engine::kMetronomeChannel].push_back(zone(loud, 72, 127));
        for (int c = 0; c < engine::kChannelCount; ++c) {
            engine.setChannelSample(c, &zones[c]);
            engine.setChannelOneshot(c, false);
        }
        for (int g = 0; g < engine::kGroupCount; ++g) {
            project.SetGroupPatternExists(SelectedPattern(g, 0), true);
            info.getGroup(g)->setChannelGroupMode(eGroupDataModePads);
        }
        SceneItem scene;
        project.GetSceneList().AddSceneAtEnd(scene);
        const int id = project.GetSceneList().GetSceneIDForPos(0);
        seq.m_selectedScene = SeqSelectedScene(id, 0);
        seq.m_playingScene = seq.m_selectedScene;
        seq.m_nSelectedGroup = 0;
        seq.m_recordingPattern = SelectedPattern(0, 0);
        loop.scheduleTimer(
            0.01, true,
            [this] {
                if (!ticking) return;
                seq.ProcessSequencer(project, 0, false);
                seq.ConsumeMessages(messages);
            },
            foundation::TimerMode::Common);
    }

    // Renders one tick's frames (as the render thread, watched by the real-time guard), then lets the
    // run loop reach the next tick.
    void step()
    {
        const std::size_t at = out.size();
        out.resize(at + kFramesPerTick);
        {
            dvtest::RealtimeScope renderThread;
            renderer.renderCycle(out.data() + at, kFramesPerTick);
        }
        loop.runFor(0.01);
    }
    void run(double seconds)
    {
        for (int n = static_cast<int>(seconds * 100.0 + 0.5); n > 0; --n) step();
    }
    // Runs until the audio clock reaches the music time (at most 60 s).
    void runUntil(MixMusicTime time)
    {
        for (int n = 0; n < 6000 && seq.GetCurrMusicTime() < time; ++n) step();
    }

    // Every note start in the output since frame `from`: a frame louder than the one before (the levels
    // are constant, and a released note only fades).
    std::vector<Onset> onsets(std::int64_t from = 0) const
    {
        constexpr int kRise = 30;
        std::vector<Onset> v;
        const MixBeatMap& map = control.GetBeatMap();
        for (std::size_t i = static_cast<std::size_t>(from); i + 64 < out.size(); ++i) {
            if (out[i].left - (i > 0 ? out[i - 1].left : 0) <= kRise) continue;
            // The audio control starts a note one frame before the frame its time maps to.
            const auto frame = static_cast<std::int64_t>(i);
            const int level = out[i + 64].left;
            v.push_back(
                {frame, map.ConvertPosToMusicTime(frame + 1), level, level - (i > 0 ? out[i - 1].left : 0)});
        }
        return v;
    }

    std::vector<SeqMessage> takeMessages(std::int32_t kind)
    {
        std::vector<SeqMessage> v;
        std::copy_if(messages.begin(), messages.end(), std::back_inserter(v),
                     [kind](const SeqMessage& m) { return m.m_nKind == kind; });
        return v;
    }
    int count(std::int32_t kind) const
    {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                              [kind](const SeqMessage& m) { return m.m_nKind == kind; }));
    }

    // Adds a note of one pad of group 0 to pattern 0 at a music-time position.
    void addNote(int channel, MixMusicTime at, MixMusicTime length = 1024, int velocity = 100,
                 SelectedPattern pattern = SelectedPattern(0, 0))
    {
        PatternEvent e(true);
        e.m_nChannel = channel;
        e.m_nNote = 60;
        e.m_nVelocity = velocity;
        e.m_tStart = at;
        e.m_tLength = length;
        e.m_nLengthTicks = static_cast<std::int32_t>(engine::musicTimeToTick(length));
        project.AddEventToPattern(pattern, static_cast<int>(engine::musicTimeToTick(at)), e);
    }
};

} // namespace seqtest
