// The stream engine with its own thread running while a render thread plays many waves from few buffers:
// every frame a pull answers for must be the file's own, and the render side stays real-time safe.
#include "Common/AudioEngine/GeneralClasses/SampleBufferOps.h"
#include "Common/AudioIO/CWaveFile.h"
#include "Common/AudioIO/StreamEngine.h"
#include "tests/Common/AudioIO/WavBytes.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kWaves = 24;
// Short files: each prime loads few blocks, so pulls succeed often while the engine keeps reusing buffers.
constexpr std::int64_t kFileFrames = 3 * StreamEngine::kBlockFrames;
constexpr int kPullFrames = 2048;

// Differs between neighbouring frames, between blocks and between waves, so a copy from any other block
// or wave shows.
std::int16_t sampleAt(unsigned wave, std::int64_t frame, int channel)
{
    return static_cast<std::int16_t>((frame * 7 + channel * 3001 + wave * 977) % 65536 - 32768);
}

std::string writeWave(const std::string& folder, unsigned wave)
{
    const std::string path = folder + "/wave" + std::to_string(wave) + ".wav";
    std::vector<short> frames(static_cast<std::size_t>(kFileFrames) * 2);
    for (std::int64_t i = 0; i < kFileFrames; ++i) {
        frames[static_cast<std::size_t>(2 * i)] = sampleAt(wave, i, 0);
        frames[static_cast<std::size_t>(2 * i + 1)] = sampleAt(wave, i, 1);
    }
    CWaveFile w;
    EXPECT_TRUE(w.OpenSaveFile(path, 2, false));
    EXPECT_TRUE(w.PushSamples(frames.data(), kFileFrames));
    return path;
}

// What the engine must answer for each frame: the file's samples converted as the engine converts them.
std::vector<float> expectedChannel(unsigned wave, int channel)
{
    std::vector<std::int16_t> raw(static_cast<std::size_t>(kFileFrames));
    for (std::int64_t i = 0; i < kFileFrames; ++i)
        raw[static_cast<std::size_t>(i)] = sampleAt(wave, i, channel);
    std::vector<float> out(raw.size());
    Convert16To32Float10(raw.data(), static_cast<int>(raw.size()), out.data());
    return out;
}

} // namespace

TEST(StreamEngineThreaded, ManyWavesFromFewBuffersNeverPlayAnotherBlock)
{
    const std::string folder = wavtest::tempPath("threaded-streams");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    StreamEngine engine;
    ASSERT_EQ(engine.Initialize(16, folder, true), 0);

    std::vector<std::vector<float>> wantLeft, wantRight;
    for (unsigned w = 0; w < kWaves; ++w) {
        ASSERT_TRUE(engine.AddStreamingFileAbs(writeWave(folder, w), w));
        wantLeft.push_back(expectedChannel(w, 0));
        wantRight.push_back(expectedChannel(w, 1));
    }
    engine.WaitUntilIdle();

    std::atomic<std::uint64_t> answered{0}, wrongFrames{0}, violations{0};
    std::thread render([&] {
        std::vector<float> left(kPullFrames), right(kPullFrames);
        std::vector<std::int64_t> position(kWaves);
        for (unsigned w = 0; w < kWaves; ++w) position[w] = w * 3001 % kFileFrames;
        for (int cycle = 0; cycle < 12000; ++cycle) {
            dvtest::resetRealtimeViolations();
            std::uint64_t ok = 0, wrong = 0;
            {
                dvtest::RealtimeScope scope;
                for (unsigned w = 0; w < kWaves; ++w) {
                    std::int64_t& pos = position[w];
                    if (pos + kPullFrames > kFileFrames) pos = 0;
                    if (engine.PullSamples(w, pos, kPullFrames, left.data(), right.data())) {
                        ++ok;
                        const auto at = static_cast<std::size_t>(pos);
                        for (std::size_t i = 0; i < kPullFrames; ++i)
                            if (left[i] != wantLeft[w][at + i] || right[i] != wantRight[w][at + i]) ++wrong;
                        pos += kPullFrames; // a miss asks for the block and tries again next cycle
                    }
                }
            }
            answered += ok;
            wrongFrames += wrong;
            violations += dvtest::realtimeViolations().total();
        }
    });
    render.join();

    EXPECT_EQ(wrongFrames.load(), 0u) << "of " << answered.load() << " answered pulls";
    EXPECT_GT(answered.load(), 0u);
    EXPECT_EQ(violations.load(), 0u); // the wake-ups of the engine thread included
}

// The engine thread sleeps without a time-out, so a wake-up lost between its last look at the rings and its
// sleep would leave a request untaken for good. Each request here comes just as the engine has emptied the
// rings and is on its way to sleep; every one must be taken.
TEST(StreamEngineThreaded, EveryRequestOfTheRenderThreadWakesTheEngine)
{
    const std::string folder = wavtest::tempPath("wake-streams");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    StreamEngine engine;
    ASSERT_EQ(engine.Initialize(4, folder, true), 0);
    ASSERT_TRUE(engine.AddStreamingFileAbs(writeWave(folder, 0), 0));
    engine.WaitUntilIdle();

    constexpr int kRequests = 5000;
    int taken = 0;
    std::size_t violations = 0;
    std::thread render([&] {
        std::vector<float> left(64), right(64);
        for (; taken < kRequests; ++taken) {
            dvtest::resetRealtimeViolations();
            {
                dvtest::RealtimeScope scope;
                // Another block each time, so no request is folded into the one before.
                engine.PullSamples(0, (taken % 3) * StreamEngine::kBlockFrames, 64, left.data(),
                                   right.data());
            }
            violations += dvtest::realtimeViolations().total();
            // A guard against hanging the suite, not a measure of speed.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (engine.GetQueuedPcmCommandCount() != 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            if (engine.GetQueuedPcmCommandCount() != 0) break;
        }
    });
    render.join();
    EXPECT_EQ(taken, kRequests) << "a request stayed untaken: the engine slept through its wake-up";
    EXPECT_EQ(violations, 0u);
}
