/*
 * Checks how PatternData stores, queries, cuts and doubles the notes of a looping pattern in two
 * time units: ticks, 3840 to a bar, and music time, 16384 to a bar. Small cases with worked-out
 * values come first. The last test puts a PatternData and ModelPattern, a plain multimap, through
 * the same random edits and compares the two with expectSame after each step. Event ids come from
 * one static counter that the tests share, so exact ids are expected only after that counter is
 * reset.
 */
#include "Common/AudioEngine/PatternClasses/PatternData.h"

#include <array>
#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

namespace {

// A start of 0 counts as no start of its own: the pattern then works it out from the tick, as 3000
// * 16384 / 3840 = 12800. A non-zero start is kept even where it disagrees with the tick.
PatternEvent note(std::int32_t lengthTicks, std::int64_t start = 0, std::int32_t channel = 0)
{
    PatternEvent e(true);
    e.m_nLengthTicks = lengthTicks;
    e.m_tStart = start;
    e.m_nChannel = channel;
    return e;
}

std::vector<std::int64_t> startsOf(const std::vector<PatternEvent>& events)
{
    std::vector<std::int64_t> out;
    for (const auto& e : events) out.push_back(e.m_tStart.Get());
    return out;
}

} // namespace

TEST(PatternEvent, DefaultsAndIdCounter)
{
    // The counter is static and other tests draw from it, so the absolute ids below need this
    // reset. It is raised before it is handed out, which leaves 0 for events without an id.
    PatternEvent::s_uIdCounter = 0;
    const PatternEvent a(true), b(true);
    EXPECT_EQ(a.m_uId, 1u);
    EXPECT_EQ(b.m_uId, 2u);
    const PatternEvent invalid(false);
    EXPECT_EQ(invalid.m_uId, 0u);
    EXPECT_EQ(PatternEvent(true).m_uId, 3u);
    EXPECT_EQ(a.m_nNote, 60);
    EXPECT_EQ(a.m_nVelocity, 110);
    EXPECT_EQ(a.m_nLengthTicks, 200);
    const PatternEvent plain;
    EXPECT_FALSE(plain.m_bValid);
    EXPECT_EQ(plain.m_nVelocity, 4);
    EXPECT_EQ(plain.m_nNote, 0);
    EXPECT_EQ(plain.m_nLengthTicks, 0);
}

TEST(PatternData, RangeQueriesLoopTheEndlessPattern)
{
    PatternData p;
    std::vector<PatternEvent> out;
    p.AddEvent(0, note(100)); // start from tick 0
    EXPECT_FALSE(p.GetEventsInRange(0, 100000, out)) << "length 0 returns nothing";
    EXPECT_TRUE(out.empty());

    p.SetLength(1);
    p.ClearMap();
    p.SetLength(1);
    p.AddEvent(0, note(10, 0));        // 0
    p.AddEvent(100, note(10, 3615));   // last unit inside [0, 3,616)
    p.AddEvent(200, note(10, 3616));   // just outside
    p.AddEvent(2812, note(10, 12000)); // first unit inside the query
    p.AddEvent(3000, note(10, 16383));

    EXPECT_TRUE(p.GetEventsInRange(12000, 20000, out));
    // 20000 lies 3616 past the loop point at 16384, so the window takes [12000, 16384) from one
    // pass and [0, 3616) from the next. Starts come back in absolute time, with 16384 added for
    // the second pass.
    EXPECT_EQ(startsOf(out), (std::vector<std::int64_t>{12000, 16383, 16384, 16384 + 3615}));

    // Several passes; a piece before time 0 yields nothing.
    out.clear();
    p.GetEventsInRange(-100, 2 * 16384, out);
    EXPECT_EQ(startsOf(out), (std::vector<std::int64_t>{0, 3615, 3616, 12000, 16383, 16384, 16384 + 3615,
                                                        16384 + 3616, 16384 + 12000, 16384 + 16383}));
    // A list that already held events still answers true even if nothing is added.
    EXPECT_TRUE(p.GetEventsInRange(5000, 5001, out));
    out.clear();
    EXPECT_FALSE(p.GetEventsInRange(5000, 5001, out));
    EXPECT_FALSE(p.GetEventsInRange(5001, 5000, out));
}

TEST(PatternData, RangeQueryNeverReturnsALengthCrossingThePatternEnd)
{
    PatternData p;
    p.SetLength(1);
    p.AddEvent(3000, note(1000));
    p.AddEvent(0, note(200));
    std::vector<PatternEvent> out;
    ASSERT_TRUE(p.GetEventsInRange(16384, 2 * 16384, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].m_tStart.Get(), 16384);
    EXPECT_EQ(out[0].m_tLength.Get(), 853); // 200 ticks converted
    EXPECT_EQ(out[0].m_nLengthTicks, 200);
    EXPECT_EQ(out[1].m_tStart.Get(), 16384 + 12800);
    // The note would end at tick 4000, so the answer is cut to the 3840 - 3000 = 840 ticks left in
    // the pattern, which are 840 * 16384 / 3840 = 3584 units.
    EXPECT_EQ(out[1].m_nLengthTicks, 840);
    EXPECT_EQ(out[1].m_tLength.Get(), 3584);
    // The stored event is untouched.
    PatternEvent stored;
    int tick = -1;
    ASSERT_TRUE(p.GetEventForIndex(1, &tick, stored));
    EXPECT_EQ(tick, 3000);
    EXPECT_EQ(stored.m_nLengthTicks, 1000);
    EXPECT_FALSE(p.GetEventForIndex(2, &tick, stored));
    EXPECT_FALSE(p.GetEventForIndex(-1, &tick, stored));
}

TEST(PatternData, SetLengthDropsAndCutsAtTheNewEnd)
{
    PatternData p;
    p.SetLength(2);
    // Against the new length of 1 bar: longNote ends at tick 8000, in bar 2, and is cut; shortNote
    // ends at 4000, in bar 1, and keeps its length; late starts at 3840, exactly on the new end,
    // and is dropped.
    const PatternEvent longNote = note(5000), shortNote = note(1000), late = note(100);
    p.AddEvent(3000, longNote);
    p.AddEvent(3000, shortNote);
    p.AddEvent(3840, late);
    p.SetLength(1);
    EXPECT_EQ(p.getLength(), 1);
    EXPECT_EQ(p.getTickLength(), 3840);
    ASSERT_EQ(p.GetEventCount(), 2);
    PatternEvent e;
    int tick = 0;
    ASSERT_TRUE(p.GetEventForIndex(0, &tick, e));
    EXPECT_EQ(e.m_uId, longNote.m_uId);
    EXPECT_EQ(e.m_nLengthTicks, 840);
    EXPECT_EQ(e.m_tLength.Get(), 16384 - 12800);
    ASSERT_TRUE(p.GetEventForIndex(1, &tick, e));
    EXPECT_EQ(e.m_nLengthTicks, 1000);
}

TEST(PatternData, SetLengthFromDataIsTheNextPowerOfTwoUpTo32Bars)
{
    struct Case
    {
        std::vector<std::array<std::int32_t, 2>> events; // tick, length in ticks
        int want;
    };
    // SetLength(-1) derives the length from the notes: the bar in which the last note ends, plus
    // one, is rounded up to a power of two and capped at 32. An end at 3 * 3840 + 10 lies in bar
    // 3, so 4 bars are needed.
    const std::vector<Case> cases = {
        {{}, 0},
        {{{{-10, 5}}}, 0}, // nothing at or after tick 0
        {{{{0, 200}}}, 1},
        {{{{3640, 200}}}, 2}, // ends exactly on the bar line: counts into the next bar
        {{{{0, 3840}}}, 2},
        {{{{3 * 3840, 10}}}, 4},
        {{{{40 * 3840, 10}}}, 32},
        {{{{INT_MAX, INT_MAX}}}, 32}, // corrupt: no overflow, no endless doubling
        {{{{0, 10}}, {{INT_MAX - 5, 100}}}, 32},
        {{{{0, -500}}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "want " << c.want << " first tick " << (c.events.empty() ? 0 : c.events[0][0]));
        PatternData p;
        // No case expects 7, so a call that left the length alone would be noticed.
        p.SetLength(7);
        for (const auto& ev : c.events) p.AddEvent(ev[0], note(ev[1]));
        p.SetLength(-1);
        EXPECT_EQ(p.getLength(), c.want);
        if (c.want == 0) {
            EXPECT_TRUE(p.IsEmpty());
        }
    }
}

TEST(PatternData, DoubleMapCopiesOnePatternLengthLaterWithFreshIds)
{
    PatternData p;
    p.SetLength(1);
    const PatternEvent a = note(100), b = note(100, 5000);
    p.AddEvent(100, a);
    p.AddEvent(1000, b);
    p.DoubleMap();
    // DoubleMap adds notes but leaves the length alone, so the copies lie past the end until the
    // caller raises it.
    EXPECT_EQ(p.getLength(), 1);
    ASSERT_EQ(p.GetEventCount(), 4);
    PatternEvent e;
    int tick = 0;
    ASSERT_TRUE(p.GetEventForIndex(2, &tick, e));
    EXPECT_EQ(tick, 3940);
    // The first note has no start of its own: 100 * 16384 / 3840 is 426 after rounding down, plus
    // one bar. The second keeps its 5000, where its tick 1000 would have given 4266.
    EXPECT_EQ(e.m_tStart.Get(), 16384 + 426); // start taken from tick 100
    EXPECT_GT(e.m_uId, b.m_uId);
    ASSERT_TRUE(p.GetEventForIndex(3, &tick, e));
    EXPECT_EQ(tick, 4840);
    EXPECT_EQ(e.m_tStart.Get(), 16384 + 5000);
}

TEST(PatternData, AddEventRefusesChannelsAndNotesOutOfRange)
{
    struct Case
    {
        std::int32_t channel, note;
        bool ok;
    };
    // Channels run from 0 to 72 and notes from 0 to 127. A refused event leaves the pattern
    // unchanged.
    for (auto c : std::to_array<Case>({{0, 0, true},
                                       {72, 127, true},
                                       {73, 60, false},
                                       {-1, 60, false},
                                       {5, 128, false},
                                       {5, -1, false}})) {
        SCOPED_TRACE(testing::Message() << c.channel << "/" << c.note);
        PatternData p;
        PatternEvent e(true);
        e.m_nChannel = c.channel;
        e.m_nNote = c.note;
        EXPECT_EQ(p.AddEvent(0, e), c.ok);
        EXPECT_EQ(p.GetEventCount(), c.ok ? 1 : 0);
    }
}

TEST(PatternData, EraseRemovesTheFirstMatchingIdOnly)
{
    PatternData p;
    PatternEvent e = note(10);
    p.AddEvent(50, e);
    p.AddEvent(10, e); // same id twice: the earlier tick goes first
    p.EraseEvent(static_cast<int>(e.m_uId));
    ASSERT_EQ(p.GetEventCount(), 1);
    int tick = 0;
    PatternEvent out;
    p.GetEventForIndex(0, &tick, out);
    EXPECT_EQ(tick, 50);
    p.EraseEvent(999999);
    EXPECT_EQ(p.GetEventCount(), 1);
}

namespace {

// The plain ordered-map pattern that the shared chunks must behave exactly like.
struct ModelPattern
{
    // multimap::emplace puts an equal key after those already there, which is the insertion order
    // wanted for notes at one tick.
    std::multimap<std::int32_t, PatternEvent> events;

    void add(std::int32_t tick, const PatternEvent& e) { events.emplace(tick, e); }
    void erase(std::uint32_t id)
    {
        for (auto it = events.begin(); it != events.end(); ++it)
            if (it->second.m_uId == id) {
                events.erase(it);
                return;
            }
    }
    void setLength(int bars)
    {
        for (auto it = events.begin(); it != events.end();) {
            if (it->first / engine::kTicksPerBar >= bars) {
                it = events.erase(it);
                continue;
            }
            PatternEvent& e = it->second;
            // Summed in 64 bits, as tick plus length can exceed 32. The division works by whole
            // bars: with bars = 1 an end at 7679 stays uncut and one at 7680 is cut.
            if ((static_cast<std::int64_t>(it->first) + e.m_nLengthTicks) / engine::kTicksPerBar > bars) {
                e.m_nLengthTicks = static_cast<std::int32_t>(
                    static_cast<std::int64_t>(bars) * engine::kTicksPerBar - it->first);
                e.m_tLength = engine::barsToMusicTime(bars) - PatternData::StartOf(it->first, e);
            }
            ++it;
        }
    }
    void doubleMap(int bars)
    {
        // Collected first, because notes inserted during the walk would land ahead of the iterator
        // and be copied again without end. Ids are drawn in map order, the order in which
        // DoubleMap must number its copies to match.
        std::vector<std::pair<std::int32_t, PatternEvent>> copies;
        for (const auto& [tick, e] : events) {
            PatternEvent copy = e;
            copy.m_uId = PatternEvent::NextId();
            copy.m_tStart = engine::barsToMusicTime(bars) + PatternData::StartOf(tick, e);
            copies.emplace_back(tick + bars * engine::kTicksPerBar, copy);
        }
        for (const auto& [tick, e] : copies) events.emplace(tick, e);
    }
};

// Walks both containers in step. The count is compared first so that `want` cannot pass the end of
// the map, and the lookup by index must agree with the iteration. A fatal assertion leaves only
// this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void expectSame(const PatternData& data, const ModelPattern& model)
{
    ASSERT_EQ(data.GetEventCount(), static_cast<int>(model.events.size()));
    auto want = model.events.begin();
    int index = 0;
    for (const auto& [tick, e] : data.GetEvents()) {
        ASSERT_EQ(tick, want->first) << "at " << index;
        ASSERT_EQ(e, want->second) << "at " << index;
        int atTick = -1;
        PatternEvent atIndex;
        ASSERT_TRUE(data.GetEventForIndex(index, &atTick, atIndex));
        ASSERT_EQ(atTick, tick);
        ASSERT_EQ(atIndex, e);
        ++want;
        ++index;
    }
    EXPECT_EQ(data.IsEmpty(), model.events.empty());
}

} // namespace

// Copies share their notes in chunks; every edit of one copy must leave the others exactly as they were,
// and the chunked notes must keep the order of a plain ordered map (notes at one tick in insertion order,
// across chunk boundaries too). A seeded random walk of edits over several hundred notes, checked against
// that map after every step, with copies taken along the way checked at the end.
TEST(PatternData, CopiesShareNotesUntilEditedAndKeepMapOrder)
{
    std::mt19937 random(1234);
    // The standard fixes the generator's sequence but not the results of its distributions, so a
    // plain modulo keeps the walk the same on every library. n must be above 0.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    PatternData data;
    data.SetLength(8);
    ModelPattern model;
    std::vector<std::pair<PatternData, ModelPattern>> copies;
    std::vector<std::uint32_t> ids;
    for (int step = 0; step < 3000; ++step) {
        // About 60 % additions, 30 % removals, 5 % length changes, 2 % doublings and 3 % copies. A
        // removal with no ids yet falls through to a length change, and a doubling at 300 notes or
        // more to a copy, which limits the growth.
        const int op = pick(100);
        if (op < 60) {
            // Few distinct ticks, so runs of equal ticks span chunks.
            const std::int32_t tick = pick(40) * 240;
            PatternEvent e(true);
            e.m_nChannel = pick(16);
            e.m_nLengthTicks = pick(4000);
            ASSERT_TRUE(data.AddEvent(tick, e));
            model.add(tick, e);
            ids.push_back(e.m_uId);
        } else if (op < 90 && !ids.empty()) {
            // The id may belong to a note already erased or dropped by a length change; then
            // neither side may change.
            const std::uint32_t id = ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
            data.EraseEvent(static_cast<int>(id));
            model.erase(id);
        } else if (op < 95) {
            const int bars = 1 + pick(3);
            data.SetLength(bars);
            model.setLength(bars);
        } else if (op < 97 && data.GetEventCount() < 300) {
            // Both sides draw ids from the one counter. Rewinding it gives the model's copies the
            // same ids as the data's; otherwise later removals by id would diverge.
            const std::uint32_t counter = PatternEvent::s_uIdCounter;
            data.DoubleMap();
            PatternEvent::s_uIdCounter = counter;
            model.doubleMap(data.getLength());
            for (const auto& [tick, e] : model.events) ids.push_back(e.m_uId);
        } else {
            copies.emplace_back(data, model);
        }
        ASSERT_NO_FATAL_FAILURE(expectSame(data, model)) << "step " << step;
    }
    ASSERT_GT(copies.size(), 10u);
    for (const auto& [copy, copyModel] : copies) ASSERT_NO_FATAL_FAILURE(expectSame(copy, copyModel));
    // Equality compares the notes, however they are split into chunks.
    PatternData rebuilt;
    rebuilt.SetLength(data.getLength());
    for (const auto& [tick, e] : data.GetEvents()) rebuilt.AddEvent(tick, e);
    EXPECT_TRUE(rebuilt == data);
    rebuilt.EraseEvent(static_cast<int>(data.GetEvents().begin()->second.m_uId));
    EXPECT_FALSE(rebuilt == data);
}
