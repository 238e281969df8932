/*
 * Covers the life of a sample slot: handed out by the pool, filled by allocateMemory, counted by
 * its users, released in two steps and freed by a purge. State 1 marks a slot holding memory and 0
 * a free one. The use count starts at 1 on allocation; 0 still keeps the data, and only a slot at
 * -1 is freed by the purge. The pool also has to respect slots that were handed out but not yet
 * allocated, since a loader may still be filling them.
 */
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

TEST(SampleData, MonoAllocationSharesOneBuffer)
{
    SampleData s;
    ASSERT_TRUE(s.allocateMemory(1000, false, "uri"));
    EXPECT_EQ(s.getState(), 1);
    // Mono data gives both channel pointers the same buffer, so a write through one shows in the
    // other, and the memory must be freed just once.
    EXPECT_EQ(s.getLeftBuffer(), s.getRightBuffer());
    EXPECT_EQ(s.getChannelsCount(), 1u);
    EXPECT_EQ(s.getSampleEnd(), 1000u);
    EXPECT_EQ(s.getUseCount(), 1);
    EXPECT_EQ(s.getLeftBuffer()[999], 0);
    // Allocating over a slot in use is refused and leaves its length as it was.
    EXPECT_FALSE(s.allocateMemory(10, true, "again"));
    EXPECT_EQ(s.getLength(), 1000u);
}

TEST(SampleData, SettersThatClamp)
{
    SampleData empty;
    // Without allocated data there is no length to clamp to, so the value is kept as given; once
    // 1000 frames exist, 5000 is cut to 1000.
    empty.setSampleEnd(5000);
    EXPECT_EQ(empty.getSampleEnd(), 5000u);
    SampleData s;
    ASSERT_TRUE(s.allocateMemory(1000, true, "x"));
    EXPECT_NE(s.getLeftBuffer(), s.getRightBuffer());
    s.setSampleEnd(5000);
    EXPECT_EQ(s.getSampleEnd(), 1000u);
    // A loop must be longer than 10 to count; 10 itself leaves the length at 0.
    s.setLoopLength(10.0f);
    EXPECT_EQ(s.getLoopLength(), 0.0f);
    s.setLoopLength(11.0f);
    EXPECT_EQ(s.getLoopLength(), 11.0f);
}

TEST(SampleData, ReverseKeepsTheSelection)
{
    SampleData s;
    ASSERT_TRUE(s.allocateMemory(100, true, "x"));
    s.setChannelsCount(2);
    for (int i = 0; i < 100; ++i) {
        s.getLeftBuffer()[i] = static_cast<std::int16_t>(i);
        // The right channel mirrors the left with opposite sign, so swapped or shared channels
        // would show up after reversing.
        s.getRightBuffer()[i] = static_cast<std::int16_t>(-i);
    }
    s.setSampleStart(10);
    s.setSampleEnd(60);
    s.setPitch(3.0f);
    SampleData reversed;
    // The result goes into a second object. With adjusting on, the selection is mirrored so it
    // covers the same audio: start = 100 - 60 = 40 and end = 100 - 10 = 90.
    EXPECT_TRUE(s.reverseData(reversed, true));
    EXPECT_TRUE(reversed.isReversed());
    EXPECT_EQ(reversed.getSampleStart(), 40u);
    EXPECT_EQ(reversed.getSampleEnd(), 90u);
    EXPECT_EQ(reversed.getLeftBuffer()[0], 99);
    EXPECT_EQ(reversed.getRightBuffer()[0], -99);
    EXPECT_EQ(reversed.getPitch(), 3.0f);
    EXPECT_EQ(reversed.getChannelsCount(), 2u);
    EXPECT_FALSE(s.isReversed()) << "the source is left as the voices read it";
    EXPECT_EQ(s.getLeftBuffer()[0], 0);
    EXPECT_EQ(s.getSampleStart(), 10u);
    EXPECT_FALSE(s.reverseData(reversed, true)) << "the target must be a free slot";

    SampleData back;
    // Reversing a reversed sample restores the order and clears the flag, so the flag toggles
    // rather than being set.
    EXPECT_TRUE(reversed.reverseData(back, false));
    EXPECT_FALSE(back.isReversed());
    EXPECT_EQ(back.getLeftBuffer()[0], 0);
    EXPECT_EQ(back.getSampleStart(), 40u) << "without adjusting, the selection stays where it was";
}

TEST(SampleDataPool, TwoStepReleaseAndPurge)
{
    SampleDataPool pool;
    bool found = true;
    SampleData* s = pool.getSampleData("a", &found);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(found);
    ASSERT_TRUE(s->allocateMemory(64, false, "a"));
    // The first release takes the count from 1 to 0, which the purge ignores; the second takes it
    // to -1, which makes the slot eligible.
    EXPECT_TRUE(s->deleteSample(-1));
    EXPECT_EQ(s->getUseCount(), 0);
    pool.deleteUnusedSamples();
    EXPECT_EQ(s->getState(), 1) << "a counted slot survives the purge";
    s->deleteSample(-1);
    EXPECT_EQ(s->getUseCount(), -1);
    // A new use sets the count straight from -1 to 1, not to 0, so two releases are needed again.
    s->loadSound();
    EXPECT_EQ(s->getUseCount(), 1) << "a new use revives a released slot";
    s->deleteSample(-1);
    s->deleteSample(-1);
    pool.deleteUnusedSamples();
    EXPECT_EQ(s->getState(), 0);
    // Releasing a slot that is already free reports false.
    EXPECT_FALSE(s->deleteSample(-1));
}

TEST(SampleDataPool, PurgeLowersHighWaterMark)
{
    SampleDataPool pool;
    // The repeated name must still yield a new slot each time, because allocateMemory fails on one
    // that already holds data.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool.getSampleData("s", nullptr)->allocateMemory(8, false, "s"));
    EXPECT_EQ(pool.highWaterMark(), 5);
    // Two releases bring each of the top slots to -1. After the purge the mark drops to just above
    // slot 2, the highest one still held.
    for (int i : {3, 4}) {
        pool.slot(i).deleteSample(-1);
        pool.slot(i).deleteSample(-1);
    }
    pool.deleteUnusedSamples();
    EXPECT_EQ(pool.highWaterMark(), 3);
    EXPECT_EQ(pool.getNumberOfUsedEntriesInSampleData(), 3);
}

TEST(SampleDataPool, FullPoolFailsAndPurgesWhenNearlyFull)
{
    SampleDataPool pool;
    for (int i = 0; i < SampleDataPool::kSlotCount; ++i)
        ASSERT_TRUE(pool.getSampleData("s", nullptr)->allocateMemory(4, false, "s"));
    {
        dvtest::LogCapture log;
        // All slots are still counted, so a purge can free nothing and the request has to fail
        // with null and a log entry.
        EXPECT_EQ(pool.getSampleData("s", nullptr), nullptr);
        EXPECT_TRUE(log.contains("Failed getSampleData: CurrentSampleMax 200  MaxSample 200"));
    }
    pool.slot(7).deleteSample(-1);
    pool.slot(7).deleteSample(-1);
    // No explicit purge here: the request itself has to reclaim slot 7.
    EXPECT_EQ(pool.getSampleData("s", nullptr), &pool.slot(7));
}

TEST(SampleDataPool, PurgeLeavesASlotBeingLoadedToItsLoader)
{
    SampleDataPool pool;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(pool.getSampleData("s", nullptr)->allocateMemory(8, false, "s"));
    SampleData* loading = pool.getSampleData("t", nullptr); // a loader reads its file into it
    ASSERT_EQ(loading, &pool.slot(2));
    pool.slot(1).deleteSample(-1);
    pool.slot(1).deleteSample(-1);
    pool.deleteUnusedSamples(); // e.g. the periodic clean-up, while the loader reads
    EXPECT_EQ(pool.highWaterMark(), 3) << "the mark stays above the slot being loaded";
    EXPECT_EQ(pool.getSampleData("u", nullptr), &pool.slot(1))
        << "the slot being loaded is not handed out twice";
    ASSERT_TRUE(loading->allocateMemory(8, false, "t"));
    // Slots 0 and 2 count as used; slot 1 is handed out to "u" but has no memory yet, so it is not
    // included.
    EXPECT_EQ(pool.getNumberOfUsedEntriesInSampleData(), 2);
    loading->deleteSample(-1);
    loading->deleteSample(-1);
    pool.deleteUnusedSamples();
    EXPECT_EQ(loading->getState(), 0) << "released later, it is freed like any other";

    // Loads that failed before allocating ("u" in slot 1, "v" in slot 2) give their slots back after
    // two purges.
    SampleData* failed = pool.getSampleData("v", nullptr);
    // Slot 1 has seen just one purge since it went to "u" and is still reserved, so the next
    // request skips it and takes slot 2.
    ASSERT_EQ(failed, &pool.slot(2));
    pool.deleteUnusedSamples();
    pool.deleteUnusedSamples();
    EXPECT_EQ(pool.getSampleData("w", nullptr), &pool.slot(1));
    EXPECT_EQ(pool.getSampleData("x", nullptr), failed);
}
