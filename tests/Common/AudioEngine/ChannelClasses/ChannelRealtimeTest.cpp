/*
 * Stresses channel editing against rendering by alternating the two for 400 cycles. A cycle starts
 * four notes, makes one edit chosen by its number, renders 256 frames under a realtime guard, then
 * collects what the engine has handed back. Sample slots no longer in use are purged at intervals
 * and once more at the end, when the pool must be empty.
 */
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "tests/Common/AudioEngine/ChannelClasses/LiveSetupFixture.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

using ChannelRealtime = LiveSetupTest;

// Channels are loaded, trimmed, reversed, held, reloaded and cleared on the main thread while a busy
// render runs: the render callbacks never allocate, free or lock, and the memory of every cleared sound
// comes back.
TEST_F(ChannelRealtime, EditingChannelsDuringABusyRender)
{
    project->bindEngineChannels();
    std::vector<CDSample*> sounds;
    for (int i = 0; i < 6; ++i) sounds.push_back(librarySample("Busy" + std::to_string(i), tone(20000, i)));
    for (int g = 0; g < 4; ++g) {
        project->getGroup(g)->setChannelGroupMode(eGroupDataModePads);
        // Six sounds are spread over 64 pads, so several pads share a library sample.
        for (int i = 0; i < GroupInfo::kPadCount; ++i)
            ASSERT_TRUE(MidiChannelController(project->getGroup(g)->getMidiChannel(i))
                            .setAudioData(sounds[static_cast<std::size_t>((g + i) % 6)]));
    }
    std::vector<tStereo16bit> out(256);
    std::vector<AudioControlUIEvent> events;
    events.reserve(100000);
    renderer.renderCycle(out.data(), 256); // lazily created statics of the libraries exist after this
    // Reset after the warm-up cycle, so that one-time allocations there are not counted.
    dvtest::resetRealtimeViolations();

    int noteId = 1;
    for (int cycle = 0; cycle < 400; ++cycle) {
        for (int k = 0; k < 4; ++k) {
            AudioCntrlNoteOnParams p;
            p.time = control.GetAbsoluteMusicTime() + 40 * k;
            p.length = 2000;
            // The four notes of a cycle go to four different groups.
            p.channel = engine::channelFor((cycle + k) % 4, (cycle * 3 + k) % 16);
            p.note = 48 + (cycle + k) % 24;
            p.velocity = 110;
            p.noteId = noteId++;
            control.SetNoteOn(p);
        }
        GroupInfo& group = *project->getGroup(cycle % 4);
        MidiChannel& pad = *group.getMidiChannel(cycle % 16);
        // 7 and 16 share no factor, so the seven edits meet the sixteen pad positions in all
        // combinations within 112 cycles, and 400 cycles repeat that more than three times. The
        // cycle number also fixes the group, so a pad position is always edited in the same group.
        switch (cycle % 7) {
        case 0:
            pad.changeStartStopPosition(cycle % 500, 15000);
            break;
        case 1:
            pad.setReversed(!pad.getReversed(), true);
            break;
        case 2:
            // The group stays held for several cycles: group 2 is held at cycle 2 and reloaded at
            // cycle 10, and cycle 6 sets the pitch of one of its pads in between.
            group.setChannelGroupMode(eGroupDataModeKeys);
            break; // holds the pads while they play
        case 3:
            group.setChannelGroupMode(eGroupDataModePads);
            break; // reloads them
        case 4:
            // A loaded channel refuses a new sound, so the old one is cleared first.
            pad.clearChannel(true);
            MidiChannelController(&pad).setAudioData(sounds[static_cast<std::size_t>(cycle % 6)]);
            break;
        case 5:
            group.setVolume(0.5f + static_cast<float>(cycle % 5) * 0.1f);
            break;
        default:
            pad.setPitch(static_cast<float>(cycle % 9) - 4.0f);
            break;
        }
        {
            // The guard's block holds the render call alone, because the edits and the clean-up
            // around it may allocate and free.
            dvtest::RealtimeScope scope;
            renderer.renderCycle(out.data(), 256);
        }
        control.GetEventMessages(events);
        engine.collectReturnedObjects();
        if (cycle % 50 == 49) project->deleteUnusedSamples();
    }
    const auto v = dvtest::realtimeViolations();
    EXPECT_EQ(v.allocations, 0u);
    EXPECT_EQ(v.frees, 0u);
    EXPECT_EQ(v.locks, 0u);
    // Without enough voices sounding together, the zero counts above would prove little.
    EXPECT_GT(engine.getPeakVoiceCount(), 8);

    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < GroupInfo::kPadCount; ++i)
            project->getGroup(g)->getMidiChannel(i)->clearChannel(false);
    settle(300); // one-shot voices pitched down an octave play their 20,000 frames to the end
    project->deleteUnusedSamples();
    EXPECT_EQ(project->getNumberOfUsedEntriesInSampleData(), 0);
}
