/*
 * Tests the path commands and events take between the main thread and the render side: a 1024-slot
 * ring, the sender in front of it and the slots that hold command texts. The ring refuses a push
 * when full, and the sender then decides whether a command may be lost or has to wait its turn.
 * Texts stay out of the ring, with records carrying only a slot number that is valid until the
 * slot is released. Several rings start with counters close to 2^32, so a short run already
 * crosses the wrap.
 */
#include "Common/AudioEngine/GeneralClasses/MixAtomicQueue.h"
#include "Common/AudioEngine/GeneralClasses/AudioCommand.h"
#include "Common/AudioEngine/GeneralClasses/AudioCommandSender.h"
#include "Common/AudioEngine/GeneralClasses/CommandTextSlots.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/RealtimeGuard.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The time is derived from the id, so records with different ids differ in more than one field.
AudioCommand command(std::int32_t kind, std::int32_t id)
{
    AudioCommand c;
    c.kind = kind;
    c.noteId = id;
    c.time = id * 7;
    return c;
}

// Sequence number carried by each ring record type in the stress test.
void stamp(AudioCommand& c, std::int32_t seq)
{
    c.kind = engine::cmd::kStartNote;
    c.noteId = seq;
    c.time = static_cast<std::int64_t>(seq) * 3;
    c.channel = seq % engine::kChannelCount;
}
// Returns -1 when the fields disagree. The consumer expects numbers from 0 up, so a torn record
// counts as wrong even if its id happens to be right.
std::int32_t seqOf(const AudioCommand& c)
{
    return (c.time.Get() == static_cast<std::int64_t>(c.noteId) * 3 &&
            c.channel == c.noteId % engine::kChannelCount)
               ? c.noteId
               : -1;
}
// The same idea for events, with a single derived field: number 100 gets length 111.
void stamp(AudioControlUIEvent& e, std::int32_t seq)
{
    e.kind = engine::uievent::kNoteEnded;
    e.id = seq;
    e.length = static_cast<std::int64_t>(seq) + 11;
}
std::int32_t seqOf(const AudioControlUIEvent& e)
{
    return e.length.Get() == static_cast<std::int64_t>(e.id) + 11 ? e.id : -1;
}

// One thread pushes numbered items while the calling thread pulls them and checks the order. T
// picks the matching stamp and seqOf overloads, so a new record type needs both.
template <typename T> void stressTwoThreads(std::uint32_t seed, std::int32_t count)
{
    auto ring = std::make_unique<MixAtomicQueue<T>>(seed);
    // A ring that loses items leaves the consumer waiting on an empty ring: it gives up (and tells the
    // producer) rather than hang the program.
    std::atomic<bool> stalled{false};
    std::thread producer([&] {
        for (std::int32_t i = 0; i < count; ++i) {
            T item;
            stamp(item, i);
            // A refused push is retried with the same item, so a full ring only slows the producer
            // down. The stall flag is looked at only after a refusal, when the producer could
            // otherwise spin forever.
            while (!ring->PushItem(item)) {
                if (stalled) return;
                std::this_thread::yield();
            }
        }
    });
    const auto giveUp = std::chrono::steady_clock::now() + dvtest::kGiveUpAfter;
    std::int32_t expected = 0;
    std::int32_t wrong = 0;
    while (expected < count) {
        T item;
        if (!ring->PullItem(item)) {
            // The deadline is checked only when the ring is empty, so a slow run that still
            // delivers items is not cut off.
            if (std::chrono::steady_clock::now() >= giveUp) {
                stalled = true;
                break;
            }
            std::this_thread::yield();
            continue;
        }
        // The expected number moves on even after a mismatch. A single corrupt item therefore
        // counts once, while a lost one makes every later item wrong and ends in a stall.
        if (seqOf(item) != expected) ++wrong;
        ++expected;
    }
    // Join before the assertion: ASSERT returns from the function on failure, and destroying a
    // thread that is still joinable ends the program.
    producer.join();
    ASSERT_FALSE(stalled) << "only " << expected << " of " << count << " items came through the ring";
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ring->GetCount(), 0u);
    T extra;
    EXPECT_FALSE(ring->PullItem(extra));
}

} // namespace

TEST(MixAtomicQueue, RefusesThe1025thPushUntilOneIsPulled)
{
    auto ring = std::make_unique<MixAtomicQueue<AudioCommand>>();
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(ring->PushItem(command(3, i)));
    EXPECT_TRUE(ring->IsFull());
    EXPECT_FALSE(ring->PushItem(command(3, 1024)));
    // The refused item 1024 is gone for good. The ring only counts it, and the caller has to push
    // again if it matters.
    EXPECT_EQ(ring->GetDroppedCount(), 1u);
    AudioCommand out;
    ASSERT_TRUE(ring->PullItem(out));
    EXPECT_EQ(out.noteId, 0);
    EXPECT_TRUE(ring->PushItem(command(3, 1025)));
    EXPECT_EQ(ring->GetCount(), 1024u);
}

TEST(MixAtomicQueue, EmptyPullLeavesOutputUntouched)
{
    MixAtomicQueue<AudioControlUIEvent> ring;
    AudioControlUIEvent out;
    // Values that differ from the defaults, so a pull that reset the output before finding the
    // ring empty would show up.
    out.kind = 5;
    out.id = 77;
    EXPECT_FALSE(ring.PullItem(out));
    EXPECT_EQ(out.kind, 5);
    EXPECT_EQ(out.id, 77);

    const AudioControlUIEvent fresh; // default: kind 0, id -1, rest 0
    EXPECT_EQ(fresh.kind, 0);
    EXPECT_EQ(fresh.id, -1);
    EXPECT_EQ(fresh.time.Get(), 0);
}

TEST(MixAtomicQueue, KeepsOrderAcrossSlotAndCounterWrap)
{
    // Counters start 300 below 2^32, so bursts cross both the 1,024-slot wrap and the 32-bit wrap.
    auto ring = std::make_unique<MixAtomicQueue<AudioCommand>>(0xFFFFFFFFu - 300u);
    int next = 0, got = 0;
    // Each burst is drained completely before the next, so the count equals the burst size. The
    // first one passes 2^32 after 301 pushes, where a count not based on unsigned wrapping would
    // go wrong. The uneven sizes then shift where later bursts start among the slots.
    for (int burst : {1024, 17, 1000, 1024, 3, 700}) {
        for (int i = 0; i < burst; ++i) ASSERT_TRUE(ring->PushItem(command(3, next++)));
        EXPECT_EQ(ring->GetCount(), static_cast<std::uint32_t>(burst));
        AudioCommand out;
        while (ring->PullItem(out)) ASSERT_EQ(out.noteId, got++);
    }
    EXPECT_EQ(got, next);
}

TEST(MixAtomicQueue, CommandTextAndFieldsSurviveTheRing)
{
    auto ring = std::make_unique<MixAtomicQueue<AudioCommand>>();
    CommandTextSlots slots;
    AudioCommand c = command(engine::cmd::kBeginExporting, 0);
    c.textSlot = slots.Put("/tmp/mixdown of \"song\".wav");
    ASSERT_GE(c.textSlot, 0);
    // For an export command the channel field carries a value far above any channel number, so the
    // ring has to pass it through unchecked.
    c.channel = 441000;
    c.value = 1.5f;
    c.live = c.swing = true;
    ASSERT_TRUE(ring->PushItem(c));
    AudioCommand out;
    ASSERT_TRUE(ring->PullItem(out));
    EXPECT_EQ(slots.Get(out.textSlot), "/tmp/mixdown of \"song\".wav");
    EXPECT_EQ(out.channel, 441000);
    EXPECT_EQ(out.value, 1.5f);
    EXPECT_TRUE(out.live && out.swing);
    // Two flags were set; the other four must still be false, so setting one does not disturb
    // another.
    EXPECT_FALSE(out.started || out.offDone || out.active || out.ending);
    EXPECT_LE(sizeof(AudioCommand), 128u) << "a note must not copy a path through the ring";
}

TEST(CommandTextSlots, TextThatDoesNotFitIsRefusedNotCut)
{
    CommandTextSlots slots;
    const std::int32_t longest = slots.Put(std::string(engine::kMaxCommandTextBytes - 1, 'a'));
    ASSERT_GE(longest, 0);
    EXPECT_EQ(slots.Get(longest).size(), static_cast<std::size_t>(engine::kMaxCommandTextBytes - 1));
    // The longest text is one byte below the limit; a text of exactly kMaxCommandTextBytes is
    // refused with -1.
    EXPECT_EQ(slots.Put(std::string(engine::kMaxCommandTextBytes, 'a')), -1);
    // The explicit length 3 matters: built from the literal alone, the string would end at the
    // zero byte and be the acceptable text "a".
    EXPECT_EQ(slots.Put(std::string("a\0b", 3)), -1);
    EXPECT_EQ(slots.GetBusyCount(), 1) << "refused texts take no slot";
    // Slot numbers outside the range read as empty text, so a record carrying -1 from a refused
    // Put can still be looked up.
    EXPECT_TRUE(slots.Get(-1).empty());
    EXPECT_TRUE(slots.Get(CommandTextSlots::kSlots).empty());
}

// A slot is written again only after the consumer hands it back: while every slot is in flight the
// main thread is refused rather than overwriting a text the consumer may be reading.
TEST(CommandTextSlots, SlotsInFlightAreNotReusedUntilReleased)
{
    CommandTextSlots slots;
    std::vector<std::int32_t> taken;
    for (int i = 0; i < CommandTextSlots::kSlots; ++i) {
        taken.push_back(slots.Put("/tmp/path" + std::to_string(i)));
        ASSERT_GE(taken.back(), 0);
    }
    EXPECT_EQ(slots.Put("/tmp/one too many"), -1);
    for (int i = 0; i < CommandTextSlots::kSlots; ++i)
        EXPECT_EQ(slots.Get(taken[static_cast<std::size_t>(i)]), "/tmp/path" + std::to_string(i));
    slots.Release(taken[2]);
    // Slot taken[2] is the only free one, so Put has to return exactly that number. The
    // neighbouring text is checked afterwards to show that the write stayed inside its slot.
    EXPECT_EQ(slots.Put("/tmp/again"), taken[2]);
    EXPECT_EQ(slots.Get(taken[2]), "/tmp/again");
    EXPECT_EQ(slots.Get(taken[1]), "/tmp/path1");
}

TEST(AudioCntrlNoteOnParams, RangeCheck)
{
    // Valid channels are 0 to 72 and valid notes 0 to 127, both ends included. The four groups of
    // 18 use channels 0 to 71, so 72 is one channel beyond them.
    AudioCntrlNoteOnParams p;
    p.channel = 72;
    p.note = 127;
    EXPECT_TRUE(p.HasValidRange());
    p.channel = 73;
    EXPECT_FALSE(p.HasValidRange());
    p.channel = -1;
    EXPECT_FALSE(p.HasValidRange());
    p.channel = 0;
    p.note = 128;
    EXPECT_FALSE(p.HasValidRange());
}

TEST(MixAtomicQueue, TwoThreadStressOfCommandRingCrossesCounterWrap)
{
    // The counters pass 2^32 after 5001 of the million pushes, so most of the run happens after
    // the wrap.
    stressTwoThreads<AudioCommand>(0xFFFFFFFFu - 5000u, 1000000);
}

TEST(MixAtomicQueue, TwoThreadStressOfEventRingCrossesCounterWrap)
{
    stressTwoThreads<AudioControlUIEvent>(0xFFFFFFFFu - 777u, 1000000);
}

TEST(MixAtomicQueue, PushAndPullNeverAllocateOrLock)
{
    // Both rings are built before the guarded scope opens, because make_unique itself allocates.
    // The result is checked after the scope has closed, so the test framework's own work is not
    // counted.
    auto commands = std::make_unique<MixAtomicQueue<AudioCommand>>();
    auto events = std::make_unique<MixAtomicQueue<AudioControlUIEvent>>();
    dvtest::resetRealtimeViolations();
    {
        dvtest::RealtimeScope scope;
        AudioCommand c;
        AudioControlUIEvent e;
        // With nothing pulled during the loop, 1024 pushes succeed on each ring and 1976 are
        // refused, so both outcomes run under the guard.
        for (int i = 0; i < 3000; ++i) { // includes refused pushes on a full ring
            c.noteId = i;
            commands->PushItem(c);
            events->PushItem(e);
        }
        while (commands->PullItem(c)) {}
        while (events->PullItem(e)) {}
    }
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
}

TEST(AudioCommandSender, DefersWhatMustNotBeLostAndSendsItFirstNextTick)
{
    // The counters start 16 below 2^32, so the wrap falls inside the first 1024 commands.
    auto ring = std::make_unique<MixAtomicQueue<AudioCommand>>(0xFFFFFFF0u);
    AudioCommandSender sender(*ring);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(sender.PushOrDefer(command(engine::cmd::kStartNote, i)), AudioCommandSender::Result::Sent);

    // Full ring: a note-on is dropped; note-off, stop and mute wait in order.
    EXPECT_EQ(sender.PushOrDefer(command(engine::cmd::kStartNote, 5000)),
              AudioCommandSender::Result::Dropped);
    EXPECT_EQ(sender.PushOrDefer(command(engine::cmd::kStopNote, 5001)),
              AudioCommandSender::Result::Deferred);
    EXPECT_EQ(sender.PushOrDefer(command(engine::cmd::kStopPlayback, 5002)),
              AudioCommandSender::Result::Deferred);
    EXPECT_EQ(sender.PushOrDefer(command(engine::cmd::kMuteChannel, 5003)),
              AudioCommandSender::Result::Deferred);
    EXPECT_EQ(sender.PushOrDefer(command(engine::cmd::kMuteGroup, 5004)),
              AudioCommandSender::Result::Deferred);
    EXPECT_EQ(sender.GetDeferredCount(), 4u);
    EXPECT_EQ(sender.GetDroppedCount(), 1u);

    // The render side drains two records: the next push first flushes what waits, and a droppable command
    // may not overtake the waiting ones.
    AudioCommand out;
    // Two free slots go to 5001 and 5002, which leaves the ring full again with 5003 and 5004
    // waiting. The range mark 6000 is therefore dropped even though there was room when it
    // arrived, and 6001 joins the queue as the third.
    ASSERT_TRUE(ring->PullItem(out));
    ASSERT_TRUE(ring->PullItem(out));
    EXPECT_EQ(sender.PushOrDefer(command(engine::cmd::kMarkSubmitRangeEnd, 6000)),
              AudioCommandSender::Result::Dropped);
    EXPECT_EQ(sender.GetDeferredCount(), 2u);
    EXPECT_EQ(sender.PushOrDefer(command(engine::cmd::kReleaseAllNotes, 6001)),
              AudioCommandSender::Result::Deferred);

    // Drain everything, then the tick flushes the rest in order.
    std::vector<std::int32_t> ids;
    while (ring->PullItem(out)) ids.push_back(out.noteId);
    EXPECT_EQ(sender.FlushDeferred(), 3);
    while (ring->PullItem(out)) ids.push_back(out.noteId);
    // 1022 records are left of the original 1024 after two pulls, then come the 2 flushed early
    // and the 3 flushed now. The original ids run from 2 to 1023, so 1023 sits at index 1021.
    ASSERT_EQ(ids.size(), 1022u + 2u + 3u);
    EXPECT_EQ(ids[1021], 1023);
    EXPECT_EQ((std::vector<std::int32_t>(ids.end() - 5, ids.end())),
              (std::vector<std::int32_t>{5001, 5002, 5003, 5004, 6001}));
    EXPECT_EQ(sender.GetDeferredCount(), 0u);
    EXPECT_EQ(sender.PushOrDefer(command(engine::cmd::kStartNote, 7000)), AudioCommandSender::Result::Sent);
    // The two drops are note start 5000 and range mark 6000; deferred commands do not count as
    // dropped.
    EXPECT_EQ(sender.GetDroppedCount(), 2u);
}

TEST(AudioCommandSender, StateCommandsWaitOnAFullRingTimedStartsAreDropped)
{
    // Losing a start, tempo, beat reset, recording or mixdown start leaves the render side in the wrong
    // state for good (a mixdown that never finishes); a lost note start or range mark is only one note.
    struct Case
    {
        std::int32_t kind;
        bool kept;
    };
    const auto cases = std::to_array<Case>({{engine::cmd::kStartPlayback, true},
                                            {engine::cmd::kSetNextMusicStartTime, true},
                                            {engine::cmd::kSetBpm, true},
                                            {engine::cmd::kStartStreamRecording, true},
                                            {engine::cmd::kBeginExporting, true},
                                            {engine::cmd::kSetNoteRepeatDownbeat, true},
                                            {engine::cmd::kSetOutputLatency, true},
                                            {engine::cmd::kSetRoutingConnected, true},
                                            {engine::cmd::kStopStreamRecording, true},
                                            {engine::cmd::kStartNote, false},
                                            {engine::cmd::kStartNoteRepeat, false},
                                            {engine::cmd::kStartStreamPlayback, false},
                                            {engine::cmd::kMarkSubmitRangeEnd, false}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        auto ring = std::make_unique<MixAtomicQueue<AudioCommand>>();
        AudioCommandSender sender(*ring);
        while (!ring->IsFull()) ASSERT_TRUE(ring->PushItem(command(engine::cmd::kStartNote, 0)));
        EXPECT_EQ(sender.PushOrDefer(command(c.kind, 1)),
                  c.kept ? AudioCommandSender::Result::Deferred : AudioCommandSender::Result::Dropped);
        AudioCommand out;
        while (ring->PullItem(out)) {}
        EXPECT_EQ(sender.FlushDeferred(), c.kept ? 1 : 0);
        // A dropped command leaves the ring empty, so the pull fails and the stale kind in out is
        // not compared. A kept one must come out with its own kind, not as one of the filler
        // notes.
        EXPECT_EQ(ring->PullItem(out) && out.kind == c.kind, c.kept);
    }
}

TEST(AudioCommandSender, RefusesOutOfRangeChannelsGroupsAndNotes)
{
    auto ring = std::make_unique<MixAtomicQueue<AudioCommand>>();
    AudioCommandSender sender(*ring);
    struct Case
    {
        std::int32_t kind, channel, note;
        bool ok;
    };
    // What is valid depends on the kind. Channel -1 is accepted for ending or changing a repeat
    // and for releasing all notes, but not for starting or stopping a note. A group mute reads the
    // channel field as a group from 0 to 3, and an export may put 441000 there.
    for (auto c : std::to_array<Case>({{engine::cmd::kStartNote, 72, 127, true},
                                       {engine::cmd::kStartNote, 73, 60, false},
                                       {engine::cmd::kStopNote, -1, 60, false},
                                       {engine::cmd::kStopNote, 0, 128, false},
                                       {engine::cmd::kStartNoteRepeat, 5, -1, false},
                                       {engine::cmd::kEndNoteRepeat, -1, 60, true},
                                       {engine::cmd::kEndNoteRepeat, -2, 60, false},
                                       {engine::cmd::kChangeNoteRepeat, 5, -1, true},
                                       {engine::cmd::kChangeNoteRepeat, -1, -1, true},
                                       {engine::cmd::kChangeNoteRepeat, 5, 128, false},
                                       {engine::cmd::kReleaseAllNotes, -1, 0, true},
                                       {engine::cmd::kReleaseAllNotes, -2, 0, false},
                                       {engine::cmd::kMuteChannel, 72, 1, true},
                                       {engine::cmd::kMuteChannel, 73, 1, false},
                                       {engine::cmd::kMuteGroup, 3, 1, true},
                                       {engine::cmd::kMuteGroup, 4, 1, false},
                                       {engine::cmd::kStartStreamPlayback, -1, 0, false},
                                       {engine::cmd::kBeginExporting, 441000, 0, true},
                                       {engine::cmd::kSetBpm, 1, 0, true}})) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " channel " << c.channel << " note " << c.note);
        AudioCommand cmd = command(c.kind, 1);
        cmd.channel = c.channel;
        cmd.note = c.note;
        EXPECT_EQ(sender.PushOrDefer(cmd),
                  c.ok ? AudioCommandSender::Result::Sent : AudioCommandSender::Result::Rejected);
    }
    // Of the 19 rows, 10 are refused and 9 reach the ring. That is far below its 1024 slots, so a
    // full ring cannot be the cause of any refusal.
    EXPECT_EQ(sender.GetRejectedCount(), 10u);
    EXPECT_EQ(ring->GetCount(), 9u);
}
