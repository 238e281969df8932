#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "tests/Common/AudioEngine/AudioLoop/EngineFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

using namespace enginetest;

namespace {

// A channel whose dry-left gain is exactly K (volume 1, group volume 1, pan hard left) and that
// releases on note-off.
void plainChannel(AudioEngine& e, int channel, std::vector<AudioEngine::tSampleData>& zones,
                  bool oneshot = false)
{
    e.setChannelVolume(channel, 1.0f);
    e.setChannelVolumeGroup(channel, 1.0f);
    e.setChannelPan(channel, 0.0f);
    e.setChannelOneshot(channel, oneshot);
    e.setChannelSample(channel, &zones);
}

std::int16_t ramp(std::size_t i)
{
    return static_cast<std::int16_t>(i % 2000);
}

std::int16_t dc(std::size_t)
{
    return 1000;
}

// A single 8,000 at frame 1.
std::int16_t impulse(std::size_t i)
{
    return static_cast<std::int16_t>(i == 1 ? 8000 : 0);
}

// Effect slot 0 as a delay with X and Y at 0 (one 32nd note) and the whole mix.
void delayAtFullMix(AudioEngine& e)
{
    e.setFX(Audio::kFXDelay, 0);
    e.setFXValueX(0.0f, 0);
    e.setFXValueY(0.0f, 0, false);
    e.setFXValueS(1.0f, 0);
}

int firstNonZero(const std::vector<tStereo16bit>& out, int from = 0)
{
    for (int i = from; i < static_cast<int>(out.size()); ++i)
        if (out[static_cast<std::size_t>(i)].left != 0) return i;
    return -1;
}

} // namespace

TEST(AudioEngineVoices, RootKeyReproducesSamplesAndOctaveDoublesTheStep)
{
    struct Case
    {
        int note;
        int stride; // sample frames per output frame
    };
    for (auto c : {Case{60, 1}, Case{72, 2}}) {
        SCOPED_TRACE(c.note);
        AudioEngine e(16);
        Sample s = makeSample(3000, ramp);
        std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
        plainChannel(e, 0, zones);
        const auto out = run(e, {noteEvent(0, true, 0, c.note)}, 2048);
        const int played = (3000 - 2) / c.stride; // frames before the position reaches sample end - 1
        for (int k = 0; k < 2048; ++k) {
            const std::int64_t v =
                k < played ? std::int64_t{s.left[static_cast<std::size_t>(k * c.stride)]} * 4096 : 0;
            ASSERT_EQ(out[static_cast<std::size_t>(k)].left, expectedLeft(v)) << "frame " << k;
            ASSERT_EQ(out[static_cast<std::size_t>(k)].right, 0);
        }
    }
}

TEST(AudioEngineVoices, ZoneLongerThanTwentyBitsPlaysToItsEnd)
{
    // 30 s: past the 2^20 frames a 32-bit 20.12 position could hold.
    AudioEngine e(4);
    const std::size_t frames = 30 * 44100;
    Sample s = makeSample(frames, dc);
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    plainChannel(e, 0, zones, true);
    const auto out = run(e, {noteEvent(0, true, 0, 60)}, static_cast<int>(frames) + 1024, 1024);
    const std::int16_t level = expectedLeft(1000 * 4096);
    EXPECT_EQ(out[(1u << 20) + 5].left, level);
    EXPECT_EQ(out[frames - 3].left, level) << "still playing at the last frame";
    EXPECT_EQ(out[frames - 2].left, 0) << "stops where the position reaches the end";
    EXPECT_EQ(e.getNumVoicesActive(-1), 0);
}

TEST(AudioEngineVoices, OneShotIgnoresNoteOffAndReleasedVoiceLeavesAfterTwoTicks)
{
    for (bool oneshot : {true, false}) {
        SCOPED_TRACE(oneshot);
        AudioEngine e(8);
        Sample s = makeSample(20000, dc);
        std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
        plainChannel(e, 3, zones, oneshot);
        run(e, {noteEvent(0, true, 3, 60)}, 100, 100);
        // The note-off arrives just after the control tick at frame 0: the fade starts at the tick of
        // frame 1,323 and the voice is gone at the tick of frame 2,646.
        auto out = run(e, {noteEvent(0, false, 3, 60)}, 2500, 100);
        EXPECT_EQ(e.getNumVoicesActive(-1), 1);
        out = run(e, {}, 100, 100);
        EXPECT_EQ(e.getNumVoicesActive(-1), oneshot ? 1 : 0);
        if (!oneshot) {
            EXPECT_EQ(out[99].left, 0);
        }
    }
}

TEST(AudioEngineVoices, ChokeCutsOnlyChokedPadsOfTheGroup)
{
    struct Case
    {
        bool chokeSecond;
        int voicesAfter;
    };
    for (auto c : {Case{true, 1}, Case{false, 2}}) {
        SCOPED_TRACE(c.chokeSecond);
        AudioEngine e(8);
        Sample s = makeSample(20000, dc);
        std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
        plainChannel(e, 0, zones, true);
        plainChannel(e, 1, zones, true);
        e.setChannelChokegroup(0, true);
        e.setChannelChokegroup(1, c.chokeSecond);
        run(e, {noteEvent(0, true, 0, 60, 127, 1), noteEvent(10, true, 1, 60, 127, 2)}, 4000);
        EXPECT_EQ(e.getNumVoicesActive(-1), c.voicesAfter);
    }
}

TEST(AudioEngineVoices, MonoChannelKeepsOneVoice)
{
    AudioEngine e(8);
    Sample s = makeSample(20000, dc);
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    plainChannel(e, 5, zones, true);
    e.setChannelMono(5, true);
    run(e, {noteEvent(0, true, 5, 60, 127, 1), noteEvent(1, true, 5, 62, 127, 2)}, 4000);
    EXPECT_EQ(e.getNumVoicesActive(-1), 1);
}

TEST(AudioEngineVoices, LegatoGlidesToTheNewNoteAndBack)
{
    AudioEngine e(8);
    Sample s = makeSample(40000, [](std::size_t i) { return static_cast<std::int16_t>(i / 4); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    plainChannel(e, 16, zones, false);
    e.setChannelLegato(16, true);
    e.setChannelGlide(16, 0.0f); // no glide time: the step jumps at once (up) or at the next tick (down)
    // The sample rises by one unit every four frames: the output's slope shows the step.
    auto slope = [&](const std::vector<tStereo16bit>& out, int at) {
        return out[static_cast<std::size_t>(at + 400)].left - out[static_cast<std::size_t>(at)].left;
    };

    auto out = run(e, {noteEvent(0, true, 16, 60, 127, 1)}, 2000);
    const int base = slope(out, 1000);
    out = run(e, {noteEvent(0, true, 16, 72, 127, 2)}, 2000);
    EXPECT_EQ(e.getNumVoicesActive(-1), 1) << "legato reuses the held voice";
    EXPECT_NEAR(slope(out, 1000), 2 * base, 2);
    out = run(e, {noteEvent(0, false, 16, 72, 0, 2)}, 4000);
    EXPECT_EQ(e.getNumVoicesActive(-1), 1) << "releasing B glides back to the held A";
    EXPECT_NEAR(slope(out, 3000), base, 2);
    run(e, {noteEvent(0, false, 16, 60, 0, 1)}, 4000);
    EXPECT_EQ(e.getNumVoicesActive(-1), 0) << "releasing A releases the voice";
}

TEST(AudioEngineVoices, StealsTheOldestVoiceAndIgnoresNotesWithoutZone)
{
    AudioEngine e(4);
    // Each channel plays its own level, so the mix shows which voices sound.
    Sample samples[5];
    std::vector<AudioEngine::tSampleData> zones[5];
    const std::int16_t levels[5] = {100, 200, 400, 800, 1600};
    for (int c = 0; c < 5; ++c) {
        samples[c].left.assign(20000, levels[c]);
        samples[c].right = samples[c].left;
        zones[c] = {zoneOf(samples[c])};
        zones[c][0].noteMax = 100;
        plainChannel(e, c, zones[c], true);
    }
    run(e,
        {noteEvent(0, true, 0, 60), noteEvent(0, true, 1, 60), noteEvent(0, true, 2, 60),
         noteEvent(0, true, 3, 60)},
        512);
    EXPECT_EQ(e.getNumVoicesActive(-1), 4);
    run(e, {noteEvent(0, true, 4, 101)}, 256);
    EXPECT_EQ(e.getNumVoicesActive(-1), 4) << "no zone for note 101: no voice, and nothing stolen for it";
    const auto out = run(e, {noteEvent(0, true, 4, 60)}, 256);
    EXPECT_EQ(e.getNumVoicesActive(-1), 4);
    EXPECT_EQ(out[10].left, expectedLeft((200 + 400 + 800 + 1600) * 4096))
        << "the first voice was stolen at once, without a fade";
}

TEST(AudioEngineVoices, StopChannelSoundReleasesSlotsOnlyAfterTheVoicesEnd)
{
    SampleDataPool pool;
    SampleData* slot = pool.getSampleData("x", nullptr);
    ASSERT_TRUE(slot->allocateMemory(20000, false, "x"));
    for (std::uint32_t i = 0; i < slot->getLength(); ++i) slot->getLeftBuffer()[i] = 500;
    AudioEngine e(8);
    std::vector<AudioEngine::tSampleData> zones{
        AudioEngine::tSampleData::fromSampleData(*slot, slot->getLength())};
    plainChannel(e, 2, zones, false);
    run(e, {noteEvent(0, true, 2, 60)}, 256);
    ASSERT_TRUE(slot->deleteSample(-1)); // the owner drops its use; the engine gives the final one
    e.stopChannelSound(2, {slot});
    run(e, {}, 256);
    e.collectReturnedObjects();
    EXPECT_EQ(slot->getUseCount(), 0) << "a voice still plays the sample";
    pool.deleteUnusedSamples();
    EXPECT_EQ(slot->getState(), 1);
    run(e, {}, 4000);
    EXPECT_EQ(e.getNumVoicesActive(-1), 0);
    e.collectReturnedObjects();
    EXPECT_EQ(slot->getUseCount(), -1);
    pool.deleteUnusedSamples();
    EXPECT_EQ(slot->getState(), 0);
}

TEST(AudioEngineLimiter, ClampsAnOvershootAndRelaxes)
{
    AudioEngine e(8);
    Sample s =
        makeSample(50000, [](std::size_t i) { return static_cast<std::int16_t>(i == 100 ? 30000 : 4000); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    plainChannel(e, 0, zones, true);
    const auto out = run(e, {noteEvent(0, true, 0, 60)}, 44100 + 200);
    const std::int16_t unreduced = expectedLeft(4000 * 4096);
    EXPECT_EQ(out[99].left, unreduced);
    EXPECT_EQ(out[100].left, 32767) << "the overshooting frame comes out at exactly full scale";
    EXPECT_LT(out[101].left, unreduced * 0.3) << "the frames after it are reduced by the same factor";
    EXPECT_LT(out[101 + 4410].left, out[101 + 44100 / 4].left) << "the reduction relaxes";
    EXPECT_NEAR(out[101 + 44000].left, unreduced, 2) << "ten time constants later it is gone";
}

TEST(AudioEngineLimiter, NegativeOvershootStopsAtMinus32767)
{
    AudioEngine e(8);
    Sample s = makeSample(1000, [](std::size_t) { return static_cast<std::int16_t>(-32768); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    plainChannel(e, 0, zones, true);
    const auto out = run(e, {noteEvent(0, true, 0, 60)}, 512);
    for (int i = 0; i < 512; ++i) ASSERT_GE(out[static_cast<std::size_t>(i)].left, -32767);
    EXPECT_EQ(out[0].left, -32767);
}

TEST(AudioEngineEffects, DelayEchoArrivesExactlyOneDelayLater)
{
    AudioEngine e(8);
    e.setBPM(120.0f); // one 32nd note = 2,756.25 frames
    Sample s = makeSample(6, impulse);
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    plainChannel(e, 0, zones, true);
    delayAtFullMix(e);
    run(e, {}, 12000); // the line refills, then the echo fades in
    const auto out = run(e, {noteEvent(0, true, 0, 60)}, 8000);
    EXPECT_NE(out[1].left, 0) << "dry impulse";
    EXPECT_EQ(firstNonZero(out, 8), 1 + 2756) << "first echo";
    EXPECT_GT(std::abs(out[1 + 2756].left), 0);
    EXPECT_EQ(firstNonZero(out, 2756 + 8), 1 + 2 * 2756) << "feedback echo";
    EXPECT_LT(std::abs(out[1 + 2 * 2756].left), std::abs(out[1 + 2756].left));
}

// A delay time change crossfades to the new tap over one control period; rendered in 1,024-frame buffers,
// up to two buffers of effect frames pass between two control ticks, and the crossfade holds at the new
// tap instead of running past it. The echo then arrives one new delay later.
TEST(AudioEngineEffects, DelayTimeChangeInLargeBuffersHoldsAtTheNewTap)
{
    AudioEngine e(8);
    e.setBPM(120.0f); // one 32nd note = 2,756.25 frames
    Sample s = makeSample(6, impulse);
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    plainChannel(e, 0, zones, true);
    delayAtFullMix(e);
    run(e, {}, 12000, 1024);
    // Changes at every phase of the buffers against the control ticks, ending on two 32nd notes.
    for (int change = 0; change < 12; ++change) {
        e.setFXValueX(change % 2 == 0 ? 0.2f : 0.0f, 0);
        run(e, {}, 3 * 1024 + 100 * change, 1024);
    }
    e.setFXValueX(0.2f, 0);
    run(e, {}, 8 * 1024, 1024);
    const auto out = run(e, {noteEvent(0, true, 0, 60)}, 8 * 1024, 1024);
    EXPECT_EQ(firstNonZero(out, 8), 1 + 5512) << "first echo at the new delay";
}

// The wet level ramps over one control period while the effects run whole buffers; in 1,024-frame
// buffers two buffers can pass between control ticks, and the ramp then holds on its target instead of
// running past it. A chorus or flanger of a held level is that level, so the output moves one way only
// while the mix fades in or out: between the level before and the level after.
TEST(AudioEngineEffects, WetFadesInLargeBuffersStayBetweenTheirEnds)
{
    struct Case
    {
        const char* name;
        Audio::eFX fx;
        float from, to;
    };
    for (const Case c : std::to_array<Case>({{"chorus fade in", Audio::kFXChorus, 0.3f, 1.0f},
                                             {"chorus fade out", Audio::kFXChorus, 1.0f, 0.0f},
                                             {"flanger fade in", Audio::kFXFlanger, 0.3f, 1.0f},
                                             {"flanger fade out", Audio::kFXFlanger, 1.0f, 0.0f}})) {
        SCOPED_TRACE(c.name);
        for (int phase = 0; phase < 4; ++phase) {
            SCOPED_TRACE(phase);
            AudioEngine e(8);
            e.setBPM(120.0f);
            Sample s = makeSample(400000, dc);
            std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
            plainChannel(e, 0, zones, true);
            e.setFX(c.fx, 0);
            e.setFXValueX(0.0f, 0);
            e.setFXValueY(0.0f, 0, false);
            e.setFXValueS(c.from, 0);
            auto out = run(e, {noteEvent(0, true, 0, 60)}, 40 * 1024 + 256 * phase, 1024);
            const int before = out.back().left;
            e.setFXValueS(c.to, 0);
            out = run(e, {}, 12 * 1024, 1024);
            const int after = out.back().left;
            ASSERT_NE(before, after) << "the mix change must be heard";
            for (std::size_t i = 0; i < out.size(); ++i) {
                ASSERT_GE(out[i].left, std::min(before, after)) << "frame " << i;
                ASSERT_LE(out[i].left, std::max(before, after)) << "frame " << i;
            }
        }
    }
}

// The chorus's read position ramps to the sweep's next point over one control period. Where more than a
// period of buffers passes before the next tick, the ramp holds on that point; running past it at the
// deepest sweeps reached beyond the line and clicked. A chorus of a slow rising line then rises smoothly.
TEST(AudioEngineEffects, ChorusSweepInLargeBuffersStaysSmooth)
{
    for (const float xy : {0.7f, 0.9f, 1.0f}) {
        for (const int block : {64, 300, 512, 1024}) {
            SCOPED_TRACE(testing::Message() << "x = y = " << xy << ", buffers of " << block);
            AudioEngine e(8);
            e.setBPM(120.0f);
            Sample s = makeSample(60000, [](std::size_t i) {
                return static_cast<std::int16_t>(-15000 + static_cast<int>(i / 2));
            });
            std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
            plainChannel(e, 0, zones, true);
            e.setFX(Audio::kFXChorus, 0);
            e.setFXValueX(xy, 0);
            e.setFXValueY(xy, 0, false);
            e.setFXValueS(1.0f, 0);
            const auto out = run(e, {noteEvent(0, true, 0, 60)}, 40 * 1323, block);
            int jump = 0;
            for (std::size_t i = 10 * 1323; i < out.size(); ++i)
                jump = std::max(jump, std::abs(out[i].left - out[i - 1].left));
            EXPECT_LE(jump, 8) << "largest step between two frames";
        }
    }
}

TEST(AudioEngineEffects, MixZeroFadesOutAndStopsThenWaitsForRefill)
{
    AudioEngine e(8);
    e.setBPM(120.0f);
    Sample s = makeSample(200000, dc);
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    plainChannel(e, 0, zones, true);
    delayAtFullMix(e);
    auto out = run(e, {noteEvent(0, true, 0, 60)}, 14000);
    const std::int16_t dry = expectedLeft(1000 * 4096);
    EXPECT_GT(out[13999].left, dry) << "dry plus echo";
    e.setFXValueS(0.0f, 0);
    out = run(e, {}, 4 * 1323);
    EXPECT_EQ(out[4 * 1323 - 1].left, dry) << "faded out and stopped";
    e.setFXValueS(1.0f, 0);
    out = run(e, {}, 2 * 1323);
    EXPECT_EQ(out[2 * 1323 - 1].left, dry) << "still waiting for the line to refill";
    out = run(e, {}, 4 * 1323);
    EXPECT_GT(out[4 * 1323 - 1].left, dry) << "echo back";
}

TEST(AudioEngineEffects, LofiAtZeroPassesInputAndReducesDryByHalfTheMix)
{
    // Lo-fi at X = 0, Y = 0 is a near-transparent quantiser; a mix of 0.5 halves the dry send.
    AudioEngine e(8);
    Sample s = makeSample(20000, dc);
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    plainChannel(e, 0, zones, true);
    e.setFX(Audio::kFXLofi, 1);
    e.setFXValueX(0.0f, 1);
    e.setFXValueY(0.0f, 1, false);
    e.setFXValueS(0.5f, 1);
    const auto out = run(e, {noteEvent(0, true, 0, 60)}, 6000);
    const std::int16_t full = expectedLeft(1000 * 4096);
    // dry at half level plus the wet quantised copy at a quarter (wet gain 0.5 on an output at unit gain,
    // scaled by 1/2 through the Q31 product).
    EXPECT_NEAR(out[5000].left, full * 0.75, full * 0.02);
}

namespace {

struct GoldenScenario
{
    const char* name;
    Audio::eFX fx0;
    Audio::eFX fx1;
    std::uint64_t hash;
};

// The golden scenarios' two looped instruments and effect settings; the samples live as long as the engine.
struct GoldenRig
{
    Sample saw =
        makeSample(30000, [](std::size_t i) { return static_cast<std::int16_t>((i * 97) % 16000 - 8000); });
    Sample sq = makeSample(
        30000, [](std::size_t i) { return static_cast<std::int16_t>((i / 50) % 2 ? 6000 : -6000); });
    std::vector<AudioEngine::tSampleData> z1{zoneOf(saw)}, z2{zoneOf(sq, 48)};
    AudioEngine e{16};

    GoldenRig(Audio::eFX fx0, Audio::eFX fx1)
    {
        e.setBPM(133.0f);
        z1[0].loopStart = 1000;
        z1[0].loopLength = 777.5f;
        e.setChannelSample(0, &z1);
        e.setChannelOneshot(0, false);
        e.setChannelSample(16, &z2);
        e.setChannelPitch(16, 0.37f);
        e.setChannelPan(16, 0.2f);
        e.setChannelVolume(0, 0.8f);
        e.setChannelGlide(16, 0.3f);
        e.setChannelLegato(16, true);
        e.setChannelOneshot(16, false);
        e.setFX(fx0, 0);
        e.setFXValueX(0.3f, 0);
        e.setFXValueY(0.6f, 0, false);
        e.setFXValueS(0.7f, 0);
        e.setFX(fx1, 1);
        e.setFXValueX(0.8f, 1);
        e.setFXValueY(0.25f, 1, false);
        e.setFXValueS(0.4f, 1);
    }
};

// Compares a scenario's output with its recorded hash, after checking it made sound.
void expectGolden(const GoldenScenario& sc, const std::vector<tStereo16bit>& all)
{
    int loud = 0;
    for (const auto& f : all) loud += std::abs(f.left) > 100;
    EXPECT_GT(loud, 10000) << "the scenario must make sound";
    const std::uint64_t h = fnv1a(all);
    if (std::getenv("DV_PRINT_GOLDEN") != nullptr)
        std::printf("golden %s 0x%016llxull\n", sc.name, static_cast<unsigned long long>(h));
    if (sc.hash != 0) {
        EXPECT_EQ(h, sc.hash);
    }
}

void append(std::vector<tStereo16bit>& all, const std::vector<tStereo16bit>& part)
{
    all.insert(all.end(), part.begin(), part.end());
}

} // namespace

TEST(AudioEngineGolden, FixedPointScenariosKeepTheirOutput)
{
    // Regenerate by running with DV_PRINT_GOLDEN=1 after a deliberate change of the fixed-point rules.
    const GoldenScenario scenarios[] = {
        {"voices", Audio::kFXNone, Audio::kFXNone, 0x7e9ba5b2b50b3f9aull},
        {"delay+chorus", Audio::kFXDelay, Audio::kFXChorus, 0x94a5c4d4d7455297ull},
        {"flanger+lofi", Audio::kFXFlanger, Audio::kFXLofi, 0xa1b24eb8f5fa330cull},
        {"lowpass+highpass", Audio::kFXLowPass, Audio::kFXHighPass, 0xfb89aca9bbfcac61ull},
        {"bandpass+delay", Audio::kFXBandPass, Audio::kFXDelay, 0x2b3e97d08c513210ull},
    };
    for (const GoldenScenario& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        GoldenRig rig(sc.fx0, sc.fx1);
        std::vector<tStereo16bit> all;
        append(all, run(rig.e, {noteEvent(0, true, 0, 60, 100, 1), noteEvent(17, true, 16, 48, 90, 2)}, 3000,
                        300));
        append(all, run(rig.e, {noteEvent(5, true, 16, 55, 127, 3), noteEvent(200, false, 0, 60, 0, 1)}, 5000,
                        250));
        append(all,
               run(rig.e, {noteEvent(0, false, 16, 55, 0, 3), noteEvent(3, true, 0, 67, 64, 4)}, 9000, 512));
        expectGolden(sc, all);
    }
}

// Silence long enough for every echo to die and every line to empty, then notes again: the line effects
// skip the silent stretch, and what follows must be what running every frame of it gives.
TEST(AudioEngineGolden, LineEffectsSoundTheSameAfterALongSilence)
{
    const GoldenScenario scenarios[] = {
        {"delay+chorus", Audio::kFXDelay, Audio::kFXChorus, 0xd9351067e70ec9bbull},
        {"flanger+delay", Audio::kFXFlanger, Audio::kFXDelay, 0x72ebc3a9a3f9a9a3ull},
    };
    for (const GoldenScenario& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        GoldenRig rig(sc.fx0, sc.fx1);
        std::vector<tStereo16bit> all;
        append(all, run(rig.e, {noteEvent(0, true, 0, 60, 100, 1), noteEvent(17, true, 16, 48, 90, 2)}, 3000,
                        300));
        append(all, run(rig.e, {noteEvent(0, false, 0, 60, 0, 1), noteEvent(0, false, 16, 48, 0, 2)}, 300000,
                        256));
        EXPECT_EQ(all.back().left, 0) << "the echoes must have died";
        append(all, run(rig.e, {noteEvent(5, true, 16, 55, 127, 3), noteEvent(9, true, 0, 67, 64, 4)}, 20000,
                        256));
        expectGolden(sc, all);
    }
}

TEST(AudioEngineCommands, ChangesBeyondTheRingWaitAndArriveInOrder)
{
    AudioEngine e(8);
    Sample s = makeSample(20000, dc);
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    for (int i = 0; i < 3000; ++i) e.setChannelPan(0, 0.5f); // a project load's worth of changes
    plainChannel(e, 0, zones, true);                         // arrives after all of them
    EXPECT_GT(e.getBackloggedCommandCount(), 0u);
    for (int i = 0; i < 4 && e.getBackloggedCommandCount() > 0; ++i) {
        run(e, {}, 256);
        e.collectReturnedObjects();
    }
    EXPECT_EQ(e.getBackloggedCommandCount(), 0u);
    const auto out = run(e, {noteEvent(0, true, 0, 60)}, 256);
    EXPECT_EQ(out[10].left, expectedLeft(1000 * 4096)) << "the last pan (hard left) won";
}

TEST(AudioEngineEffects, ReverbTakesWholeBuffersAndTails)
{
    AudioEngine e(8);
    Sample s =
        makeSample(2000, [](std::size_t i) { return static_cast<std::int16_t>((i * 131) % 12000 - 6000); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    plainChannel(e, 0, zones, true);
    e.setFX(Audio::kFXReverb, 1);
    e.setFXValueX(0.8f, 1);
    e.setFXValueY(0.2f, 1, false);
    e.setFXValueS(0.8f, 1);
    run(e, {}, 4096, 1024);
    const auto out = run(e, {noteEvent(0, true, 0, 60)}, 44100, 1024);
    int tail = 0;
    for (int i = 4000; i < 44100; ++i) tail += out[static_cast<std::size_t>(i)].left != 0;
    EXPECT_GT(tail, 1000) << "the reverb rings on after the 2,000-frame sample ended";
}

TEST(AudioEngineVoices, LoopWrapsInsideTheZoneAndALoopPastTheEndStopsThere)
{
    struct Case
    {
        std::uint32_t loopStart;
        int note; // 61: a step with a fraction, which jumps over the end rather than landing on it
        bool wraps;
    };
    for (auto c : {Case{1000, 60, true}, Case{1800, 61, false}}) {
        SCOPED_TRACE(c.loopStart);
        AudioEngine e(4);
        Sample s = makeSample(2000, ramp);
        std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
        zones[0].loopStart = c.loopStart;
        zones[0].loopLength = 500.0f;
        plainChannel(e, 0, zones, false);
        const auto out = run(e, {noteEvent(0, true, 0, c.note)}, 4000);
        if (c.wraps) {
            // The position passes the loop end (frame 1,500) after output frame 1,500: it reads 1,001 next.
            EXPECT_EQ(out[1500].left, expectedLeft(std::int64_t{s.left[1500]} * 4096));
            EXPECT_EQ(out[1501].left, expectedLeft(std::int64_t{s.left[1001]} * 4096));
            EXPECT_EQ(out[3001].left, expectedLeft(std::int64_t{s.left[1001]} * 4096));
            EXPECT_EQ(e.getNumVoicesActive(-1), 1);
        } else {
            EXPECT_EQ(out[3999].left, 0) << "the voice stops at the sample end";
            EXPECT_EQ(e.getNumVoicesActive(-1), 0);
        }
    }
}

TEST(AudioEngineVoices, SilentWhileTheSessionIsNotRunningButVoicesAdvance)
{
    AudioEngine e(4);
    Sample s = makeSample(3000, ramp);
    std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
    plainChannel(e, 0, zones, true);
    e.setRunning(false);
    auto out = run(e, {noteEvent(0, true, 0, 60)}, 512);
    EXPECT_EQ(firstNonZero(out), -1);
    EXPECT_EQ(e.getPeakVoiceCount(), 0) << "the peak counts only while running";
    e.setRunning(true);
    out = run(e, {}, 256);
    EXPECT_EQ(out[0].left, expectedLeft(std::int64_t{s.left[512]} * 4096)) << "the voice went on meanwhile";
    EXPECT_EQ(e.getPeakVoiceCount(), 1);
}

// The group meter holds the largest |dry-left product| of the buffer. Steady gains take it from the
// buffer's extremes rather than frame by frame, so the extreme may be positive or negative, and the
// most negative sample value must not be lost to the asymmetry of rounding.
TEST(AudioEngineVoices, GroupPeakIsTheLargestProductOfTheBuffer)
{
    struct Case
    {
        std::int16_t base;
        std::int16_t extreme;
    };
    const Case cases[] = {{100, 20000}, {100, -20000}, {-5, -32768}, {3000, 32767}, {-3000, 2999}};
    const std::int64_t gain = (std::int64_t{static_cast<std::int32_t>(2147482324.0f)} * (127 * 16909320) +
                               (std::int64_t{1} << 31)) >>
                              32;
    auto magnitude = [&](std::int64_t v) {
        return std::llabs((gain * v * 4096 + (std::int64_t{1} << 31)) >> 32);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extreme);
        AudioEngine e(4);
        Sample s;
        s.left.assign(4000, c.base);
        s.left[100] = c.extreme;
        s.right = s.left;
        std::vector<AudioEngine::tSampleData> zones{zoneOf(s)};
        plainChannel(e, 0, zones, true);
        run(e, {noteEvent(0, true, 0, 60)}, 256);
        EXPECT_EQ(e.getGroupPeak(0), std::max(magnitude(c.base), magnitude(c.extreme)));
        EXPECT_EQ(e.getGroupPeak(1), 0);
    }
}

TEST(AudioEngineMixdown, ResetLeavesNoTraceOfWhatPlayedBefore)
{
    // A mixdown starts from the same engine state however long the engine ran before it and whatever it
    // played: the same notes after the reset give the same frames as on an engine that never played.
    struct Case
    {
        const char* name;
        Audio::eFX fx0;
        Audio::eFX fx1;
    };
    const Case cases[] = {
        {"delay+chorus", Audio::kFXDelay, Audio::kFXChorus},
        {"flanger+lofi", Audio::kFXFlanger, Audio::kFXLofi},
        {"lowpass+reverb", Audio::kFXLowPass, Audio::kFXReverb},
        {"bandpass+delay", Audio::kFXBandPass, Audio::kFXDelay},
    };
    Sample saw =
        makeSample(30000, [](std::size_t i) { return static_cast<std::int16_t>((i * 97) % 16000 - 8000); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(saw)};
    // Frames played before the mixdown: none, a note ringing into its effects and some silence, and a
    // change of effect still fading when the mixdown starts.
    const int histories[] = {0, 1, 2};
    for (const Case& c : cases) {
        std::uint64_t fresh = 0;
        for (int history : histories) {
            SCOPED_TRACE(std::string(c.name) + ", history " + std::to_string(history));
            AudioEngine e(16);
            e.setBPM(128.0f);
            plainChannel(e, 0, zones, false);
            e.setFX(c.fx0, 0);
            e.setFXValueX(0.3f, 0);
            e.setFXValueY(0.6f, 0, false);
            e.setFXValueS(0.7f, 0);
            e.setFX(c.fx1, 1);
            e.setFXValueX(0.8f, 1);
            e.setFXValueY(0.25f, 1, false);
            e.setFXValueS(0.4f, 1);
            if (history >= 1) {
                run(e, {noteEvent(0, true, 0, 60, 110, 1), noteEvent(900, false, 0, 60, 0, 1)}, 7000, 300);
                run(e, {}, 3333, 111);
            }
            if (history == 2) {
                e.setFXValueX(0.9f, 0);
                e.setFXValueS(0.2f, 1);
                run(e, {noteEvent(3, true, 0, 64, 90, 2)}, 700, 256);
                e.setFXValueX(0.3f, 0);
                e.setFXValueS(0.4f, 1);
                run(e, {}, 256);
            }
            for (int i = 0; i < 4 && !e.settleCommands(); ++i) e.collectReturnedObjects();
            e.resetForMixdown();
            const auto out =
                run(e, {noteEvent(0, true, 0, 60, 100, 3), noteEvent(4000, false, 0, 60, 0, 3)}, 20000, 256);
            int loud = 0;
            for (const auto& f : out) loud += std::abs(f.left) > 100;
            EXPECT_GT(loud, 2000) << "the mixdown's note must make sound";
            const std::uint64_t h = fnv1a(out);
            if (history == 0)
                fresh = h;
            else
                EXPECT_EQ(h, fresh);
        }
    }
}
