/*
 * Drives StreamEngine through capture, finalising, playback and removal, mostly without its worker
 * thread. Calls such as CreateCaptureFile, PrimeStream and RemoveWave queue work, and
 * RunPendingWork then does it on the test's own thread, so each test decides when disk work
 * happens. Audio moves in blocks of 4,400 frames: pushes fill buffers that are saved later, and a
 * pull of an unloaded block returns silence and requests it. Failures during the queued work come
 * back as notices. Sample values are computed from the frame number, so any frame read back can be
 * checked without keeping the original.
 */
#include "Common/AudioIO/StreamEngine.h"
#include "Common/AudioEngine/GeneralClasses/SampleBufferOps.h"
#include "Common/AudioIO/CWaveFile.h"
#include "tests/Common/AudioIO/WavBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kWave = 7;

// Every test shares this folder, and files stay in it between tests, so captures use names of
// their own. Calling it again is harmless because an existing folder is accepted.
std::string folder()
{
    const std::string dir = wavtest::tempPath("streams");
    fs::create_directories(dir);
    return dir;
}

// Interleaved stereo test signal whose every sample differs from its neighbours.
std::int16_t sampleAt(std::int64_t frame, int channel)
{
    // Neighbouring frames differ by 7 and the two channels by 3,001, so a shifted or swapped read
    // shows up. Values repeat only after 65,536 frames, far more than one block. Frames must not
    // be negative, since the remainder would be negative too.
    return static_cast<std::int16_t>((frame * 7 + channel * 3001) % 65536 - 32768);
}

std::vector<short> frames(std::int64_t start, std::int64_t count)
{
    std::vector<short> v(static_cast<std::size_t>(count) * 2);
    for (std::int64_t i = 0; i < count; ++i) {
        v[static_cast<std::size_t>(2 * i)] = sampleAt(start + i, 0);
        v[static_cast<std::size_t>(2 * i + 1)] = sampleAt(start + i, 1);
    }
    return v;
}

float asFloat(std::int16_t s)
{
    float f = 0;
    // Expected values go through the library's own 16-bit conversion, which lets the tests compare
    // floats exactly instead of within a tolerance.
    Convert16To32Float10(&s, 1, &f);
    return f;
}

std::unique_ptr<StreamEngine> steppedEngine()
{
    auto engine = std::make_unique<StreamEngine>();
    // The last argument, false, leaves the worker thread out. Queued work then waits until the
    // test calls RunPendingWork.
    EXPECT_EQ(engine->Initialize(200, folder(), false), 0);
    return engine;
}

// Captures `total` frames in calls of 256, letting the engine work after each call as its thread would.
void capture(StreamEngine& engine, unsigned wave, std::int64_t total)
{
    for (std::int64_t pos = 0; pos < total; pos += 256) {
        // The last call is shorter when the total is no multiple of 256: 100,000 frames end with a
        // push of 160.
        const std::int64_t n = std::min<std::int64_t>(256, total - pos);
        const auto chunk = frames(pos, n);
        // A fatal assert in a helper leaves only the helper, so the calling test goes on after a
        // failed push.
        ASSERT_TRUE(engine.PushImportSamples(wave, pos, chunk.data(), n)) << pos;
        engine.RunPendingWork();
    }
}

// Pulls `count` frames from `pos`, priming on a miss the way playback would on the next cycle.
void pullAll(StreamEngine& engine, unsigned wave, std::int64_t pos, int count, float* left, float* right)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A miss queues the load as a side effect, so running the pending work and pulling again
        // is enough. The retry limit turns a block that never arrives into a failure instead of an
        // endless loop.
        if (engine.PullSamples(wave, pos, count, left, right)) return;
        engine.RunPendingWork();
    }
    ADD_FAILURE() << "block at " << pos << " never loaded";
}

} // namespace

TEST(StreamEngine, FreshEngineHasEveryWaveFree)
{
    auto engine = steppedEngine();
    for (unsigned w = 0; w < StreamEngine::kMaxWaves; ++w) ASSERT_TRUE(engine->IsWaveAvailable(w));
    // 512 lies past the last wave. Each call must refuse it with its plain false or zero result.
    EXPECT_FALSE(engine->IsWaveAvailable(512));
    EXPECT_EQ(engine->GetSampleCount(512), 0);
    EXPECT_FALSE(engine->AddStreamingFileAbs("/x.wav", 512));
    float l[4], r[4];
    EXPECT_FALSE(engine->PullSamples(512, 0, 4, l, r));
}

TEST(StreamEngine, CapturesHundredThousandFramesAndPlaysThemBack)
{
    auto engine = steppedEngine();
    ASSERT_TRUE(engine->CreateCaptureFile("take.wav", kWave, 2));
    // The wave counts as taken as soon as the call returns, before the file has been created by
    // the pending work.
    EXPECT_FALSE(engine->IsWaveAvailable(kWave));
    engine->RunPendingWork();
    capture(*engine, kWave, 100000);
    // Finalising is queued as well, so the length on disk is right only after the next
    // RunPendingWork.
    ASSERT_TRUE(engine->FinalizeWave(kWave, 100000, 0));
    engine->RunPendingWork();
    EXPECT_EQ(engine->GetSampleCount(kWave), 100000);

    CWaveFile onDisk;
    // A separate reader opens the file while the engine still holds the wave, which shows that the
    // header on disk already carries the final length.
    ASSERT_TRUE(onDisk.OpenLoadFile(folder() + "/take.wav"));
    EXPECT_EQ(onDisk.GetNumSamples(), 100000);

    std::vector<float> left(256), right(256);
    for (std::int64_t pos = 0; pos < 100000; pos += 256) {
        const int n = static_cast<int>(std::min<std::int64_t>(256, 100000 - pos));
        pullAll(*engine, kWave, pos, n, left.data(), right.data());
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(left[i], asFloat(sampleAt(pos + i, 0))) << pos + i;
            ASSERT_EQ(right[i], asFloat(sampleAt(pos + i, 1))) << pos + i;
        }
    }
    // Neither a refused push nor a dropped command may hide behind the matching audio.
    EXPECT_EQ(engine->GetLostCaptureCallCount(), 0u);
    EXPECT_EQ(engine->GetDroppedCommandCount(), 0u);
}

TEST(StreamEngine, CaptureBuffersStaySixteenBlocksAhead)
{
    auto engine = steppedEngine();
    ASSERT_TRUE(engine->CreateCaptureFile("ahead.wav", kWave, 2));
    engine->RunPendingWork();
    const auto one = frames(0, 1);
    // Position 66,000 is the start of block 15, the last of the sixteen blocks 0 to 15 that have a
    // buffer. Block 16 starts at 70,400 and is refused until an earlier block has been saved.
    EXPECT_TRUE(engine->PushImportSamples(kWave, 15 * 4400, one.data(), 1));
    EXPECT_FALSE(engine->PushImportSamples(kWave, 16 * 4400, one.data(), 1)); // no buffer: nothing written
    EXPECT_EQ(engine->GetLostCaptureCallCount(), 1u);
    const auto block0 = frames(0, 4400);
    // Filling block 0 completely lets it be saved, which moves the window on to blocks 1 to 16.
    ASSERT_TRUE(engine->PushImportSamples(kWave, 0, block0.data(), 4400));
    engine->RunPendingWork();
    // The count follows what was saved, not the highest position pushed: the frame at 66,000 does
    // not raise it.
    EXPECT_EQ(engine->GetSampleCount(kWave), 4400); // block 0 is on disk
    EXPECT_TRUE(engine->PushImportSamples(kWave, 16 * 4400, one.data(), 1));
}

TEST(StreamEngine, FinalizePadsTruncatesOrDeletes)
{
    struct Case
    {
        const char* name;
        std::int64_t captured;
        std::int64_t finalLength;
        std::int64_t wantFrames; // -1: the file is gone
    };
    // The final length wins over the captured one. Padding from 4,500 to 9,000 starts in block 1
    // and ends in block 2, as blocks begin at 4,400 and 8,800. A final length of 0 leaves no file
    // at all.
    const auto cases = std::to_array<Case>({
        {"pad", 3000, 4000, 4000},
        {"pad across blocks", 4500, 9000, 9000},
        {"truncate", 3000, 2000, 2000},
        {"exact", 3000, 3000, 3000},
        {"empty", 0, 0, -1},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = steppedEngine();
        const std::string path = folder() + "/final.wav";
        ASSERT_TRUE(engine->CreateCaptureFile("final.wav", kWave, 2));
        engine->RunPendingWork();
        capture(*engine, kWave, c.captured);
        ASSERT_TRUE(engine->FinalizeWave(kWave, c.finalLength, 0));
        engine->RunPendingWork();
        StreamEngineNotice notice;
        EXPECT_FALSE(engine->PopNotice(notice)) << notice.kind; // nothing went wrong
        // There is nothing to open in this case: the file must be gone and the wave free for
        // another use.
        if (c.wantFrames < 0) {
            EXPECT_FALSE(fs::exists(path));
            EXPECT_TRUE(engine->IsWaveAvailable(kWave));
            continue;
        }
        EXPECT_EQ(engine->GetSampleCount(kWave), c.wantFrames);
        CWaveFile f;
        ASSERT_TRUE(f.OpenLoadFile(path));
        ASSERT_EQ(f.GetNumSamples(), c.wantFrames);
        // Each frame takes 4 bytes after the 44-byte header, so 4,000 frames give 16,044 bytes. A
        // file cut short in its header alone would still be too long here.
        EXPECT_EQ(fs::file_size(path), 44u + static_cast<std::uintmax_t>(c.wantFrames) * 4);
        std::vector<short> all(static_cast<std::size_t>(c.wantFrames) * 2);
        f.PullSamples(all.data(), c.wantFrames);
        for (std::int64_t i = 0; i < c.wantFrames; ++i) {
            // Frames past the captured part must be zero, not data left in a buffer.
            const bool audio = i < c.captured;
            ASSERT_EQ(all[static_cast<std::size_t>(2 * i)], audio ? sampleAt(i, 0) : 0) << i;
            ASSERT_EQ(all[static_cast<std::size_t>(2 * i + 1)], audio ? sampleAt(i, 1) : 0) << i;
        }
    }
}

TEST(StreamEngine, CaptureFileFailureReachesMainThread)
{
    auto engine = steppedEngine();
    // The call succeeds although the folder does not exist, because the file is created only when
    // the pending work runs. The failure can therefore reach the caller only as a notice.
    ASSERT_TRUE(engine->CreateCaptureFile("no/such/folder/take.wav", kWave, 2));
    engine->RunPendingWork();
    StreamEngineNotice notice;
    ASSERT_TRUE(engine->PopNotice(notice));
    EXPECT_EQ(notice.kind, StreamEngineNotice::kCaptureCreateFailed);
    EXPECT_EQ(notice.wave, kWave);
    // One failure gives one notice, so the queue is empty after the first.
    EXPECT_FALSE(engine->PopNotice(notice));
    EXPECT_TRUE(engine->IsWaveAvailable(kWave)); // the slot is free again
    const auto one = frames(0, 1);
    EXPECT_FALSE(engine->PushImportSamples(kWave, 0, one.data(), 1)); // no buffer reserved without a file
}

// Gives each playback test a fresh engine and a stereo file of 8,800 frames, exactly two blocks.
// The file is only written here; each test adds it to the engine itself.
class StreamPlayback : public testing::Test
{
protected:
    void SetUp() override
    {
        engine = steppedEngine();
        path = folder() + "/play.wav";
        CWaveFile w;
        ASSERT_TRUE(w.OpenSaveFile(path, 2, false));
        const auto all = frames(0, 8800);
        ASSERT_TRUE(w.PushSamples(all.data(), 8800));
    }
    std::unique_ptr<StreamEngine> engine;
    std::string path;
};

TEST_F(StreamPlayback, UnloadedPullIsSilentAndAsksOnce)
{
    ASSERT_TRUE(engine->AddStreamingFileAbs(path, kWave));
    engine->RunPendingWork();
    EXPECT_EQ(engine->GetSampleCount(kWave), 8800);
    // The buffers start at 1.0 so that the zeros checked below must have been written by the pull.
    std::vector<float> left(256, 1.0f), right(256, 1.0f);
    // Five misses on the same block must leave one load request, or playback would flood the queue
    // while it waits for the disk.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(engine->PullSamples(kWave, 4400, 256, left.data(), right.data()));
    EXPECT_EQ(engine->GetQueuedPcmCommandCount(), 1u);
    for (float v : left) ASSERT_EQ(v, 0.0f);
    for (float v : right) ASSERT_EQ(v, 0.0f);
    engine->RunPendingWork();
    EXPECT_TRUE(engine->PullSamples(kWave, 4400, 256, left.data(), right.data()));
    EXPECT_EQ(left[0], asFloat(sampleAt(4400, 0)));
    // The last frame pulled is 4,400 + 255 = 4,655.
    EXPECT_EQ(right[255], asFloat(sampleAt(4655, 1)));
}

TEST_F(StreamPlayback, EachPlayingWaveAsksOncePerBlock)
{
    // Four groups play at once: their requests interleave, and each is still queued only once.
    for (unsigned w = 0; w < 4; ++w) ASSERT_TRUE(engine->AddStreamingFileAbs(path, kWave + w));
    engine->RunPendingWork();
    std::vector<float> left(256), right(256);
    // No pending work runs between the cycles, so every pull misses and would queue again if the
    // engine forgot what it had asked for. Remembering only the latest request would fail too,
    // since the waves take turns.
    for (int cycle = 0; cycle < 5; ++cycle)
        for (unsigned w = 0; w < 4; ++w) engine->PullSamples(kWave + w, 4400, 256, left.data(), right.data());
    EXPECT_EQ(engine->GetQueuedPcmCommandCount(), 4u);
    engine->RunPendingWork();
    for (unsigned w = 0; w < 4; ++w)
        EXPECT_TRUE(engine->PullSamples(kWave + w, 4400, 256, left.data(), right.data()));
    // The next block of one wave is a new request.
    engine->PullSamples(kWave, 8800, 16, left.data(), right.data());
    // The counter is a running total that finished work does not lower: four requests before and
    // one now make five.
    EXPECT_EQ(engine->GetQueuedPcmCommandCount(), 5u);
}

TEST(StreamEngine, FreedBuffersAreReusedBeforePrimedBlocks)
{
    // Four buffers: wave A primes its two blocks, wave B the other two and is closed. Priming wave C must
    // take B's freed buffers, not evict A's blocks, although A's stamps are older.
    auto engine = std::make_unique<StreamEngine>();
    // The tiny pool is the point of the test: with more buffers nothing would have to be reused
    // and the choice would not show.
    ASSERT_EQ(engine->Initialize(4, folder(), false), 0);
    const std::string path = folder() + "/lru.wav";
    {
        CWaveFile w;
        ASSERT_TRUE(w.OpenSaveFile(path, 2, false));
        const auto all = frames(0, 4400);
        ASSERT_TRUE(w.PushSamples(all.data(), 4400));
    }
    // Running the work after each wave loads wave 1 first, which makes its blocks the oldest in
    // the pool.
    for (unsigned w : {1u, 2u}) {
        ASSERT_TRUE(engine->AddStreamingFileAbs(path, w));
        ASSERT_TRUE(engine->PrimeStream(w, 0));
        engine->RunPendingWork();
    }
    // No work runs between this removal and the priming of wave 3, so both are handled in the same
    // pass and the freed buffers must be ready in time.
    ASSERT_TRUE(engine->RemoveWave(2, false, false));
    ASSERT_TRUE(engine->AddStreamingFileAbs(path, 3));
    ASSERT_TRUE(engine->PrimeStream(3, 0));
    engine->RunPendingWork();
    std::vector<float> left(16), right(16);
    // A single pull without a retry proves the block is still loaded; pullAll would hide an
    // eviction by loading it again.
    EXPECT_TRUE(engine->PullSamples(1, 0, 16, left.data(), right.data()));
    EXPECT_TRUE(engine->PullSamples(3, 0, 16, left.data(), right.data()));
    EXPECT_EQ(left[0], asFloat(sampleAt(0, 0)));
}

TEST(StreamEngine, PrimedStartsOfManyShortFilesStayLoaded)
{
    // A project load primes the start of every zone. With 24 buffers, ten one-block files must all keep
    // their first block: nothing past a file's end takes a buffer.
    auto engine = std::make_unique<StreamEngine>();
    // Ten files of one block need 10 of the 24 buffers. If each also took buffers for two blocks
    // past its end, 30 would be needed and early files would lose their start.
    ASSERT_EQ(engine->Initialize(24, folder(), false), 0);
    const std::string path = folder() + "/short.wav";
    {
        CWaveFile w;
        ASSERT_TRUE(w.OpenSaveFile(path, 2, false));
        const auto all = frames(0, 3000);
        ASSERT_TRUE(w.PushSamples(all.data(), 3000));
    }
    // All ten primes are queued before any work runs, as in a load of many zones at once.
    for (unsigned w = 0; w < 10; ++w) {
        ASSERT_TRUE(engine->AddStreamingFileAbs(path, w));
        ASSERT_TRUE(engine->PrimeStream(w, 0));
    }
    engine->RunPendingWork();
    std::vector<float> left(256), right(256);
    for (unsigned w = 0; w < 10; ++w) {
        SCOPED_TRACE(w);
        EXPECT_TRUE(engine->PullSamples(w, 0, 256, left.data(), right.data()));
        EXPECT_EQ(left[255], asFloat(sampleAt(255, 0)));
        // Past the end: silence, as before.
        std::fill(left.begin(), left.end(), 1.0f);
        // Frame 4,400 is beyond the 3,000 in the file. The return value is left unchecked because
        // only the silence matters.
        engine->PullSamples(w, 4400, 256, left.data(), right.data());
        EXPECT_EQ(left[0], 0.0f);
    }
}

TEST_F(StreamPlayback, NegativePositionsPlaySilenceFirst)
{
    ASSERT_TRUE(engine->AddStreamingFileAbs(path, kWave));
    ASSERT_TRUE(engine->PrimeStream(kWave, 0));
    engine->RunPendingWork();
    std::vector<float> left(256, 1.0f), right(256, 1.0f);
    // The pull succeeds as a whole: 100 frames of silence, then the first 156 frames of the file.
    // Output index 100 holds file frame 0, hence the i - 100 below.
    ASSERT_TRUE(engine->PullSamples(kWave, -100, 256, left.data(), right.data()));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(left[i], 0.0f);
    for (int i = 100; i < 256; ++i) {
        ASSERT_EQ(left[i], asFloat(sampleAt(i - 100, 0)));
        ASSERT_EQ(right[i], asFloat(sampleAt(i - 100, 1)));
    }
}

TEST_F(StreamPlayback, PrimingPastTheEndWrapsAroundTheFile)
{
    ASSERT_TRUE(engine->AddStreamingFileAbs(path, kWave));
    ASSERT_TRUE(engine->PrimeStream(kWave, 10000)); // 10,000 wraps to 1,200: block 0
    engine->RunPendingWork();
    std::vector<float> left(16), right(16);
    // The pull must succeed at once, which shows that priming loaded the wrapped block and not one
    // past the end.
    EXPECT_TRUE(engine->PullSamples(kWave, 1200, 16, left.data(), right.data()));
    EXPECT_EQ(left[0], asFloat(sampleAt(1200, 0)));
}

TEST_F(StreamPlayback, RemoveWaveKeepsOrDeletesTheFile)
{
    ASSERT_TRUE(engine->AddStreamingFileAbs(path, kWave));
    engine->RunPendingWork();
    // The second argument asks for the file to be deleted and the third for the call to wait. With
    // both false the file stays and the wave is freed by the pending work.
    ASSERT_TRUE(engine->RemoveWave(kWave, false, false));
    engine->RunPendingWork();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(engine->IsWaveAvailable(kWave));
    EXPECT_EQ(engine->GetSampleCount(kWave), 0);

    // The wave can be used again once its removal has been carried out.
    ASSERT_TRUE(engine->AddStreamingFileAbs(path, kWave));
    engine->RunPendingWork();
    ASSERT_TRUE(engine->RemoveWave(kWave, true, false));
    engine->RunPendingWork();
    EXPECT_FALSE(fs::exists(path));

    // A file outside the engine's folder is closed but never deleted.
    const std::string outside = wavtest::tempPath("outside.wav");
    ASSERT_TRUE(engine->AddStreamingFileAbs(path, kWave)); // path is gone: the open fails
    engine->RunPendingWork();
    StreamEngineNotice notice;
    // The notice is taken here so that the queue is empty again, and the failed open has to give
    // the wave back for the next file.
    ASSERT_TRUE(engine->PopNotice(notice));
    EXPECT_EQ(notice.kind, StreamEngineNotice::kOpenFailed);
    EXPECT_TRUE(engine->IsWaveAvailable(kWave));
    {
        CWaveFile w;
        ASSERT_TRUE(w.OpenSaveFile(outside, 1, false));
        const short s[4] = {1, 2, 3, 4};
        ASSERT_TRUE(w.PushSamples(s, 4));
    }
    ASSERT_TRUE(engine->AddStreamingFileAbs(outside, kWave));
    engine->RunPendingWork();
    // Deletion is requested just as before; only the file's place outside the engine's folder
    // keeps it on disk.
    ASSERT_TRUE(engine->RemoveWave(kWave, true, false));
    engine->RunPendingWork();
    EXPECT_TRUE(fs::exists(outside));
}

TEST(StreamEngine, ClosingACaptureBeforeItsFinaliseKeepsTheAudio)
{
    // A full block still waiting for its save and a partial block: both reach the file.
    auto engine = steppedEngine();
    ASSERT_TRUE(engine->CreateCaptureFile("closed.wav", kWave, 2));
    engine->RunPendingWork();
    const auto audio = frames(0, 5000);
    // 5,000 frames fill block 0 and put 600 frames in block 1. No work runs before the removal, so
    // neither has been saved when the close is queued.
    ASSERT_TRUE(engine->PushImportSamples(kWave, 0, audio.data(), 5000));
    ASSERT_TRUE(engine->RemoveWave(kWave, false, false));
    engine->RunPendingWork();
    EXPECT_TRUE(engine->IsWaveAvailable(kWave));
    CWaveFile f;
    ASSERT_TRUE(f.OpenLoadFile(folder() + "/closed.wav"));
    ASSERT_EQ(f.GetNumSamples(), 5000);
    std::vector<short> all(2 * 5000);
    f.PullSamples(all.data(), 5000);
    // The whole buffer is compared, so a lost, doubled or misplaced block fails as surely as a
    // wrong length.
    EXPECT_EQ(all, audio);
}

TEST(StreamEngine, RenderEntryPointsNeverAllocateOrLock)
{
    auto engine = steppedEngine();
    ASSERT_TRUE(engine->CreateCaptureFile("rt.wav", kWave, 2));
    engine->RunPendingWork();
    const auto chunk = frames(0, 256);
    std::vector<float> left(256), right(256);
    // The calls come from a second thread, as in real playback, while the engine's own work waits
    // until that thread has been joined.
    std::thread render([&] {
        for (int cycle = 0; cycle < 40; ++cycle) {
            // The counts are reset for every cycle so that a violation is reported with the cycle
            // it happened in.
            dvtest::resetRealtimeViolations();
            {
                // The scope covers only the engine calls. It closes before the EXPECT below, whose
                // own work must not be counted.
                dvtest::RealtimeScope scope;
                engine->PushImportSamples(kWave, cycle * 256, chunk.data(), 256);
                // The results are ignored because hits and misses alike must stay free of locks
                // and allocation. The next pull uses a wave that was never opened.
                engine->PullSamples(kWave, cycle * 256, 256, left.data(), right.data());
                engine->PullSamples(kWave + 1, cycle * 256, 256, left.data(), right.data());
                // The stop calls belong to the render path too, so the last cycle makes them
                // inside the same scope.
                if (cycle == 39) {
                    engine->FinalizeWaveFromRender(kWave, 40 * 256, 0);
                    engine->RemoveWaveFromRender(kWave + 1, false);
                }
            }
            EXPECT_EQ(dvtest::realtimeViolations().total(), 0u) << cycle;
        }
    });
    render.join();
    engine->RunPendingWork();
    // Forty pushes of 256 frames make 10,240. They span blocks 0 to 2, so they fit in the capture
    // buffers although nothing was saved during the loop.
    EXPECT_EQ(engine->GetSampleCount(kWave), 40 * 256);
}

TEST(StreamEngine, ThreadedCaptureRemovedWithWait)
{
    StreamEngine engine;
    // The engine runs its own thread in this test, so WaitUntilIdle takes the place of
    // RunPendingWork before each result is checked.
    ASSERT_EQ(engine.Initialize(200, folder(), true), 0);
    ASSERT_TRUE(engine.CreateCaptureFile("threaded.wav", kWave, 2));
    engine.WaitUntilIdle();
    const auto block = frames(0, 4400);
    ASSERT_TRUE(engine.PushImportSamples(kWave, 0, block.data(), 4400));
    engine.WaitUntilIdle();
    EXPECT_EQ(engine.GetSampleCount(kWave), 4400);
    // The last argument makes the call wait, so the file must already be gone on return, before
    // the next WaitUntilIdle.
    ASSERT_TRUE(engine.RemoveWave(kWave, true, true));
    EXPECT_FALSE(fs::exists(folder() + "/threaded.wav"));
    engine.WaitUntilIdle();
    EXPECT_TRUE(engine.IsWaveAvailable(kWave));
}

TEST(StreamEngine, PaddingGoesAfterTheAudioEvenAfterReadingBack)
{
    // Fourteen full blocks, then blocks 0..2 are read back for playback while the capture runs, which
    // moves the file's read position; the padding of the final length must still go at the end.
    auto engine = steppedEngine();
    ASSERT_TRUE(engine->CreateCaptureFile("readback.wav", kWave, 2));
    engine->RunPendingWork();
    // Full blocks only, 61,600 frames, so the padding starts exactly on a block border with no
    // partly filled buffer before it.
    const std::int64_t captured = 14 * 4400;
    capture(*engine, kWave, captured);
    ASSERT_TRUE(engine->PrimeStream(kWave, 0));
    engine->RunPendingWork();
    std::vector<float> left(16), right(16);
    // The pull has to succeed here, or the read position would not have moved and the test would
    // prove nothing.
    ASSERT_TRUE(engine->PullSamples(kWave, 100, 16, left.data(), right.data())); // read back from disk
    EXPECT_EQ(left[0], asFloat(sampleAt(100, 0)));

    ASSERT_TRUE(engine->FinalizeWave(kWave, captured + 1000, 0));
    engine->RunPendingWork();
    CWaveFile f;
    ASSERT_TRUE(f.OpenLoadFile(folder() + "/readback.wav"));
    ASSERT_EQ(f.GetNumSamples(), captured + 1000);
    std::vector<short> all(static_cast<std::size_t>(captured + 1000) * 2);
    f.PullSamples(all.data(), captured + 1000);
    // Padding written at the read position would overwrite early frames, so every captured frame
    // is checked as well as the 1,000 zeros after frame 61,600.
    for (std::int64_t i = 0; i < captured + 1000; ++i)
        ASSERT_EQ(all[static_cast<std::size_t>(2 * i)], i < captured ? sampleAt(i, 0) : 0) << i;
}

TEST(StreamEngine, FullDiskDuringCaptureIsReported)
{
    auto engine = steppedEngine();
    ASSERT_TRUE(engine->CreateCaptureFile("full.wav", kWave, 2));
    engine->RunPendingWork();
    {
        dvtest::FileSizeLimit limit(10000); // the header fits, a block of 17,600 bytes does not
        const auto block = frames(0, 4400);
        // The push succeeds because it only fills a buffer. The write fails later, inside
        // RunPendingWork, which is why the limit must still hold there.
        ASSERT_TRUE(engine->PushImportSamples(kWave, 0, block.data(), 4400));
        engine->RunPendingWork();
    }
    StreamEngineNotice notice;
    ASSERT_TRUE(engine->PopNotice(notice));
    EXPECT_EQ(notice.kind, StreamEngineNotice::kCaptureWriteFailed);
    EXPECT_EQ(notice.wave, kWave);
}
