/*
 * Pins the arithmetic that ties music time (4096 units to a beat, 16384 to a bar) to sequencer
 * ticks (960 to a beat) and to sample frames, then the grid, swing and channel-number rules built
 * on such integers. Worked cases are compared exactly, because the rounding direction is part of
 * the contract: quantizing sends halves up, while span and tick conversions truncate toward zero.
 * Sweeps and round trips through floating point allow a small, derived tolerance instead. The
 * tests share no state, so they can run in any order.
 */
#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"
#include "Common/AudioEngine/GeneralClasses/CTimeClock.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/GeneralClasses/MixBeatMap.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <gtest/gtest.h>

TEST(MixMusicTime, QuantizeRoundsHalvesUpForBothSigns)
{
    struct Case
    {
        std::int64_t value, grid, want;
    };
    // A grid of 0 returns the value unchanged. Halves go toward positive infinity, not away from
    // zero: -6144 / 4096 is -1.5, which becomes -1 and gives -4096, and -2048 gives 0. Rounding by
    // magnitude would break the negative cases, which occur before the song start.
    for (auto c : std::to_array<Case>({{1234, 0, 1234},
                                       {2048, 4096, 4096},
                                       {-2048, 4096, 0},
                                       {-6144, 4096, -4096},
                                       {-3, 2, -2},
                                       {2047, 4096, 0},
                                       {-2049, 4096, -4096},
                                       {5000, 1024, 5120},
                                       {-16384, 16384, -16384}})) {
        SCOPED_TRACE(testing::Message() << c.value << " on " << c.grid);
        EXPECT_EQ(MixMusicTime(c.value).Quantize(c.grid).Get(), c.want);
    }
}

TEST(MixMusicTime, SpanConversionsTruncateTowardZero)
{
    struct Case
    {
        std::int64_t in;
        float bpm, rate;
        std::int64_t want;
    };
    // Frames are units / 4096 * 60 / bpm * rate: 16384 units at 96 bpm are 4 beats of 0.625 s, or
    // 2.5 s, hence 110250 frames. A tempo of 0 yields 0 instead of dividing by it.
    for (auto c : std::to_array<Case>({{4096, 120.f, 44100.f, 22050},
                                       {4096, 0.f, 44100.f, 0},
                                       {-4096, 120.f, 44100.f, -22050},
                                       {1, 120.f, 44100.f, 5},   // 5.38 frames
                                       {-1, 120.f, 44100.f, -5}, // toward zero, not down
                                       {16384, 96.f, 44100.f, 110250}})) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(MixMusicTime(c.in).ConvertToSamPos(c.bpm, c.rate).Get(), c.want);
    }
    // The inverse, with a rate of 0 yielding 0. Five frames came from one unit above, yet they
    // convert back to 0, so a round trip can lose a unit.
    for (auto c : std::to_array<Case>({{22050, 120.f, 44100.f, 4096},
                                       {22050, 120.f, 0.f, 0},
                                       {-22050, 120.f, 44100.f, -4096},
                                       {5, 120.f, 44100.f, 0}, // 0.93 units
                                       {110250, 96.f, 44100.f, 16384}})) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(MixSamplePos(c.in).ConvertToMusicTime(c.bpm, c.rate).Get(), c.want);
    }
}

TEST(MixMusicTime, TicksConvertBothWays)
{
    struct Case
    {
        std::int64_t tick, time;
    };
    // One tick is 4096 / 960 = 64 / 15 units, so tick 1 becomes 4.27 and truncates to 4.
    for (auto c :
         std::to_array<Case>({{0, 0}, {960, 4096}, {3840, 16384}, {1, 4}, {15, 64}, {3000, 12800}})) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(engine::tickToMusicTime(c.tick).Get(), c.time);
        // Only multiples of 15 ticks land on a whole unit and survive the way back; tick 1 became
        // 4 units, and 4 * 15 / 64 = 0.94 would truncate to 0.
        if (c.tick % 15 == 0) {
            EXPECT_EQ(engine::musicTimeToTick(c.time), c.tick);
        }
    }
    EXPECT_EQ(engine::musicTimeToTick(3584), 840);
    EXPECT_EQ(engine::musicTimeToTick(-5), -1); // -1.17 truncates toward zero
    EXPECT_EQ(engine::barsToMusicTime(2).Get(), 32768);
    EXPECT_EQ(engine::barsToTicks(2), 7680);
}

TEST(MixBeatMap, ConvertsBothWaysAroundThePin)
{
    MixBeatMap map;
    // The pin places music time -16384, one bar of count-in, at frame 0. At 120 bpm and 44100 Hz
    // that bar lasts 2 s, so music time 0 falls on frame 88200.
    map.SetPinSamplePos(0);
    map.SetPinMusicTime(-16384);
    map.SetBpm(120.f);
    EXPECT_EQ(map.ConvertMusicTimeToPos(0).Get(), 88200);
    EXPECT_EQ(map.ConvertPosToMusicTime(88200).Get(), 0);
    EXPECT_EQ(map.ConvertPosToMusicTime(0).Get(), -16384);
    EXPECT_EQ(map.ConvertMusicTimeToPos(-32768).Get(), -88200); // the map runs backwards too
}

TEST(MixBeatMap, IntersectingMapKeepsMusicTimeAtTheChangePoint)
{
    const MixBeatMap old(1000, -16384, 120.f);
    for (std::int64_t p : {1000LL, 12345LL, 100000LL, 999999LL}) {
        SCOPED_TRACE(p);
        // Changing tempo keeps the pin's music time and has to move its frame so both maps agree
        // at p. For p = 100000 the old map is 99000 frames, about 18390 units, past its pin; at 60
        // bpm that span takes 198000 frames, which puts the new pin near frame -98000.
        const MixBeatMap next = old.CreateIntersectingMap(60.f, p);
        EXPECT_EQ(next.GetPinMusicTime().Get(), -16384);
        EXPECT_EQ(next.GetBpm(), 60.f);
        // One unit of slack covers the truncation to whole frames and whole units.
        EXPECT_NEAR(static_cast<double>(next.ConvertPosToMusicTime(p).Get()),
                    static_cast<double>(old.ConvertPosToMusicTime(p).Get()), 1.0);
        // From there on time runs at half speed.
        EXPECT_NEAR(static_cast<double>(next.ConvertPosToMusicTime(p + 44100).Get() -
                                        next.ConvertPosToMusicTime(p).Get()),
                    4096.0, 1.0);
    }
}

TEST(MixMusicTime, SwingMovesTheOffBeatAndKeepsCellStarts)
{
    struct Case
    {
        std::int64_t t;
        float amount;
        std::int64_t want;
    };
    // Amount 1 puts the midpoint at p = 0.95 of the cell. Below the middle, offsets scale by 2p:
    // 512 * 1.9 = 972.8, cut to 972. Above it they scale by 2(1 - p): 1945.6 + 512 * 0.1 = 1996.8,
    // cut to 1996. The offset counts from the cell start below t, also for negative times: -3072
    // lies in the cell at -4096, and -4096 + 1945 = -2151.
    for (auto c : std::to_array<Case>({
             {1024, 1.f, 1945},         // the off-beat moves to 0.95 x 2,048
             {0, 1.f, 0},               // a cell start never moves
             {2048, 1.f, 2048},         //
             {-2048, 0.7f, -2048},      //
             {1024 + 4096, 1.f, 6041},  // same within a later cell
             {1024 - 4096, 1.f, -2151}, // and a count-in cell
             {1536, 1.f, 1996},         // second half squeezed onto [p, 1]
             {512, 1.f, 972},           // first half stretched onto [0, p]
         })) {
        SCOPED_TRACE(testing::Message() << c.t << " amount " << c.amount);
        EXPECT_EQ(MixMusicTime(c.t).Swing(2048, c.amount).Get(), c.want);
    }
    // Amount 0 gives p = 0.5, which is the identity apart from float truncation. The step of 37
    // visits many different offsets within the cells on both sides of zero.
    for (std::int64_t t = -5000; t < 5000; t += 37) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(static_cast<double>(MixMusicTime(t).Swing(2048, 0.f).Get()), static_cast<double>(t), 1.0);
    }
}

TEST(MixMusicTime, UnSwingUndoesSwing)
{
    for (float amount : {0.f, 0.3f, 0.5f, 1.f}) {
        // The second half of a cell is squeezed by 2(1 - p) when swung, so un-swinging magnifies the
        // swing's truncation by the inverse there.
        const float p = (0.5f * amount + 0.5f * amount * amount) * 0.45f + 0.5f;
        for (std::int64_t t = -4096; t < 8192; t += 61) {
            SCOPED_TRACE(testing::Message() << t << " amount " << amount);
            // C++ % keeps the sign of t, so the second modulo brings negative times into 0..2047:
            // -4035 gives -1987, then 61.
            const std::int64_t inCell = ((t % 2048) + 2048) % 2048;
            // In the first half the inverse slope 1 / (2p) is at most 1, so one lost unit stays
            // within one. In the second half it is 1 / (2(1 - p)): 1 at amount 0, but 10 at amount
            // 1, for a tolerance of 11.
            const double tolerance = inCell <= 1024 ? 1.0 : 1.0 + 1.0 / (2.0 * (1.0 - p));
            const MixMusicTime swung = MixMusicTime(t).Swing(2048, amount);
            EXPECT_NEAR(static_cast<double>(swung.UnSwing(2048, amount).Get()), static_cast<double>(t),
                        tolerance);
        }
    }
    // Swinging 1024 gives 1945.6, stored as 1945; undoing that gives 1945 / 1.9 = 1023.68, which
    // truncates to 1023 rather than returning to 1024.
    EXPECT_EQ(MixMusicTime(1945).UnSwing(2048, 1.f).Get(), 1023); // 1945/2048 in single precision
}

TEST(MixMusicTime, QuantizeUpTripletRestartsAtEveryBeat)
{
    struct Case
    {
        std::int64_t t, grid, want;
    };
    // The grid is counted from the start of the beat holding t, so the remainder of a truncated
    // triplet step (4096 / 6 = 682.67, kept as 682) cannot build up over beats. For -100 the beat
    // starts at -4096; the offset 3996 rounds up to 4 * 1024, which gives 0.
    for (auto c : std::to_array<Case>(
             {{0, 682, 0},
              {1, 682, 682},
              {682, 682, 682},
              {3500, 682, 4092},
              {4093, 682, 4774}, // counted from the beat that holds t, even past the next beat
              {4097, 682, 4096 + 682},
              {100, 1024, 1024},
              {-100, 1024, 0},
              {-4096, 1024, -4096}})) {
        SCOPED_TRACE(testing::Message() << c.t << " grid " << c.grid);
        EXPECT_EQ(MixMusicTime(c.t).QuantizeUpTriplet(c.grid).Get(), c.want);
    }
}

TEST(ChannelNumbers, RangesAndGroups)
{
    // Four groups of 18 channels fill 0..71, and channel 72 belongs to no group, hence -1.
    // channelFor(3, 17) is 3 * 18 + 17 = 71. Channel 34 is offset 16 of group 1, so the kind of a
    // channel follows from its offset within the group.
    EXPECT_EQ(engine::kChannelCount, 73);
    EXPECT_TRUE(engine::isValidChannel(0) && engine::isValidChannel(72));
    EXPECT_FALSE(engine::isValidChannel(-1) || engine::isValidChannel(73));
    EXPECT_TRUE(engine::isValidNote(0) && engine::isValidNote(127));
    EXPECT_FALSE(engine::isValidNote(-1) || engine::isValidNote(128));
    EXPECT_EQ(engine::channelFor(3, 17), 71);
    EXPECT_EQ(engine::groupOfChannel(71), 3);
    EXPECT_EQ(engine::groupOfChannel(72), -1);
    EXPECT_TRUE(engine::isKeysChannel(34));
    EXPECT_TRUE(engine::isAudioTrackChannel(17));
    EXPECT_TRUE(engine::isPadChannel(15));
    EXPECT_FALSE(engine::isPadChannel(16));
}

TEST(CTimeClock, ReportsWallClockSeconds)
{
    const double now = CTimeClock::GetCurrentTime();
    const double wall = static_cast<double>(std::time(nullptr));
    // Two seconds absorb the whole-second truncation of std::time and the delay between the two
    // readings.
    EXPECT_NEAR(now, wall, 2.0);
}
