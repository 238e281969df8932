/*
 * Drives a group's stream player against a real stream engine and real files under the user
 * content folder. The player turns zones (note, file, offset) into engine streams, and the engine
 * does its queued file work when a test calls RunPendingWork, so the tests choose the moment at
 * which opens, captures and closes take effect. They cover handing out notes and streams,
 * recording and punching in, rejecting bad paths, and cleaning up without deleting a file or
 * closing a stream that is still in use.
 */
#include "Common/AudioEngine/StreamClasses/GroupStreamPlayer.h"
#include "Common/AudioIO/CWaveFile.h"
#include "Common/AudioIO/StreamEngine.h"
#include "Common/Consts/ConstStrings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Relative to the user root, as zone paths are. Clean-up deletes unused recordings in this folder
// but leaves files elsewhere in the library alone.
const std::string kTracks = "User Library/Audio Tracks";

std::string userRoot()
{
    return ConstStrings::sharedString().userContentPath();
}

// Writes a short stereo recording at root/relative.
void makeRecording(const std::string& root, const std::string& relative, int frames = 100)
{
    const fs::path path = fs::path(root) / relative;
    fs::create_directories(path.parent_path());
    CWaveFile w;
    // A fatal assertion returns from this helper only; the calling test carries on, and its own
    // checks then fail.
    ASSERT_TRUE(w.OpenSaveFile(path.string(), 2, false));
    // Two interleaved channels, so 100 frames take 200 shorts.
    std::vector<short> audio(static_cast<std::size_t>(frames) * 2, 1000);
    ASSERT_TRUE(w.PushSamples(audio.data(), frames));
}

// Leaves the stream number and sample count at their defaults; the tests read those back from the
// player through GetZones.
GroupStreamZone zone(std::uint32_t note, const std::string& path, std::int64_t offset = 0)
{
    GroupStreamZone z;
    z.m_uNote = note;
    z.m_filePath = path;
    z.m_offset = offset;
    return z;
}

class GroupStreamPlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(fs::path(userRoot()) / kTracks);
        engine = std::make_unique<StreamEngine>();
        ASSERT_EQ(engine->Initialize(64, userRoot(), false), 0);
        player = std::make_unique<GroupStreamPlayer>(*engine);
    }

    // Members are destroyed in reverse order, so the player goes before the engine it was built
    // on. Keep the engine declared first.
    std::unique_ptr<StreamEngine> engine;
    std::unique_ptr<GroupStreamPlayer> player;
};

} // namespace

TEST_F(GroupStreamPlayerTest, NoteNumbersFillGapsAndRunOut)
{
    // Notes 0, 1 and 3 are taken, so the lowest free one is 2, not the 4 after the highest.
    std::vector<GroupStreamZone> zones = {zone(0, "a.wav"), zone(1, "a.wav"), zone(3, "a.wav")};
    player->SetZones(zones);
    EXPECT_EQ(player->GetAvailableStreamNoteNum(), 2);

    zones.clear();
    // Notes 0 to 127 are all used, which leaves none to hand out and gives -1.
    for (std::uint32_t n = 0; n < 128; ++n) zones.push_back(zone(n, "a.wav"));
    player->SetZones(zones);
    EXPECT_EQ(player->GetAvailableStreamNoteNum(), -1);
    // 99 is a marker: a failed add must leave the stream number as the caller set it.
    std::uint32_t stream = 99, note = 99;
    EXPECT_FALSE(player->AddZoneWithFilePath(kTracks + "/full.wav", 0, stream, note));
    EXPECT_EQ(stream, 99u);
    EXPECT_FALSE(fs::exists(fs::path(userRoot()) / kTracks / "full.wav"));
}

TEST_F(GroupStreamPlayerTest, RecordingFailsWhenEveryStreamIsTaken)
{
    // The adds only queue the opens, so each slot counts as taken until the pending work runs,
    // even though the file does not exist.
    for (unsigned w = 0; w < StreamEngine::kMaxWaves; ++w)
        ASSERT_TRUE(engine->AddStreamingFileAbs("/missing", w));
    EXPECT_EQ(player->GetNewStreamID(), -1);
    std::uint32_t stream = 0, note = 0;
    EXPECT_FALSE(player->AddZoneWithFilePath(kTracks + "/busy.wav", 0, stream, note));
    engine->RunPendingWork(); // the opens fail and free the slots again
    StreamEngineNotice notice;
    while (engine->PopNotice(notice)) {}
    EXPECT_GE(player->GetNewStreamID(), 0);
}

TEST_F(GroupStreamPlayerTest, RecordsZonesAndPunchesIn)
{
    std::uint32_t stream = 0, note = 0;
    // Succeeds before the capture file is made; the first pending work creates it, which has to
    // happen before samples are pushed.
    ASSERT_TRUE(player->AddZoneWithFilePath(kTracks + "/take.wav", 500, stream, note));
    EXPECT_EQ(note, 0u);
    engine->RunPendingWork();
    std::vector<short> audio(2 * 1000, 3);
    ASSERT_TRUE(engine->PushImportSamples(stream, 0, audio.data(), 1000));
    // Closes the take at 1000 frames. The second round of pending work completes it before the
    // zones are read.
    engine->FinalizeWave(stream, 1000, 0);
    engine->RunPendingWork();

    std::uint32_t punchNote = 0;
    // The punch zone takes the next free note, 1, and its own offset, 700, but plays the same
    // stream as note 0. An unknown source note such as 42 is refused.
    ASSERT_TRUE(player->CreateNewPunchZoneWithOffset(note, 700, punchNote));
    EXPECT_EQ(punchNote, 1u);
    EXPECT_FALSE(player->CreateNewPunchZoneWithOffset(42, 0, punchNote));

    std::uint32_t s = 0;
    MixSamplePos offset;
    ASSERT_TRUE(player->GetStreamIDAndOffsetForNoteNum(punchNote, s, offset));
    EXPECT_EQ(s, stream);
    EXPECT_EQ(offset, 700);

    std::vector<GroupStreamZone> zones;
    player->GetZones(zones);
    ASSERT_EQ(zones.size(), 2u);
    // Both zones report 1000 because the length is that of the stream they share.
    EXPECT_EQ(zones[0].m_nSampleCount, 1000);
    EXPECT_EQ(zones[1].m_nSampleCount, 1000);
    EXPECT_EQ(zones[0].m_filePath, kTracks + "/take.wav");
}

TEST_F(GroupStreamPlayerTest, LoadingChecksEveryPathAndDisablesOnlyBadZones)
{
    makeRecording(userRoot(), kTracks + "/one.wav");
    makeRecording(userRoot(), kTracks + "/two.wav");
    makeRecording(fs::path(userRoot()).parent_path().string(), "outside.wav");
    const fs::path link = fs::path(userRoot()) / kTracks / "link.wav";
    // A link left by an earlier run would make create_symlink throw; removing one that is not
    // there does no harm.
    fs::remove(link);
    fs::create_symlink(fs::path(userRoot()).parent_path() / "outside.wav", link);

    // Notes 0 and 5 are good. The others fail in different ways: a missing file, a climb out of
    // the root with "..", an absolute path, and a link that sits inside the folder but points
    // outside it.
    const std::vector<GroupStreamZone> zones = {
        zone(0, kTracks + "/one.wav", 10),
        zone(1, kTracks + "/missing.wav"),
        zone(2, "../outside.wav"),
        zone(3, fs::path(userRoot()).parent_path().string() + "/outside.wav"),
        zone(4, kTracks + "/link.wav"),
        zone(5, kTracks + "/two.wav", 20),
    };
    player->SetZones(zones);
    engine->RunPendingWork();

    std::uint32_t stream = 0;
    MixSamplePos offset;
    struct Case
    {
        std::uint32_t note;
        bool playable;
    };
    for (const Case c :
         std::to_array<Case>({{0, true}, {1, false}, {2, false}, {3, false}, {4, false}, {5, true}})) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(player->GetStreamIDAndOffsetForNoteNum(c.note, stream, offset), c.playable);
    }
    ASSERT_TRUE(player->GetStreamIDAndOffsetForNoteNum(5, stream, offset));
    EXPECT_EQ(offset, 20);
    EXPECT_EQ(engine->GetSampleCount(stream), 100);

    std::vector<GroupStreamZone> back;
    player->GetZones(back);
    // Bad zones stay in the list at their place, without a stream, so one unreadable file does not
    // drop its region from the song.
    ASSERT_EQ(back.size(), zones.size());
    EXPECT_EQ(back[1].m_uStreamID, GroupStreamPlayer::kNoStream);
    EXPECT_EQ(back[0].m_nSampleCount, 100);
}

TEST_F(GroupStreamPlayerTest, CleanUpKeepsSharedFilesAndDeletesOnlyRecordings)
{
    makeRecording(userRoot(), kTracks + "/shared.wav");
    makeRecording(userRoot(), kTracks + "/unused.wav");
    makeRecording(userRoot(), "User Library/Samples/kick.wav");
    const fs::path root = userRoot();

    // Two regions of one file on one stream, as a punch-in makes them.
    std::uint32_t stream = 0, punch = 0;
    player->SetZones({zone(0, kTracks + "/shared.wav"), zone(1, kTracks + "/unused.wav"),
                      zone(2, "User Library/Samples/kick.wav")});
    // Notes 0 to 2 are in use, so the punch gets note 3 and shares the stream of note 0.
    ASSERT_TRUE(player->CreateNewPunchZoneWithOffset(0, 50, punch));
    engine->RunPendingWork();

    // The order matters: clear every mark, mark what is still used, then delete the rest. Only the
    // punch is marked here, so notes 0, 1 and 2 go, yet shared.wav stays because the punch still
    // reads it.
    player->SetAllZonesUnmarked();
    player->MarkZoneWithNoteNumber(punch);
    player->DeleteUnmarkedZones();
    engine->RunPendingWork();

    std::vector<GroupStreamZone> left;
    player->GetZones(left);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].m_uNote, punch);
    EXPECT_TRUE(fs::exists(root / kTracks / "shared.wav"));
    EXPECT_FALSE(fs::exists(root / kTracks / "unused.wav"));
    EXPECT_TRUE(fs::exists(root / "User Library/Samples/kick.wav")); // not an audio-track recording
    MixSamplePos offset;
    EXPECT_TRUE(player->GetStreamIDAndOffsetForNoteNum(punch, stream, offset));
    EXPECT_EQ(offset, 50);
}

TEST_F(GroupStreamPlayerTest, CleanUpAfterLoadKeepsFilesOfKeptRegions)
{
    // After loading, each region has a stream of its own even when two read the same file.
    makeRecording(userRoot(), kTracks + "/split.wav");
    // Two streams on one file: checking only whether another zone uses the same stream would
    // delete split.wav under the kept region.
    player->SetZones({zone(0, kTracks + "/split.wav", 0), zone(1, kTracks + "/split.wav", 40)});
    engine->RunPendingWork();
    player->SetAllZonesUnmarked();
    player->MarkZoneWithNoteNumber(1);
    player->DeleteUnmarkedZones();
    engine->RunPendingWork();
    EXPECT_TRUE(fs::exists(fs::path(userRoot()) / kTracks / "split.wav"));
    std::uint32_t stream = 0;
    MixSamplePos offset;
    EXPECT_FALSE(player->GetStreamIDAndOffsetForNoteNum(0, stream, offset));
    EXPECT_TRUE(player->GetStreamIDAndOffsetForNoteNum(1, stream, offset));
}

TEST_F(GroupStreamPlayerTest, CleanUpKnowsOneFileUnderAnyOfItsNames)
{
    // The removed region names the file one way, the kept region another: the file must stay.
    const fs::path tracks = fs::path(userRoot()) / kTracks;
    struct Case
    {
        const char* kept;
    };
    // A "." component, a doubled slash, a leading "./" and a symbolic link all lead to take.wav,
    // so comparing the path strings would miss each of them.
    for (const Case c :
         {Case{"User Library/Audio Tracks/./take.wav"}, Case{"User Library//Audio Tracks/take.wav"},
          Case{"./User Library/./Audio Tracks/take.wav"}, Case{"User Library/Audio Tracks/take-link.wav"}}) {
        SCOPED_TRACE(c.kept);
        makeRecording(userRoot(), kTracks + "/take.wav");
        // Removes the link itself, not the recording it points to.
        fs::remove(tracks / "take-link.wav");
        fs::create_symlink("take.wav", tracks / "take-link.wav");
        player->SetZones({zone(0, kTracks + "/take.wav"), zone(1, c.kept, 40)});
        engine->RunPendingWork();
        player->SetAllZonesUnmarked();
        player->MarkZoneWithNoteNumber(1);
        player->DeleteUnmarkedZones();
        engine->RunPendingWork();
        EXPECT_TRUE(fs::exists(tracks / "take.wav"));
        std::uint32_t stream = 0;
        MixSamplePos offset;
        EXPECT_TRUE(player->GetStreamIDAndOffsetForNoteNum(1, stream, offset));
        // Gives the streams back so that the next spelling starts without open zones.
        player->ReleaseAllZones();
        engine->RunPendingWork();
    }
}

TEST_F(GroupStreamPlayerTest, ReleasedStreamsAreNeverClosedTwice)
{
    // After a release the slot may go to another group's zone; releasing (or loading) again must leave
    // that zone's stream open.
    makeRecording(userRoot(), kTracks + "/first.wav");
    makeRecording(userRoot(), kTracks + "/second.wav");
    // The counter is static and so shared by all players; setting it to 0 makes the next zone take
    // slot 0.
    GroupStreamPlayer::s_uniqueStreamID = 0;
    player->SetZones({zone(0, kTracks + "/first.wav")});
    engine->RunPendingWork();
    player->ReleaseAllZones();
    engine->RunPendingWork();
    ASSERT_TRUE(engine->IsWaveAvailable(0));

    GroupStreamPlayer other(*engine);
    GroupStreamPlayer::s_uniqueStreamID = 0; // the counter has come round to slot 0 again
    other.SetZones({zone(0, kTracks + "/second.wav")});
    engine->RunPendingWork();
    std::uint32_t stream = 99;
    MixSamplePos offset;
    ASSERT_TRUE(other.GetStreamIDAndOffsetForNoteNum(0, stream, offset));
    ASSERT_EQ(stream, 0u);

    // Release, clean-up and an empty load each get a chance to act on a stale slot 0, which now
    // belongs to the other player.
    player->ReleaseAllZones();
    player->SetAllZonesUnmarked();
    player->DeleteUnmarkedZones();
    player->SetZones({});
    engine->RunPendingWork();
    // Not available means still taken, and the length of 100 frames shows that second.wav is still
    // open there.
    EXPECT_FALSE(engine->IsWaveAvailable(0));
    EXPECT_EQ(engine->GetSampleCount(0), 100);
    // A released zone is no longer the player's to clean up, so its recording must survive the
    // unmark and delete above.
    EXPECT_TRUE(fs::exists(fs::path(userRoot()) / kTracks / "first.wav"));
}

TEST_F(GroupStreamPlayerTest, FailedCaptureSilencesItsZones)
{
    // The capture file cannot be created (its folder is a file): the engine frees the slot and tells the
    // main thread, which disables the zones of that stream.
    const fs::path blocker = fs::path(userRoot()) / "User Library/Blocked";
    {
        // SetUp has already made "User Library", so this puts a plain file where the capture needs
        // a folder.
        std::FILE* f = std::fopen(blocker.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::uint32_t stream = 0, note = 0, punch = 0;
    // Adding still succeeds, since the file is created only in the pending work; the failure
    // arrives later as a notice.
    ASSERT_TRUE(player->AddZoneWithFilePath("User Library/Blocked/take.wav", 0, stream, note));
    ASSERT_TRUE(player->CreateNewPunchZoneWithOffset(note, 10, punch));
    engine->RunPendingWork();
    StreamEngineNotice notice;
    ASSERT_TRUE(engine->PopNotice(notice));
    ASSERT_EQ(notice.kind, StreamEngineNotice::kCaptureCreateFailed);
    EXPECT_TRUE(engine->IsWaveAvailable(notice.wave));

    GroupStreamPlayer other(*engine);
    // Answers whether any of the player's own zones used the stream, so a notice can be offered to
    // players that have nothing to do with it.
    EXPECT_FALSE(other.DisableZonesOfStream(notice.wave)); // not one of its streams
    // One call silences both the take and its punch, as they share the failed stream.
    EXPECT_TRUE(player->DisableZonesOfStream(notice.wave));
    std::uint32_t s = 0;
    MixSamplePos offset;
    EXPECT_FALSE(player->GetStreamIDAndOffsetForNoteNum(note, s, offset));
    EXPECT_FALSE(player->GetStreamIDAndOffsetForNoteNum(punch, s, offset));
}
