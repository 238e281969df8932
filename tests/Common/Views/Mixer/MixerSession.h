#pragma once
// The session the mixer's control tests share: the application's session on the process-wide engine after
// start-up, rendered offline through the same entry points the audio device calls, with a short click
// loaded on pad 1 of group A so that an effect's tail is the only sound after it. Main thread.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace mixertest {

class MixerSession : public testing::Test
{
protected:
    static constexpr int kClickFrames = 64;

    void SetUp() override
    {
        foundation::markMainThread();
        static int n = 0;
        defaults = std::make_unique<foundation::UserDefaults>(
            dvtest::sandboxFile("mixer-" + std::to_string(++n) + ".plist"));
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        session = &createSessionMgr();
        session->Initialize();
        renderer = std::make_unique<OfflineRenderer>(session->GetAudioControl());
        click.assign(kClickFrames, 12000);
        zones.clear();
        AudioEngine::tSampleData z;
        z.leftBuffer = click.data();
        z.rightBuffer = click.data();
        z.length = static_cast<std::uint32_t>(click.size());
        z.sampleStart = 0;
        z.sampleEnd = z.length;
        z.rootKey = 60;
        zones.push_back(z);
        AudioEngine::get().setChannelSample(0, &zones);
        AudioEngine::get().setChannelVolume(0, 1.0f);
        AudioEngine::get().setChannelVolumeGroup(0, 1.0f);
        session->SetCurrentProjectEdited(false);
    }
    void TearDown() override
    {
        AudioEngine::get().setChannelSample(0, nullptr);
        render(4096); // the engine takes the empty sample before the click's storage goes
        renderer.reset();
        destroySessionMgr();
        ProjectInfo::resetForTesting();
    }

    EffectInfo& unit(int index) { return *ProjectInfo::get().getEffect(index); }

    // Renders `frames` and returns them.
    std::vector<tStereo16bit> render(std::int64_t frames)
    {
        std::vector<tStereo16bit> out;
        renderer->render(out, frames, 256);
        return out;
    }
    // Presses pad 1 of group A through the live note entry, as the pads page does, renders `frames` and
    // releases the pad.
    std::vector<tStereo16bit> playClick(std::int64_t frames)
    {
        session->GetSequencer()->setEvent(Sequencer::kSetEventPress, 0, 60, 127, -1, false);
        auto out = render(frames);
        session->GetSequencer()->setEvent(Sequencer::kSetEventRelease, 0, 60, 127, -1, false);
        return out;
    }
    static int peak(const std::vector<tStereo16bit>& frames, std::size_t from = 0)
    {
        int p = 0;
        for (std::size_t i = from; i < frames.size(); ++i)
            p = std::max({p, std::abs(int{frames[i].left}), std::abs(int{frames[i].right})});
        return p;
    }
    // The first frame from `from` on that is not silent; -1 when all are.
    static std::int64_t firstSound(const std::vector<tStereo16bit>& frames, std::size_t from)
    {
        for (std::size_t i = from; i < frames.size(); ++i)
            if (frames[i].left != 0 || frames[i].right != 0) return static_cast<std::int64_t>(i);
        return -1;
    }

    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    std::unique_ptr<OfflineRenderer> renderer;
    std::vector<std::int16_t> click;
    std::vector<AudioEngine::tSampleData> zones;
};

} // namespace mixertest
