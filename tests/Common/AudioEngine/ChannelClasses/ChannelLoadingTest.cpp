/*
 * Loads WAV sounds into channels through a MidiChannelController, then checks the channel, its
 * zone, the zone's sample slot and the record in getAUSampleData() that the engine plays from.
 * Sound data goes from a library sample or a file path through the loader into a slot, which a
 * zone of the channel then points at. The tests that listen to the result bind the engine channels
 * first and call settle() before the note, then search the rendered frames for the first one that
 * sounds. Engine, project, control and renderer are shared through the fixture.
 */
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "tests/Common/AudioEngine/AudioLoop/EngineFixture.h"
#include "tests/Common/AudioEngine/ChannelClasses/LiveSetupFixture.h"

#include <gtest/gtest.h>

using ChannelLoading = LiveSetupTest;

namespace {

// Plays one note on the channel and returns the rendered frames.
std::vector<tStereo16bit> playNote(AudioControl& control, OfflineRenderer& renderer, int channel, int frames)
{
    // The note carries the current music time and is handed over before render(), so its sound can
    // fall inside the returned frames. Callers choose a frame count large enough for onset() to
    // find the start.
    AudioCntrlNoteOnParams p;
    p.time = control.GetAbsoluteMusicTime();
    p.length = 0;
    p.channel = channel;
    p.note = 60;
    p.velocity = 127;
    p.noteId = 4242;
    control.SetNoteOn(p);
    std::vector<tStereo16bit> out;
    renderer.render(out, frames, 256);
    return out;
}

// The index of the first frame that is not silent, or -1.
long onset(const std::vector<tStereo16bit>& out)
{
    // Either side counts as sound, so a note panned hard left is still found.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i].left != 0 || out[i].right != 0) return static_cast<long>(i);
    return -1;
}

// Copies the left buffer over the slot's whole length, ignoring its start and end, so a trimmed
// slot still compares equal to its file. The slot must not be null.
std::vector<std::int16_t> readSlot(const SampleData* slot)
{
    return {slot->getLeftBuffer(), slot->getLeftBuffer() + slot->getLength()};
}

} // namespace

// Pad 3 of group 1 is engine channel 21: the file's frames reach the voice engine with the zone's
// start, end and length, and the rendered note is the file itself.
TEST_F(ChannelLoading, WavInPadThreeOfGroupOneSoundsOnChannelTwentyOne)
{
    project->bindEngineChannels();
    const std::vector<std::int16_t> file = tone(3000);
    CDSample* sample = librarySample("Snare", file);
    ASSERT_NE(sample, nullptr);
    GroupInfo& group = *project->getGroup(1);
    MidiChannel& pad = *group.getMidiChannel(3);
    ASSERT_EQ(pad.getChannelNumber(), 21);

    MidiChannelController loader(&pad);
    ASSERT_TRUE(loader.setAudioData(sample));
    EXPECT_EQ(pad.getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(pad.getName(), "Snare");
    EXPECT_EQ(pad.getRealLength(), 3000);
    EXPECT_EQ(pad.getSample(), sample);
    EXPECT_EQ(pad.getRelativePath(), "User Library/Samples/Snare.wav");
    ASSERT_EQ(pad.getAUSampleData().size(), 1u);
    const AudioEngine::tSampleData& r = pad.getAUSampleData().front();
    EXPECT_EQ(r.sampleStart, 0u);
    EXPECT_EQ(r.sampleEnd, 3000u);
    EXPECT_EQ(r.length, 3000u);
    ASSERT_EQ(pad.getZoneCount(), 1);
    EXPECT_EQ(readSlot(pad.getZone(0)->getSampleData()), file);

    // Unit gains and the pan hard left, so each output frame is the reference path of one file sample.
    pad.setVolume(1.0f);
    pad.setPanning(0.0f);
    group.setVolume(1.0f);
    // The frame comparison below is exact, so the new gains and pan have to be in force before the
    // note starts.
    settle();
    const auto out = playNote(control, renderer, 21, 8192);
    const long first = onset(out);
    ASSERT_GE(first, 0) << "the pad sounds";
    // The loop below reads 2998 frames from the onset on; this check keeps its index inside the
    // rendered output.
    ASSERT_LE(static_cast<std::size_t>(first) + 2998, out.size());
    // Frame 0 of the file is matched with the first sounding frame, which holds only if the tone
    // does not begin with silence. The last two of the 3000 file frames are left out of the
    // comparison.
    for (std::size_t k = 0; k + 2 < file.size(); ++k)
        ASSERT_EQ(out[static_cast<std::size_t>(first) + k].left,
                  enginetest::expectedLeft(std::int64_t{file[k]} * 4096))
            << "frame " << k;
}

// Checks which paths the loader accepts, how a duration shortens the load and when a channel
// becomes one-shot. Nothing is rendered, so the engine channels are not bound.
TEST_F(ChannelLoading, LoaderRules)
{
    struct Case
    {
        const char* name;
        std::string relPath;
        std::size_t frames;
        int durationMs;
        bool want;
        bool wantOneshot;
        std::uint32_t wantLength;
    };
    // A duration of -1 loads the whole sample. At 44100 frames a second, 250 ms gives 44100 * 250
    // / 1000 = 11025 frames; the same limit on a 1000-frame sample leaves 1000, because the length
    // never grows past the file. The extension is accepted as .wav or .WAV but not in mixed case.
    // Refused rows still expect one-shot to be on.
    const Case cases[] = {
        {"2 s keeps one-shot", "User Library/Samples/a.wav", 88200, -1, true, true, 88200},
        {"5 s plays while held", "User Library/Samples/b.WAV", 220500, -1, true, false, 220500},
        {"250 ms", "User Library/Samples/c.wav", 44100, 250, true, true, 11025},
        {"longer than the sample", "User Library/Samples/d.wav", 1000, 250, true, true, 1000},
        {"capital W only", "User Library/Samples/e.Wav", 1000, -1, false, true, 0},
        {"not a WAV", "User Library/Samples/f.aif", 1000, -1, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frames share one constant value because only their number matters here.
        writeWav(c.relPath, std::vector<std::int16_t>(c.frames, 7));
        CDSample* sample = addSample(c.relPath, c.name);
        MidiChannel& pad = *project->getGroup(0)->getMidiChannel(0);
        // The cases share one pad, and a loaded channel refuses another sound, so it has to be
        // emptied before the next load.
        pad.clearChannel(false);
        MidiChannelController loader(&pad);
        EXPECT_EQ(loader.setAudioData(sample, c.durationMs), c.want);
        EXPECT_EQ(pad.getOneshot(), c.wantOneshot);
        if (!c.want) {
            EXPECT_EQ(pad.getLoadState(), MidiChannel::kEmpty);
            EXPECT_EQ(pad.getZoneCount(), 0);
            // A refused load leaves no record and no zone, so the checks below would have nothing
            // to read.
            continue;
        }
        ASSERT_EQ(pad.getAUSampleData().size(), 1u);
        EXPECT_EQ(pad.getAUSampleData().front().length, c.wantLength);
        EXPECT_EQ(pad.getZone(0)->getSampleData()->getSampleEnd(), c.wantLength);
        // A channel that holds a sound is left alone.
        MidiChannelController again(&pad);
        EXPECT_FALSE(again.setAudioData(sample));
        EXPECT_EQ(pad.getZoneCount(), 1);
    }
}

// Loads by path instead of from the library: the channel takes the file name without its
// extension, its sample URI stays empty, and the zone keeps the path as its object URI.
TEST_F(ChannelLoading, FileLoadNamesTheChannelAfterTheFile)
{
    const std::string path = writeWav("Clicks/MetronomeTick.wav", tone(500));
    MidiChannel& click = project->getMetronomeChannel();
    project->bindEngineChannels();
    ASSERT_EQ(click.getChannelNumber(), 72);
    MidiChannelController loader(&click);
    ASSERT_TRUE(loader.setAudioDataFromFile(path));
    EXPECT_EQ(click.getName(), "MetronomeTick");
    EXPECT_EQ(click.getSampleURI(), "");
    EXPECT_EQ(click.getZone(0)->getObjectURI(), path);
    click.setVolume(1.0f);
    click.setPanning(0.0f);
    settle();
    EXPECT_GE(onset(playNote(control, renderer, 72, 2048)), 0);

    MidiChannel other(&engine, &project->getSamplePool());
    MidiChannelController missing(&other);
    // The missing path also ends in .wav, so the refusal cannot be put down to the extension.
    EXPECT_FALSE(missing.setAudioDataFromFile(path + ".missing.wav"));
    EXPECT_EQ(other.getLoadState(), MidiChannel::kEmpty);
}

// Trimming by time and reversing reach the engine's copy of the zone.
TEST_F(ChannelLoading, TrimAndReverse)
{
    project->bindEngineChannels();
    std::vector<std::int16_t> file(60000);
    // The ramp makes a frame's value reveal its position, and the modulo keeps it within 16 bits:
    // frame 1099 holds 1099, and the last frame, 59999, holds 29999.
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::int16_t>(i % 30000);
    MidiChannel& pad = *project->getGroup(0)->getMidiChannel(2);
    MidiChannelController loader(&pad);
    ASSERT_TRUE(loader.setAudioData(librarySample("Long", file)));
    // Times are seconds at 44100 frames each: 0.5 s is frame 22050 and 1.0 s is frame 44100.
    pad.changeStartStopPositionByTime(0.5f, 1.0f);
    const SampleData* slot = pad.getZone(0)->getSampleData();
    EXPECT_EQ(pad.getAUSampleData().front().sampleStart, 22050u);
    EXPECT_EQ(pad.getAUSampleData().front().sampleEnd, 44100u);
    EXPECT_EQ(slot->getSampleStart(), 22050u);
    EXPECT_EQ(slot->getSampleEnd(), 44100u);
    // 3.0 s would be frame 132300, past the 60000 frames of the file, so both the slot and the
    // engine's record stop at 60000.
    pad.changeStartStopPositionByTime(0.5f, 3.0f);
    EXPECT_EQ(slot->getSampleEnd(), 60000u) << "the slot keeps its end within its length";
    EXPECT_EQ(pad.getAUSampleData().front().sampleEnd, 60000u);

    pad.changeStartStopPosition(100, 1100);
    // Reversing mirrors the selection within the 60000 frames: the new start is 60000 - 1100 =
    // 58900 and the new end is 60000 - 100 = 59900. The selected sound stays the same and only its
    // direction changes.
    pad.setReversed(true, true);
    EXPECT_TRUE(pad.getReversed());
    EXPECT_EQ(pad.getAUSampleData().front().sampleStart, 58900u);
    EXPECT_EQ(pad.getAUSampleData().front().sampleEnd, 59900u);
    // The slot is fetched from the zone again because reversing can move the zone to a different
    // one.
    EXPECT_EQ(pad.getZone(0)->getSampleData()->getLeftBuffer()[0], file.back());

    pad.setVolume(1.0f);
    pad.setPanning(0.0f);
    project->getGroup(0)->setVolume(1.0f);
    settle();
    const auto out = playNote(control, renderer, 2, 4096);
    const long first = onset(out);
    ASSERT_GE(first, 0);
    // The reversed selection starts with the sample that was at frame 1099.
    EXPECT_EQ(out[static_cast<std::size_t>(first)].left,
              enginetest::expectedLeft(std::int64_t{file[1099]} * 4096));
}

// A voice keeps reading the buffer it started on: reversing writes a new slot, the engine's zone moves to
// it, and the old slot is given back only once its voice has stopped.
TEST_F(ChannelLoading, ReversingWhileAVoicePlaysLeavesItsBufferAlone)
{
    project->bindEngineChannels();
    std::vector<std::int16_t> file(60000);
    // Adding 1 keeps the values between 1 and 30000, so no frame of the file is silent.
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::int16_t>(1 + i % 30000);
    MidiChannel& pad = *project->getGroup(0)->getMidiChannel(2);
    ASSERT_TRUE(MidiChannelController(&pad).setAudioData(librarySample("Long", file)));
    settle();
    const SampleData* playing = pad.getZone(0)->getSampleData();
    // Only 1024 of the 60000 frames are rendered, so the voice is still in the middle of its
    // buffer when the pad is reversed.
    ASSERT_GE(onset(playNote(control, renderer, 2, 1024)), 0);
    // Counted while the pad uses just its original slot. The reversed copy adds one, so returning
    // to this number shows that the old slot was released.
    const int usedBefore = project->getNumberOfUsedEntriesInSampleData();

    pad.setReversed(true, true);
    EXPECT_TRUE(pad.getReversed());
    EXPECT_EQ(readSlot(playing), file) << "the sounding buffer is not touched";
    EXPECT_FALSE(playing->isReversed());
    const SampleData* reversed = pad.getZone(0)->getSampleData();
    ASSERT_NE(reversed, playing);
    EXPECT_EQ(reversed->getLeftBuffer()[0], file.back());
    // The engine's record must point at the same buffers as the zone's new slot, or later notes
    // would still play the forward sound.
    EXPECT_EQ(pad.getAUSampleData().front().leftBuffer, reversed->getLeftBuffer());
    EXPECT_EQ(pad.getAUSampleData().front().rightBuffer, reversed->getRightBuffer());

    // The voice has to end before the purge, since its slot cannot be given back while it is being
    // read.
    settle(300);
    project->deleteUnusedSamples();
    EXPECT_EQ(project->getNumberOfUsedEntriesInSampleData(), usedBefore) << "the old slot was given back";
    // Reversing a second time has to restore the file frame for frame.
    pad.setReversed(false, true);
    EXPECT_EQ(readSlot(pad.getZone(0)->getSampleData()), file);
}
