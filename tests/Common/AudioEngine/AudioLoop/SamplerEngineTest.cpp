#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "Common/AudioIO/CWaveFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the sampler's two notifications on the default centre.
struct Notices
{
    int started = 0, timedOut = 0;
    Notices()
    {
        auto& c = foundation::NotificationCenter::defaultCenter();
        c.addObserver(
            SamplerEngine::kDidStartRecordNotification,
            [this](const foundation::Notification&) { ++started; }, this);
        c.addObserver(
            SamplerEngine::kRecordTimeoutNotification,
            [this](const foundation::Notification&) { ++timedOut; }, this);
    }
    ~Notices() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }
};

// Feeds frames through samplerProcess in 256-frame buffers, as the input callback does; the render-thread
// guard proves that nothing allocates or locks meanwhile.
bool feed(SamplerEngine& s, std::vector<tStereo16bit>& frames)
{
    bool open = false;
    dvtest::resetRealtimeViolations();
    for (std::size_t done = 0; done < frames.size(); done += 256) {
        const auto n = static_cast<unsigned>(std::min<std::size_t>(256, frames.size() - done));
        dvtest::RealtimeScope scope;
        open = s.samplerProcess(frames.data() + done, n);
    }
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
    return open;
}

std::vector<tStereo16bit> square(std::size_t n, std::int16_t level)
{
    std::vector<tStereo16bit> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto s = static_cast<std::int16_t>((i / 50) % 2 == 0 ? level : -level);
        v[i] = {s, s};
    }
    return v;
}

std::vector<std::int16_t> readMono(const std::string& path)
{
    CWaveFile f;
    if (!f.OpenLoadFile(path) || f.GetNumChannels() != 1) return {};
    std::vector<std::int16_t> v(static_cast<std::size_t>(f.GetNumSamples()));
    f.PullSamples(v.data(), static_cast<MixSamplePos>(v.size()));
    return v;
}

} // namespace

TEST(SamplerEngine, ThresholdsFollowTheirCurves)
{
    auto s = std::make_unique<SamplerEngine>();
    EXPECT_EQ(s->getSamplingThreshold(), 3276u);
    EXPECT_EQ(s->getRecordingThreshold(), 10813u);
    struct Case
    {
        float p;
        std::uint32_t sampling, recording;
    };
    // 100^p x 327.67 truncated: 327.67 x 100 is exactly 32,767 in single and double precision.
    for (const Case& c :
         {Case{0.0f, 327, 0}, Case{0.33f, 1497, 685}, Case{0.5f, 3276, 1481}, Case{1.0f, 32767, 9598}}) {
        SCOPED_TRACE(c.p);
        s->setSamplingThreshold(c.p);
        s->setRecordingThreshold(c.p);
        EXPECT_EQ(s->getSamplingThreshold(), c.sampling);
        EXPECT_EQ(s->getRecordingThreshold(), c.recording);
    }
}

TEST(SamplerEngine, MetersReadZeroAtOnePercentAndHalveTheirPeak)
{
    auto s = std::make_unique<SamplerEngine>();
    s->setMode(SamplerEngine::kModeThreshold);
    struct Case
    {
        std::int16_t level;
        float first, second;
    };
    for (const Case& c : {Case{327, 0.0f, 0.0f}, Case{32767, 1.0f, 0.849485f}, Case{3277, 0.5f, 0.349485f}}) {
        SCOPED_TRACE(c.level);
        while (s->getSamplingInputLevel() > 0.0f) {}
        std::vector<tStereo16bit> in(64, tStereo16bit{c.level, 0});
        feed(*s, in);
        EXPECT_NEAR(s->getSamplingInputLevel(), c.first, 1e-4);
        EXPECT_NEAR(s->getSamplingInputLevel(), c.second, 1e-4);
    }
}

// Armed and quiet: nothing happens. Loud: capture starts (one notice, posted from the main loop). Half a
// second of quiet ends it; the saved file keeps 0.3 s of the quiet, starts at 0, fades in over 5 ms and
// is normalised so the loudest sample reaches full scale.
TEST(SamplerEngine, CaptureEndsByQuietAndIsSavedTrimmedNormalisedAndFaded)
{
    auto s = std::make_unique<SamplerEngine>();
    Notices notices;
    s->setMode(SamplerEngine::kModeThreshold);
    s->setSamplingState(SamplerEngine::kStateArmed);
    std::vector<tStereo16bit> quiet(30000, tStereo16bit{1000, 1000});
    feed(*s, quiet);
    EXPECT_EQ(s->getSamplingState(), SamplerEngine::kStateArmed);
    EXPECT_FALSE(s->postPendingNotifications());
    EXPECT_FALSE(s->samplingEnded(dvtest::sandboxFile("never.wav")));
    EXPECT_FALSE(std::filesystem::exists(dvtest::sandboxFile("never.wav")));

    std::vector<tStereo16bit> take = square(10000, 20000);
    take.insert(take.end(), 40000, tStereo16bit{});
    feed(*s, take);
    EXPECT_EQ(s->getSamplingState(), SamplerEngine::kStateEnded);
    EXPECT_EQ(notices.started + notices.timedOut, 0); // nothing is posted from the render thread
    EXPECT_TRUE(s->postPendingNotifications());
    EXPECT_EQ(notices.started, 1);
    EXPECT_EQ(notices.timedOut, 1);
    EXPECT_EQ(s->getCapturedCount(), 10000u + 22051u);

    const std::string path = dvtest::sandboxFile("take.wav");
    ASSERT_TRUE(s->samplingEnded(path));
    const std::vector<std::int16_t> file = readMono(path);
    ASSERT_EQ(file.size(), 10000u + 13230u); // 0.3 s of the quiet remains
    EXPECT_EQ(file[0], 0);
    const std::int64_t full = 2147483647 / 20000;
    for (int i = 1; i < 220; ++i) { // the fade-in: g grows by full / 220 per sample and ends on full
        const std::int64_t in = take[static_cast<std::size_t>(i)].left;
        ASSERT_EQ(file[static_cast<std::size_t>(i)], static_cast<std::int16_t>((in * i * (full / 220)) >> 16))
            << i;
    }
    EXPECT_EQ(file[220], static_cast<std::int16_t>((std::int64_t{20000} * full) >> 16));
    EXPECT_EQ(file[300], 32767);
    EXPECT_EQ(file[5000 + 60], -32768);
    for (std::size_t i = 10000; i < file.size(); ++i) ASSERT_EQ(file[i], 0);
}

// Input that never falls quiet stops at exactly 176,400 samples; the last 0.15 s fade to silence.
TEST(SamplerEngine, LoudCaptureStopsAtTheBufferAndFadesOut)
{
    auto s = std::make_unique<SamplerEngine>();
    s->setMode(SamplerEngine::kModeThreshold);
    s->setSamplingState(SamplerEngine::kStateArmed);
    std::vector<tStereo16bit> take = square(200000, 16000);
    feed(*s, take);
    EXPECT_EQ(s->getSamplingState(), SamplerEngine::kStateEnded);
    EXPECT_EQ(s->getCapturedCount(), SamplerEngine::kCaptureSamples);
    const std::string path = dvtest::sandboxFile("full.wav");
    ASSERT_TRUE(s->samplingEnded(path));
    const std::vector<std::int16_t> file = readMono(path);
    ASSERT_EQ(file.size(), SamplerEngine::kCaptureSamples);
    const std::size_t fadeStart = file.size() - 6615;
    EXPECT_GE(std::abs(file[fadeStart - 1]), 32767); // 32,768 when negative
    int previous = 32768;
    for (std::size_t i = fadeStart + 1; i < file.size(); ++i) {
        ASSERT_LE(std::abs(file[i]), previous) << i;
        previous = std::abs(file[i]);
    }
    EXPECT_LE(std::abs(file.back()), 32767 / 50); // the truncated steps end about 40 dB down
}

// The gate passes loud input unchanged once 1 ms has gone; 0.1 s after the input falls quiet it fades to
// -30 dB and stays there until the input is loud again.
TEST(SamplerEngine, RecorderGateOpensFastHoldsThenSettlesAtMinus30dB)
{
    auto s = std::make_unique<SamplerEngine>();
    s->setMode(SamplerEngine::kModeRecorderGate);
    EXPECT_FALSE(feed(*s, *std::make_unique<std::vector<tStereo16bit>>(1024, tStereo16bit{0, 0})));

    std::vector<tStereo16bit> loud(4410, tStereo16bit{20000, 20000});
    std::vector<tStereo16bit> in = loud;
    EXPECT_TRUE(feed(*s, in));
    EXPECT_TRUE(s->getIsGateCurrentOpen());
    EXPECT_EQ(in[0].left, 0); // the envelope has not reached the threshold yet
    // The envelope (2 ms attack) crosses the threshold within about 70 frames; 1 ms later the gain is 1.
    for (std::size_t i = 160; i < in.size(); ++i) ASSERT_EQ(in[i], loud[i]) << i;

    std::vector<tStereo16bit> soft(44100, tStereo16bit{3000, 3000});
    in = soft;
    EXPECT_FALSE(feed(*s, in));
    EXPECT_FALSE(s->getIsGateCurrentOpen());
    for (std::size_t i = 0; i < 4410; ++i) ASSERT_EQ(in[i], soft[i]) << i; // the hold
    for (std::size_t i = 30000; i < in.size(); ++i) {
        ASSERT_LE(in[i].left, static_cast<std::int16_t>(3000 * SamplerEngine::kGateFloor)) << i;
        ASSERT_GE(in[i].left, static_cast<std::int16_t>(3000 * (SamplerEngine::kGateFloor - 0.0002f))) << i;
    }
    in = loud;
    EXPECT_TRUE(feed(*s, in));
    EXPECT_EQ(in.back(), loud.back());

    s->setMode(SamplerEngine::kModeOff);
    in = soft;
    EXPECT_FALSE(feed(*s, in));
    EXPECT_EQ(in, soft);
}
