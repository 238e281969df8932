/*
 * Imports generated WAV and compressed songs and compares three views of each run: the return
 * value of the import call, the calls the delegate received, and the WAV file left in the cache
 * folder. A test starts an import, runs the main loop until the Recorder has noted an ending, and
 * then checks the file's header against the blocks that were counted. The cache manager tests use
 * no importer. They fill the same folder with small or sparse files and check which songs survive
 * a shrink or a trim.
 */
#include "Common/Core/iTunesImporter/DViTunesImporter.h"
#include "Common/Core/iTunesImporter/DVITunesCacheManager.h"

#include "platform/audio/AudioSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MusicLibrary.h"

#include "tests/support/EncodedTone.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ToneWav.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace {

fs::path sandbox()
{
    return std::getenv("DRUMVALE_ROOT");
}

// A 16-bit PCM WAV file of a 440 Hz tone; announcedFrames lets the header claim more than is written.
std::string writeTone(const std::string& name, int rate, int channels, int frames, int announcedFrames = -1)
{
    const fs::path path = sandbox() / name;
    std::ofstream(path, std::ios::binary) << dvtest::toneWavBytes(rate, channels, frames, announcedFrames);
    return path.string();
}

// Reads a WAV header's channel count, rate and data size.
struct WavHeader
{
    int channels = 0, rate = 0, bits = 0;
    std::uint32_t dataBytes = 0;
};
// The offsets are those of a plain 44-byte header, where the data chunk directly follows a 16-byte
// format chunk. The buffer starts as zeros, so a missing file yields a header of zeros and fails
// the comparisons instead of reading stray memory.
WavHeader readHeader(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string h(44, '\0');
    in.read(h.data(), 44);
    // The casts to unsigned char prevent sign extension of bytes from 0x80 up. A rate of 44100 is
    // stored as 44 AC 00 00 in hexadecimal, and 0x44 | 0xAC << 8 gives 44100 only if AC is not
    // read as a negative char.
    const auto u16 = [&](int at) {
        return static_cast<int>(static_cast<unsigned char>(h[at]) | static_cast<unsigned char>(h[at + 1])
                                                                        << 8);
    };
    const auto u32 = [&](int at) {
        return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    };
    return {u16(22), static_cast<int>(u32(24)), u16(34), u32(40)};
}

// Records what the importer tells its delegate.
class Recorder : public DViTunesImporterDelegate
{
public:
    // The three possible outcomes go into one list as text, so a single comparison shows both
    // which ending came and that no second one followed.
    void importerDidFinishImportSong(DViTunesImporter*, const std::string& songId) override
    {
        end("finished " + songId);
    }
    void importerDidAbort(DViTunesImporter*) override { end("aborted"); }
    void importerDidFailImportWithError(DViTunesImporter*, const std::string& error) override
    {
        end("failed: " + error);
    }
    void importerWillLoadAudio(DViTunesImporter*, std::int64_t frames, float frequency) override
    {
        announced = frames;
        rate = frequency;
    }
    void importerDidLoadSampleBuffer(DViTunesImporter*, std::int64_t bytes, int channels,
                                     const std::int16_t* data) override
    {
        std::lock_guard lock(mutex);
        // Samples are 16 bits wide, so a frame takes 2 bytes per channel: 8192 bytes are 2048
        // stereo frames or 4096 mono ones.
        blockFrames += bytes / (2 * channels);
        blockChannels.insert(channels);
        // The loop runs over the samples of all channels. Widening to int before abs matters for
        // -32768, whose absolute value does not fit in 16 bits.
        for (std::int64_t i = 0; i < bytes / 2; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(data[i])));
        ++blocks;
        // The hook runs while the mutex is held, after the counters include this block. It must
        // not call end() or waitEnd() on this thread, directly or indirectly, because the mutex is
        // not recursive.
        if (onBlock) onBlock();
    }
    void end(std::string what)
    {
        // Endings are expected on the main thread, whichever thread the import itself works on.
        EXPECT_TRUE(foundation::isMainThread());
        std::lock_guard lock(mutex);
        endings.push_back(std::move(what));
    }
    // The test occupies the main thread, so it has to run the main loop while waiting. Simply
    // blocking would keep an ending queued for that thread from being delivered. The result is
    // false if no ending arrived within the limit.
    bool waitEnd()
    {
        return foundation::RunLoop::main().runUntil(
            [this] {
                std::lock_guard lock(mutex);
                return !endings.empty();
            },
            60.0);
    }

    std::mutex mutex;
    std::vector<std::string> endings;
    // Stays at -1 if the importer never announces a length, which differs from announcing zero
    // frames.
    std::int64_t announced = -1;
    float rate = 0;
    std::int64_t blockFrames = 0;
    // A set holding one value proves that the channel count did not change between blocks.
    std::set<int> blockChannels;
    int peak = 0;
    int blocks = 0;
    std::function<void()> onBlock;
};

// The cache folder is removed before each test but not created again. Tests that put files into it
// themselves have to create it first.
struct Fixture : ::testing::Test
{
    Fixture()
    {
        foundation::RunLoop::main();
        fs::remove_all(cache);
    }
    dvtest::LogCapture quietLog;
    std::string cache = (sandbox() / "iTunesCache").string();
};

} // namespace

TEST_F(Fixture, SongsConvertTo44kSixteenBitWithAtMostTwoChannels)
{
    struct Case
    {
        int rate, channels, frames, wantChannels;
    };
    // The cases cover mono kept as mono, six channels reduced to two, a song already in the target
    // format, and a rate that has to be doubled.
    for (const Case& c : std::vector<Case>{
             {48000, 1, 72000, 1}, {48000, 6, 48000, 2}, {44100, 2, 44100, 2}, {22050, 2, 30000, 2}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz x" + std::to_string(c.channels));
        // Each pass overwrites the same source file and imports under the same id, so it also
        // checks that an earlier import of that song is replaced.
        const std::string source = writeTone("tone.wav", c.rate, c.channels, c.frames);
        const double duration = static_cast<double>(c.frames) / c.rate;
        // The importer holds a pointer to the recorder. Declaring the recorder first means it is
        // destroyed last and outlives the importer.
        Recorder recorder;
        DViTunesImporter importer(cache);
        importer.setDelegate(&recorder);
        ASSERT_TRUE(importer.importFileBySongData({"1234567890123", duration, source}));
        ASSERT_TRUE(recorder.waitEnd());
        EXPECT_EQ(recorder.endings, std::vector<std::string>{"finished 1234567890123"});
        // The announced length comes from the song's duration at the output rate, not from the
        // source frames: 72000 frames at 48000 Hz last 1.5 s, which makes 66150. The fraction is
        // cut off, not rounded.
        EXPECT_EQ(recorder.announced, static_cast<std::int64_t>(duration * 44100));
        EXPECT_EQ(recorder.rate, 44100.0f);

        const WavHeader h = readHeader(importer.wavPathForSongId("1234567890123"));
        EXPECT_EQ(h.channels, c.wantChannels);
        EXPECT_EQ(h.rate, 44100);
        EXPECT_EQ(h.bits, 16);
        EXPECT_EQ(recorder.blockChannels, std::set<int>{c.wantChannels});
        EXPECT_EQ(static_cast<std::int64_t>(h.dataBytes), recorder.blockFrames * 2 * c.wantChannels)
            << "the file holds exactly the blocks the delegate saw";
        // Rate conversion may end a frame or so away from the exact length, hence the tolerance of
        // 2.
        EXPECT_NEAR(static_cast<double>(recorder.blockFrames), duration * 44100, 2.0);
        EXPECT_GT(recorder.peak, 6000) << "the tone came through";
    }
}

// Compressed files as music collections hold them, made by FFmpeg's encoders: the frames handed to the
// delegate are the frames in the file, and they add up to the song's length.
TEST_F(Fixture, CompressedSongsConvertBlockByBlock)
{
    struct Case
    {
        const char* file;
        const char* encoder;
        int rate, channels, wantChannels;
        double slackFrames; // lossy encoders pad their last block
    };
    // Between them the cases cover a lossy mono file, a lossless six-channel one and a 96000 Hz
    // source. Only the lossy one is given a wide tolerance.
    for (const Case& c : std::vector<Case>{{"mono48k.m4a", "aac", 48000, 1, 1, 2048.0},
                                           {"surround51.flac", "flac", 48000, 6, 2, 2.0},
                                           {"stereo.mka", "flac", 96000, 2, 2, 2.0}}) {
        SCOPED_TRACE(c.file);
        const std::string source = (sandbox() / c.file).string();
        // One and a half seconds: 72000 frames at 48000 Hz, 144000 at 96000 Hz. The division
        // leaves no remainder for these rates.
        const std::int64_t frames = 3 * c.rate / 2;
        ASSERT_EQ(dvtest::writeEncodedTone(source, c.encoder, c.rate, c.channels, frames), "");
        const double duration = static_cast<double>(frames) / c.rate;
        Recorder recorder;
        DViTunesImporter importer(cache);
        importer.setDelegate(&recorder);
        ASSERT_TRUE(importer.importFileBySongData({"42", duration, source}));
        ASSERT_TRUE(recorder.waitEnd());
        EXPECT_EQ(recorder.endings, std::vector<std::string>{"finished 42"});
        const WavHeader h = readHeader(importer.wavPathForSongId("42"));
        EXPECT_EQ(h.channels, c.wantChannels);
        EXPECT_EQ(h.rate, 44100);
        EXPECT_EQ(h.bits, 16);
        EXPECT_EQ(recorder.blockChannels, std::set<int>{c.wantChannels});
        // More than one block is required, so handing over the whole song in a single call would
        // fail.
        EXPECT_GT(recorder.blocks, 1);
        EXPECT_EQ(static_cast<std::int64_t>(h.dataBytes), recorder.blockFrames * 2 * c.wantChannels);
        EXPECT_NEAR(static_cast<double>(recorder.blockFrames), duration * 44100, c.slackFrames);
        EXPECT_GT(recorder.peak, 6000) << "the tone came through";
    }
}

TEST_F(Fixture, ASongOfTheMusicFolderImportsUnderItsPersistentId)
{
    const fs::path music = sandbox() / "MusicFolder";
    fs::create_directories(music);
    // writeTone writes directly into the sandbox, so the file is moved into the music folder. This
    // has to happen before the library is created below.
    fs::rename(writeTone("song.wav", 44100, 2, 22050), music / "song.wav");
    const media::MusicLibrary library(music.string());
    ASSERT_EQ(library.songs().size(), 1u);
    const DViTunesImporter::SongSource source = DViTunesImporter::songSourceOf(library.songs()[0]);
    EXPECT_EQ(source.persistentId, std::to_string(library.songs()[0].persistentId));
    Recorder recorder;
    DViTunesImporter importer(cache);
    importer.setDelegate(&recorder);
    ASSERT_TRUE(importer.importFileBySongData(source));
    ASSERT_TRUE(recorder.waitEnd());
    EXPECT_EQ(recorder.endings, std::vector<std::string>{"finished " + source.persistentId});
    EXPECT_TRUE(fs::exists(fs::path(cache) / (source.persistentId + ".wav")));
}

TEST_F(Fixture, RefusalsHappenBeforeAnyFileIsTouched)
{
    const std::string source = writeTone("short.wav", 44100, 2, 4410);
    fs::create_directories(cache);
    // This file carries the id of the refused songs, so it shows whether a refusal deletes or
    // overwrites an earlier import.
    const fs::path earlier = fs::path(cache) / "77.wav";
    std::ofstream(earlier) << "earlier import";
    struct Case
    {
        DViTunesImporter::SongSource song;
        std::string want;
    };
    // The limit is 4 * 3600 = 14400 seconds, and the first case exceeds it by half a second. The
    // second has an acceptable length but no file path.
    for (const Case& c : std::vector<Case>{
             {{"77", 14400.5, source}, std::string("failed: ") + DViTunesImporter::kErrorTooLong},
             {{"77", 1.0, std::nullopt}, std::string("failed: ") + DViTunesImporter::kErrorNotLocal},
         }) {
        SCOPED_TRACE(c.want);
        Recorder recorder;
        DViTunesImporter importer(cache);
        importer.setDelegate(&recorder);
        EXPECT_FALSE(importer.importFileBySongData(c.song));
        // There is no waitEnd() here: a refusal must reach the delegate before
        // importFileBySongData returns.
        EXPECT_EQ(recorder.endings, std::vector<std::string>{c.want});
        EXPECT_TRUE(fs::exists(earlier));
    }
    // Exactly four hours is allowed (the file itself is short).
    Recorder recorder;
    DViTunesImporter importer(cache);
    importer.setDelegate(&recorder);
    EXPECT_TRUE(importer.importFileBySongData({"78", 14400.0, source}));
    ASSERT_TRUE(recorder.waitEnd());
    // The announced length again follows the stated duration, 14400 * 44100 = 635040000 frames,
    // although the file holds only 4410.
    EXPECT_EQ(recorder.announced, 14400ll * 44100);
}

TEST_F(Fixture, UnreadableAndTruncatedSongsFailAndLeaveNoFile)
{
    const fs::path garbage = sandbox() / "garbage.m4a";
    std::ofstream(garbage) << "this is not audio at all";
    const std::string truncated = writeTone("cut.wav", 48000, 2, 48000, 480000); // says 10 s, holds 1 s
    // Compressed files cut off after a third of their bytes: the FLAC file still opens and ends early, the
    // M4A file has lost its index (written last) and does not open.
    const auto cutCompressed = [](const char* name, const char* encoder, int channels) {
        const fs::path path = sandbox() / name;
        // 480000 frames at 48000 Hz are the 10 seconds that the import below states as the song's
        // duration.
        EXPECT_EQ(dvtest::writeEncodedTone(path.string(), encoder, 48000, channels, 480000), "");
        fs::resize_file(path, fs::file_size(path) / 3);
        return path.string();
    };
    const std::string cutFlac = cutCompressed("cut51.flac", "flac", 6);
    const std::string cutM4a = cutCompressed("cut.m4a", "aac", 1);
    struct Case
    {
        std::string path;
        // True for a file that opens, where the import starts and fails later on. False for one
        // that does not open, where the call itself refuses and the error is the initialisation
        // one.
        bool starts;
        std::string wantPrefix;
    };
    for (const Case& c :
         std::vector<Case>{{garbage.string(), false, std::string("failed: ") + DViTunesImporter::kErrorInit},
                           {truncated, true, "failed: "},
                           {cutFlac, true, "failed: "},
                           {cutM4a, false, std::string("failed: ") + DViTunesImporter::kErrorInit}}) {
        SCOPED_TRACE(c.path);
        Recorder recorder;
        DViTunesImporter importer(cache);
        importer.setDelegate(&recorder);
        EXPECT_EQ(importer.importFileBySongData({"5", 10.0, c.path}), c.starts);
        ASSERT_TRUE(recorder.waitEnd());
        ASSERT_EQ(recorder.endings.size(), 1u);
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix. The cases that fail midway fix no more than "failed: ", and the actual text is
        // printed on a mismatch.
        EXPECT_EQ(recorder.endings[0].rfind(c.wantPrefix, 0), 0u) << recorder.endings[0];
        // What was written before the failure must be gone again, or it could pass for a finished
        // import.
        EXPECT_FALSE(fs::exists(importer.wavPathForSongId("5")));
    }
}

TEST_F(Fixture, AMediaServicesResetAbortsTheRunningImport)
{
    // Twenty seconds of audio leave plenty still to convert when the first block triggers the
    // reset.
    const std::string source = writeTone("long.wav", 48000, 2, 48000 * 20);
    Recorder recorder;
    DViTunesImporter importer(cache);
    importer.setDelegate(&recorder);
    std::atomic<bool> posted{false};
    recorder.onBlock = [&] {
        // exchange returns the previous value, so only the first block posts the notification,
        // however many follow.
        if (!posted.exchange(true))
            foundation::NotificationCenter::defaultCenter().post(audio::kMediaServicesResetNotification);
    };
    ASSERT_TRUE(importer.importFileBySongData({"9", 20.0, source}));
    ASSERT_TRUE(recorder.waitEnd());
    EXPECT_EQ(recorder.endings, std::vector<std::string>{"aborted"});
    // A complete import would deliver about 882000 frames.
    EXPECT_LT(recorder.blockFrames, 44100 * 20) << "it stopped early";
}

TEST_F(Fixture, ShrinkingDeletesSongsWithTheirWaveformsUntilEnoughIsFree)
{
    fs::create_directories(cache);
    // Song 3 has no waveform file, and notes.txt is not a song. Neither may confuse the deletion.
    for (const char* name : {"1.wav", "1.wcd", "2.wav", "2.wcd", "3.wav", "notes.txt"})
        std::ofstream(fs::path(cache) / name) << "x";
    const auto wavCount = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(cache)) n += e.path().extension() == ".wav";
        return n;
    };
    // Pretend every cached song takes 100 bytes of a 1,000-byte disk.
    const auto freeSpace = [&] { return static_cast<std::uint64_t>(1000 - 100 * wavCount()); };
    DVITunesCacheManager::shrinkCache(700, cache, freeSpace);
    EXPECT_EQ(wavCount(), 3) << "enough free: nothing deleted";
    // Free space goes from 700 to 800, still below 850, and then to 900. Two songs are deleted and
    // one stays.
    DVITunesCacheManager::shrinkCache(850, cache, freeSpace);
    EXPECT_EQ(wavCount(), 1);
    int wcd = 0;
    for (const auto& e : fs::directory_iterator(cache)) wcd += e.path().extension() == ".wcd";
    // Which song survives depends on the directory's order. If it is song 3, no waveform may be
    // left, and otherwise exactly the survivor's own.
    EXPECT_EQ(wcd, wavCount() == 1 && fs::exists(fs::path(cache) / "3.wav") ? 0 : 1)
        << "each song went with its waveform";
    // The pretended disk has only 1000 bytes, so the goal is out of reach and the loop has to end
    // for lack of songs.
    DVITunesCacheManager::shrinkCache(5000, cache, freeSpace);
    EXPECT_EQ(wavCount(), 0) << "stops when no song is left";
    EXPECT_TRUE(fs::exists(fs::path(cache) / "notes.txt"));
    DVITunesCacheManager::clearCache(cache); // empty: returns at once
    EXPECT_FALSE(DVITunesCacheManager::deleteFirstCacheFile(cache));
}

TEST_F(Fixture, TrimmingKeepsTheCacheUnderItsSizeOldestSongsFirst)
{
    // Sparse files: the sizes are real, the disk holds almost nothing.
    constexpr std::uint64_t kMB = 1024 * 1024;
    // The age is set on the "wcd" file and not on the WAV, so the order of deletion rests on the
    // waveform's modification time.
    const auto makeSong = [&](const std::string& id, std::uint64_t bytes, int ageMinutes, bool withWaveform) {
        const fs::path wav = fs::path(cache) / (id + ".wav");
        std::ofstream(wav).put('x');
        fs::resize_file(wav, bytes);
        if (!withWaveform) return;
        const fs::path wcd = fs::path(cache) / (id + ".wcd");
        std::ofstream(wcd).put('x');
        fs::last_write_time(wcd, fs::file_time_type::clock::now() - std::chrono::minutes(ageMinutes));
    };
    // Names are looked up in a fixed order, so the result does not depend on how the directory
    // lists its files.
    const auto present = [&] {
        std::vector<std::string> ids;
        for (const char* id : {"old", "older", "oldest", "recent", "partial"})
            if (fs::exists(fs::path(cache) / (std::string(id) + ".wav"))) ids.push_back(id);
        return ids;
    };
    struct Case
    {
        const char* what;
        std::uint64_t songBytes;
        std::vector<std::string> kept;
    };
    // Four songs of 375 MB hold 1.5 GB: the two least recently used go. Four of 200 MB stay, however
    // little the disk has free. A WAV without its "wcd" is no finished import and is never deleted.
    for (const Case& c : {Case{"1.5 GB", 375 * kMB, {"old", "recent", "partial"}},
                          Case{"800 MB", 200 * kMB, {"old", "older", "oldest", "recent", "partial"}}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(cache);
        fs::create_directories(cache);
        makeSong("oldest", c.songBytes, 300, true);
        makeSong("older", c.songBytes, 200, true);
        makeSong("old", c.songBytes, 100, true);
        makeSong("recent", c.songBytes, 1, true);
        makeSong("partial", 900 * kMB, 0, false);
        DVITunesCacheManager::trimCacheToSize(1048576000, cache);
        EXPECT_EQ(present(), c.kept);
        EXPECT_EQ(fs::exists(fs::path(cache) / "oldest.wcd"), fs::exists(fs::path(cache) / "oldest.wav"));
    }
    // Showing a song makes it the most recently used.
    DVITunesCacheManager::touchCachedSong((fs::path(cache) / "oldest.wav").string());
    // The four songs of the last case hold 800 MB. "older" is now the least recently used, and
    // deleting it leaves 600 MB, which is under the limit.
    DVITunesCacheManager::trimCacheToSize(650 * kMB, cache);
    EXPECT_EQ(present(), (std::vector<std::string>{"old", "oldest", "recent", "partial"}));
}
