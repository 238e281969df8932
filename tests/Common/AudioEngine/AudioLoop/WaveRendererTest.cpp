#include "Common/AudioEngine/AudioLoop/WaveRenderer.h"
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioIO/CWaveFile.h"
#include "tests/Common/AudioEngine/AudioLoop/EngineFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace enginetest;

namespace {

// Delivers a steady level (left +level, right -level) once it is allowed to.
struct SteadySource : IWaveRendererCallback
{
    std::atomic<bool> ready{true};
    std::atomic<int> pulls{0};
    int limit = 1 << 30; // blocks it delivers before it stops being ready
    short level = 10000;
    bool IsReadyForPull(int) override { return ready.load() && pulls.load() < limit; }
    void PullRenderSamples(short* buffer, int frames) override
    {
        for (int i = 0; i < frames; ++i) {
            buffer[2 * i] = level;
            buffer[2 * i + 1] = static_cast<short>(-level);
        }
        ++pulls;
    }
};

// Waits for the renderer's thread to bring the condition about; false after 30 s.
template <typename Condition> bool waitUntil(Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
}

bool waitComplete(const WaveRenderer& r)
{
    return waitUntil([&] { return r.IsComplete(); });
}

std::vector<tStereo16bit> readStereo(const std::string& path)
{
    CWaveFile f;
    if (!f.OpenLoadFile(path) || f.GetNumChannels() != 2) return {};
    std::vector<tStereo16bit> v(static_cast<std::size_t>(f.GetNumSamples()));
    f.PullSamples(reinterpret_cast<short*>(v.data()), static_cast<MixSamplePos>(v.size()));
    return v;
}

} // namespace

// The file holds whole 256-frame blocks; the first 88 frames rise on a quarter sine from silence, the last
// 88 frames of the song fall on a quarter cosine to silence, and frames past the song's end are silent.
TEST(WaveRenderer, WritesWholeBlocksWithExactFades)
{
    struct Case
    {
        std::int64_t frames;
        std::size_t fileFrames;
    };
    for (const Case& c : {Case{1000, 1024}, Case{100, 256}, Case{256, 256}, Case{44100, 44288}}) {
        SCOPED_TRACE(c.frames);
        SteadySource source;
        WaveRenderer renderer;
        const std::string path = dvtest::sandboxFile("fades-" + std::to_string(c.frames) + ".wav");
        ASSERT_EQ(renderer.BeginRendering(&source, path, c.frames), 0);
        ASSERT_TRUE(waitComplete(renderer));
        EXPECT_FALSE(renderer.IsRendering());
        EXPECT_TRUE(renderer.Succeeded());
        const std::vector<tStereo16bit> file = readStereo(path);
        ASSERT_EQ(file.size(), c.fileFrames);
        for (std::size_t p = 0; p < file.size(); ++p) {
            const auto pos = static_cast<std::int64_t>(p);
            double g = std::sin(std::min(static_cast<double>(p) / 88.0, 1.0) * std::numbers::pi / 2.0);
            short left = static_cast<short>(g * 10000);
            if (pos >= c.frames - 88) {
                const double r = static_cast<double>(c.frames - 1 - pos);
                left = static_cast<short>(std::cos(std::min(1.0 - r / 88.0, 1.0) * std::numbers::pi / 2.0) *
                                          left);
            }
            ASSERT_EQ(file[p].left, left) << p;
            ASSERT_EQ(file[p].right, -left) << p;
        }
        EXPECT_EQ(file[0].left, 0);
        EXPECT_EQ(file[static_cast<std::size_t>(c.frames - 1)].left, 0);
        if (c.frames > 200) {
            EXPECT_EQ(file[88].left, 10000);
            EXPECT_EQ(file[static_cast<std::size_t>(c.frames - 88)].left, 9998); // cos(pi / 176)
        }
    }
}

// A second start while rendering changes nothing; a cancel ends the rendering as complete with a valid
// file of the blocks written; the next rendering is not stopped by that old cancel.
TEST(WaveRenderer, BusyStartIsIgnoredCancelCompletesAndIsCleared)
{
    SteadySource source;
    source.limit = 3;
    WaveRenderer renderer;
    const std::string first = dvtest::sandboxFile("cancelled.wav"),
                      second = dvtest::sandboxFile("ignored.wav");
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    ASSERT_EQ(renderer.BeginRendering(&source, first, 44100), 0);
    EXPECT_TRUE(renderer.IsRendering());
    EXPECT_EQ(renderer.BeginRendering(&source, second, 100), 0);
    ASSERT_TRUE(waitUntil([&] { return source.pulls.load() >= 3; })) << "the renderer pulled no three blocks";
    renderer.Cancel();
    ASSERT_TRUE(waitComplete(renderer));
    EXPECT_TRUE(renderer.WasCancelled());
    EXPECT_FALSE(renderer.Succeeded());
    EXPECT_FALSE(std::filesystem::exists(second));
    CWaveFile f;
    ASSERT_TRUE(f.OpenLoadFile(first));
    EXPECT_EQ(f.GetNumSamples(), 3 * 256);

    renderer.Cancel(); // left over, as an idle cancel would be
    source.limit = 1 << 30;
    ASSERT_EQ(renderer.BeginRendering(&source, second, 1000), 0);
    ASSERT_TRUE(waitComplete(renderer));
    EXPECT_TRUE(renderer.Succeeded());
    EXPECT_EQ(readStereo(second).size(), 1024u);
}

// A file that cannot be created ends the rendering as complete, with an error, instead of never ending.
TEST(WaveRenderer, UnwritableDestinationCompletesWithAnError)
{
    SteadySource source;
    WaveRenderer renderer;
    ASSERT_EQ(renderer.BeginRendering(&source, dvtest::sandboxFile("no/such/folder/mix.wav"), 1000), 0);
    ASSERT_TRUE(waitComplete(renderer));
    EXPECT_EQ(renderer.GetError(), WaveRenderer::kRenderOpenFailed);
    EXPECT_FALSE(renderer.Succeeded());
    EXPECT_EQ(source.pulls.load(), 0);
}

// Through the hand-over: the render callback acknowledges, the main thread starts the renderer, which
// drains the command ring and pulls from the control; the device stays silent meanwhile, and when the
// renderer is done the engine comes back. The file equals an offline render of the same notes, faded.
TEST(WaveRenderer, MixdownThroughTheControlEqualsTheOfflineRender)
{
    Sample saw =
        makeSample(50000, [](std::size_t i) { return static_cast<std::int16_t>((i * 41) % 9000 - 4500); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(saw)};
    auto song = [](AudioControl& control) {
        for (int k = 0; k < 16; ++k) {
            AudioCntrlNoteOnParams p;
            p.time = k * 2048;
            p.length = 3000;
            p.channel = k % 4;
            p.note = 48 + (k * 7) % 24;
            p.velocity = 100;
            p.noteId = k + 1;
            control.SetNoteOn(p);
        }
    };
    constexpr std::int64_t kFrames = 3 * 44100;

    AudioEngine engine(32);
    AudioControl control(engine);
    OfflineRenderer device(control);
    for (int ch = 0; ch < 4; ++ch) engine.setChannelSample(ch, &zones);
    song(control);
    const std::string path = dvtest::sandboxFile("mixdown.wav");
    control.BeginExporting(path, kFrames);
    std::vector<tStereo16bit> out(256);
    device.renderCycle(out.data(), 256);
    ASSERT_TRUE(control.IsMixdownHandedOver());
    control.MarkSubmitRangeEnd(1 << 30);
    WaveRenderer renderer;
    ASSERT_TRUE(StartMixdownWhenHandedOver(control, renderer));
    EXPECT_FALSE(StartMixdownWhenHandedOver(control, renderer));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!renderer.IsComplete() && std::chrono::steady_clock::now() < deadline) {
        device.renderCycle(out.data(), 256);
        for (const auto& f : out) ASSERT_EQ(f, tStereo16bit{}) << "the device is silent during a mixdown";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(renderer.IsComplete()) << "the mixdown did not finish within 30 s";
    ASSERT_TRUE(renderer.Succeeded());
    device.renderCycle(out.data(), 256);
    EXPECT_FALSE(control.IsMixdownHandedOver());
    std::vector<AudioControlUIEvent> events;
    control.GetEventMessages(events);
    int completions = 0;
    for (const auto& e : events) completions += e.kind == engine::uievent::kRenderComplete;
    EXPECT_EQ(completions, 1);

    AudioEngine refEngine(32);
    AudioControl refControl(refEngine);
    OfflineRenderer offline(refControl);
    for (int ch = 0; ch < 4; ++ch) refEngine.setChannelSample(ch, &zones);
    song(refControl);
    std::vector<tStereo16bit> reference;
    offline.render(reference, (kFrames + 255) / 256 * 256, 256);
    for (std::int64_t offset = 0; offset < static_cast<std::int64_t>(reference.size()); offset += 256) {
        auto* block = reinterpret_cast<short*>(reference.data() + offset);
        WaveRenderer::ApplyRampGainIn(block, offset, 256);
        WaveRenderer::ApplyRampGainOut(block, offset, 256, kFrames);
    }
    const std::vector<tStereo16bit> file = readStereo(path);
    ASSERT_EQ(file.size(), reference.size());
    EXPECT_NE(fnv1a(file), fnv1a(std::vector<tStereo16bit>(file.size())));
    EXPECT_EQ(fnv1a(file), fnv1a(reference));
}

// A source that stops being ready part-way never ends the rendering by itself: the renderer gives up after
// its stall limit, with an error of its own, instead of waiting for ever.
TEST(WaveRenderer, ARenderThatStallsFailsWithinItsLimit)
{
    SteadySource source;
    source.limit = 10;
    WaveRenderer renderer;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(renderer.BeginRendering(&source, dvtest::sandboxFile("stalled.wav"), 44100), 0);
    ASSERT_TRUE(waitComplete(renderer));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(renderer.GetError(), WaveRenderer::kRenderStalled);
    EXPECT_FALSE(renderer.Succeeded());
    EXPECT_FALSE(renderer.WasCancelled());
    EXPECT_EQ(renderer.GetFramesWritten(), 10 * WaveRenderer::kBlockFrames);
    EXPECT_GE(seconds, WaveRenderer::kStallSeconds);
    EXPECT_LT(seconds, WaveRenderer::kStallSeconds + 5.0);
}

// However many blocks it writes, the file reaches the disk in writes of the writer's buffer size, and
// what it holds is every block, in order.
TEST(WaveRenderer, LongFileIsWrittenWholeThroughTheLargeBuffer)
{
    SteadySource source;
    WaveRenderer renderer;
    const std::string path = dvtest::sandboxFile("long.wav");
    constexpr std::int64_t kFrames =
        3 * static_cast<std::int64_t>(MixdownFileWriter::kWriteBufferBytes) / 4 + 1000;
    ASSERT_EQ(renderer.BeginRendering(&source, path, kFrames), 0);
    ASSERT_TRUE(waitComplete(renderer));
    ASSERT_TRUE(renderer.Succeeded());
    const std::vector<tStereo16bit> file = readStereo(path);
    ASSERT_EQ(static_cast<std::int64_t>(file.size()), (kFrames + 255) / 256 * 256);
    EXPECT_EQ(file[kFrames / 2].left, 10000);
    EXPECT_EQ(file[kFrames / 2].right, -10000);
    EXPECT_EQ(file.back().left, 0) << "past the song's end";
}
