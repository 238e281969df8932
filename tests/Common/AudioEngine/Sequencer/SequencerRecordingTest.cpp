#include "Common/ProjectIO/FileHelper.h"
#include "tests/Common/AudioEngine/Sequencer/SequencerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

using namespace seqtest;

namespace {

const SelectedPattern kPattern(0, 0);

// A note the user played on pad 0 at a music time, as the live input sends it: the render thread
// reports it back when it ends, and the sequencer records it.
void play(Rig& r, MixMusicTime at, int velocity = 100, int channel = 0, MixMusicTime length = 300)
{
    AudioCntrlNoteOnParams p;
    p.time = at;
    p.length = length;
    p.channel = channel;
    p.note = 60;
    p.velocity = velocity;
    p.live = true;
    r.control.SetNoteOn(p);
}

std::vector<PatternEvent> recorded(const Rig& r, int channel = 0)
{
    std::vector<PatternEvent> all, v;
    r.project.GetPatternEvents(kPattern, all);
    for (const PatternEvent& e : all)
        if (e.m_nChannel == channel) v.push_back(e);
    return v;
}

// Group 0 as an audio track whose one-bar pattern 0 holds one region over the whole bar, recorded
// earlier into a file of its own; gives the region's stream and note.
void oneRegionTrack(Rig& r, MixSamplePos offset, std::uint32_t& stream, std::uint32_t& note)
{
    const std::string root = FileHelper::getStreamAbsRootDirectory();
    std::filesystem::create_directories(root + "/User Library/Audio Tracks");
    ASSERT_EQ(r.streams.Initialize(200, root, false), 0);
    r.project.SetGroupMode(0, eGroupDataModeRecorder);
    ASSERT_TRUE(r.seq.GetZonePlayer(0).AddZoneWithFilePath("User Library/Audio Tracks/take.wav", offset,
                                                           stream, note));
    PatternEvent region(true);
    region.m_nChannel = 17;
    region.m_nNote = static_cast<std::int32_t>(note);
    region.m_tLength = 16384;
    region.m_nLengthTicks = 3840;
    r.project.AddEventToPattern(kPattern, 0, region);
    r.project.SetPatternLength(kPattern, 1);
}

} // namespace

TEST(SequencerRecording, QuantisedUnswungAndCountInNotes)
{
    struct Case
    {
        bool quantize;
        float swing;
        MixMusicTime played;
        std::optional<MixMusicTime> want; // none: dropped
    };
    for (auto c : std::to_array<Case>({{true, 0.0f, 1500, 1024},
                                       {true, 0.0f, 1536, 2048},
                                       {true, 0.5f, 1370, 1024},
                                       {true, 0.0f, -500, 0},
                                       {true, 0.0f, -2000, std::nullopt},
                                       {false, 0.5f, 1370, 1024},
                                       {false, 0.5f, 3418, 3072},
                                       {false, 0.0f, 1370, 1370},
                                       {false, 0.0f, 3001, 3001},
                                       {false, 1.0f, 1946, 1028},
                                       {false, 0.0f, -1023, 0}})) {
        SCOPED_TRACE(testing::Message() << c.quantize << " swing " << c.swing << " at " << c.played);
        Rig r;
        r.addNote(5, 8192); // a pattern with notes: recording keeps its length and counts in
        r.project.SetPatternLength(kPattern, 1);
        r.seq.setQuantize(c.quantize);
        r.seq.setSwing(c.swing);
        ASSERT_TRUE(r.seq.startRecording(r.project, false));
        play(r, c.played);
        r.runUntil(std::max<MixMusicTime>(c.played, 0) + 1024);
        const auto notes = recorded(r);
        if (!c.want) {
            EXPECT_TRUE(notes.empty());
            EXPECT_FALSE(r.seq.WereNewNotesRecorded());
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].m_tStart, *c.want);
        EXPECT_EQ(notes[0].m_nVelocity, 100);
        EXPECT_EQ(notes[0].m_tLength, 300);
        EXPECT_EQ(notes[0].m_nLengthTicks, 70);
        EXPECT_TRUE(r.seq.WereNewNotesRecorded());
    }
}

TEST(SequencerRecording, NotesWrapIntoThePatternOfTheRunningScene)
{
    Rig r;
    r.addNote(5, 0);
    r.project.SetPatternLength(kPattern, 2);
    r.seq.startPlaying(r.project, false, false);
    r.runUntil(65536 + 1000);
    EXPECT_EQ(r.seq.m_selectedScene.m_tStartTime, 65536);
    ASSERT_TRUE(r.seq.startRecording(r.project, false));
    EXPECT_EQ(r.seq.m_nTransportState, Sequencer::kRecordingPunchIn);
    play(r, 70000);
    r.runUntil(71000);
    std::vector<PatternEvent> events;
    r.project.GetPatternEvents(kPattern, events);
    const auto notes = recorded(r);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].m_tStart, 4464);
    int tick = -1;
    PatternData data;
    r.project.GetPattern(kPattern, data);
    for (const auto& [t, e] : data.GetEvents())
        if (e.m_nChannel == 0) tick = t;
    EXPECT_EQ(tick, 1046);
}

TEST(SequencerRecording, IdenticalNoteReplacesDifferentVelocityAdds)
{
    Rig r;
    r.addNote(5, 8192);
    r.project.SetPatternLength(kPattern, 1);
    r.seq.setQuantize(true);
    ASSERT_TRUE(r.seq.startRecording(r.project, false));
    play(r, 1000, 100);
    play(r, 1030, 100); // quantised onto the same sixteenth
    play(r, 1060, 90);
    r.runUntil(3000);
    const auto notes = recorded(r);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].m_tStart, 1024);
    EXPECT_EQ(notes[1].m_tStart, 1024);
    EXPECT_NE(notes[0].m_nVelocity, notes[1].m_nVelocity);
}

TEST(SequencerRecording, EmptyPatternGrowsWhileRecordedAndSettlesOnStop)
{
    Rig r;
    ASSERT_TRUE(r.seq.startRecording(r.project, false));
    EXPECT_TRUE(r.seq.m_bGrowingPattern);
    // A note in the third bar, played while the pattern is still growing: its time stays absolute.
    play(r, 2 * 16384 + 512);
    r.runUntil(2 * 16384 + 2048);
    EXPECT_GE(r.project.GetPatternLength(kPattern), 2);
    EXPECT_GE(r.count(seqmsg::kPatternLengthChanged), 1);
    const auto notes = recorded(r);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].m_tStart, 2 * 16384 + 512);

    const int before = r.count(seqmsg::kPatternLengthChanged);
    r.seq.stopRecording(r.project, false);
    r.seq.ConsumeMessages(r.messages);
    EXPECT_FALSE(r.seq.m_bGrowingPattern);
    // The smallest power of two above the last note's bar.
    EXPECT_EQ(r.project.GetPatternLength(kPattern), 4);
    EXPECT_EQ(r.count(seqmsg::kPatternLengthChanged), before + 1);
    EXPECT_EQ(r.seq.m_nTransportState, Sequencer::kPlaying);
}

// A note played while recording is recorded with its length even when its end is read after the recording
// stopped: released before the stop but read after it, or held past the stop (of the recording alone, or
// of the transport) and let go of later. A note played after the stop is not.
TEST(SequencerRecording, ANotePlayedWhileRecordingIsRecordedWhenItsEndIsReadAfterTheStop)
{
    struct Case
    {
        const char* what;
        bool stopTransport; // else only the recording stops
        bool heldPastStop;  // else released before the stop, its end read only after it
    };
    for (const Case& c : std::to_array<Case>({{"released, punch-out", false, false},
                                              {"released, transport stop", true, false},
                                              {"held, punch-out", false, true},
                                              {"held, transport stop", true, true}})) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.addNote(5, 8192);
        r.project.SetPatternLength(kPattern, 1);
        r.seq.startPlaying(r.project, false, false);
        r.runUntil(1000);
        ASSERT_TRUE(r.seq.startRecording(r.project, false));
        AudioCntrlNoteOnParams p;
        p.time = 2000;
        p.length = c.heldPastStop ? 0 : 300;
        p.note = 60;
        p.velocity = 100;
        p.live = true;
        r.control.SetNoteOn(p);
        r.runUntil(2200);
        r.ticking = false; // what the render thread reports from here on waits until after the stop
        r.runUntil(3000);
        MixMusicTime releasedAt = r.seq.GetCurrMusicTime();
        if (c.stopTransport)
            r.seq.stopPlaying(r.project);
        else
            r.seq.stopRecording(r.project, false);
        r.ticking = true;
        r.run(0.05);
        if (c.heldPastStop) {
            if (!c.stopTransport) r.runUntil(releasedAt + 2000); // held well past the punch-out
            p.time = releasedAt = r.seq.GetCurrMusicTime();      // then let go
            r.control.SetNoteOff(p);
            r.run(0.05);
        }
        play(r, r.seq.GetCurrMusicTime(), 100, 1); // after the stop: not recorded
        r.run(0.1);

        const auto notes = recorded(r);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].m_tStart, 2000);
        if (c.heldPastStop) {
            EXPECT_GE(notes[0].m_tLength, releasedAt - 2000);
            EXPECT_LT(notes[0].m_tLength, releasedAt - 2000 + 1024);
        } else {
            EXPECT_EQ(notes[0].m_tLength, 300);
        }
        EXPECT_TRUE(recorded(r, 1).empty());
    }
}

TEST(SequencerRecording, ErasedNotesLeaveThePatternAndAreReportedAtTheLoop)
{
    Rig r;
    r.addNote(0, 4096);
    r.addNote(1, 4096);
    r.project.SetPatternLength(kPattern, 1);
    r.seq.startPlaying(r.project, false, false);
    r.run(0.1);
    r.seq.setDeleteEvent(true, 0, 60);
    r.runUntil(8192);
    r.seq.setDeleteEvent(false, 0, 60);
    EXPECT_TRUE(r.seq.m_bNotesErased);
    EXPECT_TRUE(recorded(r, 0).empty());
    EXPECT_EQ(recorded(r, 1).size(), 1u);
    EXPECT_EQ(r.count(seqmsg::kLoopPassNotes), 0);
    r.runUntil(16384 + 200);
    EXPECT_EQ(r.count(seqmsg::kLoopPassNotes), 1);
}

TEST(SequencerRecording, AudioPunchInSplitsTheRegionUnderIt)
{
    Rig r;
    std::uint32_t stream = 0, note = 0;
    oneRegionTrack(r, 1000, stream, note);
    GroupStreamPlayer& zones = r.seq.GetZonePlayer(0);
    std::vector<PatternEvent> events;

    // A new recording over [4,096, 8,192) of the one-bar pattern (here in its second pass).
    r.seq.CreateStreamPunchIn(r.project, 16384 + 4096, 4096);
    events.clear();
    r.project.GetPatternEvents(kPattern, events);
    ASSERT_EQ(events.size(), 2u);
    const PatternEvent& head = events[0].m_tStart == 0 ? events[0] : events[1];
    const PatternEvent& tail = events[0].m_tStart == 0 ? events[1] : events[0];
    EXPECT_EQ(head.m_tStart, 0);
    EXPECT_EQ(head.m_tLength, 4096);
    EXPECT_EQ(head.m_nNote, static_cast<std::int32_t>(note));
    EXPECT_EQ(tail.m_tStart, 8192);
    EXPECT_EQ(tail.m_tLength, 8192);
    EXPECT_NE(tail.m_nNote, static_cast<std::int32_t>(note));
    // The tail plays the same file from the position of 8,192 (two beats at 120 BPM).
    std::uint32_t tailStream = 0;
    MixSamplePos tailOffset = 0;
    ASSERT_TRUE(zones.GetStreamIDAndOffsetForNoteNum(static_cast<std::uint32_t>(tail.m_nNote), tailStream,
                                                     tailOffset));
    EXPECT_EQ(tailStream, stream);
    EXPECT_EQ(tailOffset, 1000 + 44100);
}

TEST(SequencerRecording, StepNotesSoundOnlyInsideThePlannedWindow)
{
    Rig r;
    r.addNote(5, 0);
    r.project.SetPatternLength(kPattern, 1);
    r.seq.startPlaying(r.project, false, false);
    r.runUntil(2000);
    // The plan reaches beyond 4,096 but not 12,288: a step there sounds with the next pass of the pattern.
    for (MixMusicTime at : {MixMusicTime(4096), MixMusicTime(12288)}) {
        PatternEvent e(true);
        e.m_nChannel = 1;
        e.m_nNote = 60;
        e.m_nVelocity = 100;
        e.m_tStart = at;
        e.m_tLength = 512;
        r.seq.AddStepNote(r.project, e);
    }
    r.runUntil(16384);
    const auto all = r.onsets();
    int at4096 = 0, at12288 = 0;
    for (const Onset& o : all) {
        at4096 += std::llabs(o.time - 4096) <= 1;
        at12288 += std::llabs(o.time - 12288) <= 1;
    }
    EXPECT_EQ(at4096, 1);
    EXPECT_EQ(at12288, 0);
}

TEST(SequencerRecording, SplitPunchInOfAnAudioTrackCompletesOnce)
{
    Rig r;
    std::uint32_t stream = 0, note = 0;
    oneRegionTrack(r, 0, stream, note);
    const std::vector<tStereo16bit> input(kFramesPerTick);
    r.renderer.setInput(input.data());

    r.seq.startPlaying(r.project, false, false);
    r.runUntil(4000);
    // Punch-in while playing: one pattern length from now, split at the loop point into two recordings.
    const MixMusicTime start = r.seq.GetCurrMusicTime();
    ASSERT_TRUE(r.seq.startRecording(r.project, false));
    EXPECT_EQ(r.seq.m_nTransportState, Sequencer::kRecordingPunchIn);
    EXPECT_EQ(r.seq.GetPendingAudioRecordings(), 2);
    r.runUntil(16384 + 500);
    EXPECT_EQ(r.seq.GetPendingAudioRecordings(), 1);
    EXPECT_EQ(r.count(seqmsg::kAudioRecordingDone), 0);
    r.runUntil(start + 16384 + 500);
    EXPECT_EQ(r.seq.GetPendingAudioRecordings(), 0);
    EXPECT_EQ(r.takeMessages(seqmsg::kAudioRecordingDone), (std::vector<SeqMessage>{{5, 0, 0, 0, false}}));
    // The two takes cover one whole pattern length, so nothing of the old region is left. The second
    // take (from the loop point) ends a render cycle late and cuts the first take's start: what is left
    // of the first take plays its file from that point.
    std::vector<PatternEvent> events;
    r.project.GetPatternEvents(kPattern, events);
    ASSERT_EQ(events.size(), 2u);
    std::sort(events.begin(), events.end(),
              [](const PatternEvent& x, const PatternEvent& y) { return x.m_tStart < y.m_tStart; });
    for (const PatternEvent& e : events) EXPECT_NE(e.m_nNote, static_cast<std::int32_t>(note));
    EXPECT_EQ(events[0].m_tStart, 0);
    EXPECT_GE(events[0].m_tLength, start);
    EXPECT_EQ(events[1].m_tStart, events[0].m_tLength);
    EXPECT_EQ(events[1].m_tStart + events[1].m_tLength, 16384);
}

TEST(SequencerRecording, RegionsWithoutAPlayableZoneStaySilent)
{
    Rig r(true);
    std::uint32_t stream = 0, note = 0;
    oneRegionTrack(r, 0, stream, note);
    // The region now covers the first half bar; a region of a note without a zone covers the second.
    r.project.ClearPattern(kPattern);
    for (auto [start, regionNote] : {std::pair<int, std::uint32_t>{0, note}, {8192, note + 7}}) {
        PatternEvent region(true);
        region.m_nChannel = 17;
        region.m_nNote = static_cast<std::int32_t>(regionNote);
        region.m_tStart = start;
        region.m_tLength = 8192;
        region.m_nLengthTicks = 1920;
        r.project.AddEventToPattern(kPattern, static_cast<int>(engine::musicTimeToTick(start)), region);
    }
    r.project.SetPatternLength(kPattern, 1);
    r.seq.startPlaying(r.project, false, false);
    r.runUntil(4096);
    EXPECT_TRUE(r.seq.IsGroupStreaming(0));
    r.runUntil(8192 + 4096);
    EXPECT_FALSE(r.seq.IsGroupStreaming(0));
    r.runUntil(16384 + 4096);
    EXPECT_TRUE(r.seq.IsGroupStreaming(0));
}

TEST(SequencerRecording, CleanUpKeepsOnlyTheZonesNotesUse)
{
    Rig r;
    std::uint32_t stream = 0, note = 0;
    oneRegionTrack(r, 0, stream, note);
    std::uint32_t unusedStream = 0, unusedNote = 0;
    ASSERT_TRUE(r.seq.GetZonePlayer(0).AddZoneWithFilePath("User Library/Audio Tracks/unused.wav", 0,
                                                           unusedStream, unusedNote));
    std::uint32_t otherStream = 0, otherNote = 0;
    ASSERT_TRUE(r.seq.GetZonePlayer(1).AddZoneWithFilePath("User Library/Audio Tracks/other.wav", 0,
                                                           otherStream, otherNote));
    r.seq.CleanUpAudioFiles(r.project);
    // Group 0 keeps the zone its region uses; group 1 (a pads group) keeps none.
    std::vector<GroupStreamZone> zones;
    r.seq.GetZonePlayer(0).GetZones(zones);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].m_uNote, note);
    zones.clear();
    r.seq.GetZonePlayer(1).GetZones(zones);
    EXPECT_TRUE(zones.empty());

    // The song takes the zones with it.
    r.seq.CopyZonesToProject(r.project);
    r.project.GetGroupZones(0, zones);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].m_filePath, "User Library/Audio Tracks/take.wav");
}
