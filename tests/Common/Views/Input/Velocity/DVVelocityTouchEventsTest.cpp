// The pool of live velocity events with an injected clock, and the touch events against the application's
// session: lines on the live bar and the sequencer's note-repeat velocity.
#include "Common/Views/Input/Velocity/DVVelocityTouchEvents.h"

#include "platform/ui/Touch.h"
#include "tests/Common/Views/Input/Velocity/VelocitySession.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace ui;
using velocitytest::VelocitySession;

namespace {

struct Pool
{
    // Declared before the queue, because members are initialised in order and the queue is built
    // from this clock. Both share it, so a test that moves the clock also ages the slots.
    std::shared_ptr<foundation::ManualClock> clock = std::make_shared<foundation::ManualClock>();
    DVVelocityEventsQueue queue{clock};
    Pool() { clock->advanceTo(1000); }
};

} // namespace

TEST(VelocityEventsQueue, FullOfFlashSlotsReusesTheFirstOneOldEnoughOrElseTheOldest)
{
    struct Age
    {
        int slot;
        double seconds;
    };
    // A scan in slot order stops at the first flash older than 0.7 s, and the oldest is taken only
    // when there is none. So slot 3 at 0.75 s wins over slot 10 at 2.0 s, and slot 9 at 0.71 s
    // wins over slot 2 at 0.69 s. Equal ages go to the lowest slot.
    const struct
    {
        const char* name;
        std::vector<Age> ages; // every other slot is 0.1 s old
        int expected;
    } cases[] = {
        {"all young: slot 0", {}, 0},
        {"the oldest young one", {{7, 0.5}, {12, 0.6}, {30, 0.55}}, 12},
        {"the first one older than 0.7 s, not the oldest", {{3, 0.75}, {10, 2.0}}, 3},
        {"an old one beats an older young candidate before it", {{2, 0.69}, {9, 0.71}}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool;
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(pool.queue.addFlashNoteEvent(i % 16, 100), i) << "the empty slots go first, in order";
            pool.clock->advanceBy(0.001);
        }
        pool.clock->advanceBy(1);
        // The ages are written straight into the slots, in place of the times they got while the
        // pool was filled. The second loop then overrides the few slots that the case names.
        for (int i = 0; i < 40; ++i) pool.queue.getVelocityEvent(i).time = pool.clock->now() - 0.1;
        for (const Age& a : c.ages) pool.queue.getVelocityEvent(a.slot).time = pool.clock->now() - a.seconds;
        EXPECT_EQ(pool.queue.addFlashNoteEvent(3, 100), c.expected);
        EXPECT_TRUE(pool.queue.getVelocityEvent(c.expected).isFlash);
    }
}

TEST(VelocityEventsQueue, HeldNotesAndFingersKeepTheirSlots)
{
    Pool pool;
    // Two presses of one channel: each release frees the lower slot first.
    const int a = pool.queue.addNoteEvent(5, 90);
    const int b = pool.queue.addNoteEvent(5, 91);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(pool.queue.removeNoteEvent(5), a);
    EXPECT_EQ(pool.queue.removeNoteEvent(5), b);
    EXPECT_EQ(pool.queue.removeNoteEvent(5), -1) << "nothing left to free";

    // A flash slot is freed, but reports -1 so no second fade starts.
    const int flash = pool.queue.addFlashNoteEvent(7, 80);
    EXPECT_EQ(pool.queue.removeNoteEvent(7), -1);
    EXPECT_FALSE(pool.queue.getVelocityEvent(flash).isFilled);

    // A finger's slot is not a note's, whatever its channel.
    Touch finger;
    // The releases above emptied the pool, so the finger gets slot 0. The 39 notes added below
    // then fill slots 1 to 39, and all 40 are held.
    const int held = pool.queue.addEvent(&finger, 0, 64, 60, 7, true);
    EXPECT_EQ(pool.queue.removeNoteEvent(7), -1);
    EXPECT_EQ(pool.queue.getIndexForTouch(&finger), held);
    EXPECT_EQ(pool.queue.getIndexForTouch(nullptr), -1);

    // Held slots are never taken over while a free or flash slot exists; a pool of nothing but held slots
    // gives slot 0.
    for (int i = 0; i < 39; ++i) pool.queue.addNoteEvent(1, 64);
    EXPECT_EQ(pool.queue.getFreeIndex(), 0);
    // Age does not matter for held slots: after 5 s, far past the 0.7 s that frees a flash for
    // reuse, the answer is still slot 0.
    pool.clock->advanceBy(5);
    EXPECT_EQ(pool.queue.getFreeIndex(), 0);

    const int freed = pool.queue.removeEvent(*pool.queue.getVelocityEventByTouch(&finger));
    EXPECT_EQ(freed, held);
    // A freed slot is marked with velocity -1, so a caller that needs the old velocity has to copy
    // it before the removal.
    EXPECT_EQ(pool.queue.getVelocityEvent(freed).velocity, -1);
    EXPECT_EQ(pool.queue.getFreeIndex(), held);
    EXPECT_EQ(pool.queue.getVelocityEventByTouch(&finger), nullptr);
}

// Puts the touch events on a real live bar with a touch height of 254, so heights 10, 127 and 244
// stand for velocities 127, 64 and 0. The clock is injected and does not move with pump() or the
// host's animations.
class VelocityTouchEventsTest : public VelocitySession
{
protected:
    void SetUp() override
    {
        VelocitySession::SetUp();
        bar = make<DVVelocityLiveBarView>(Rect(10, 10, 80, 254 + 29));
        screen->view().addSubview(bar);
        host->runUntilIdle();
        // One line for each slot, because a slot's index is also the index of its line. The colour
        // comes after this, since it is what gives the new lines their image.
        bar->setMaxEvents(DVVelocityEventsQueue::kSlotCount);
        bar->setColor(Color::white());
        events = std::make_unique<DVVelocityTouchEvents>(bar.get(), clock);
        clock->advanceTo(50);
    }
    void TearDown() override
    {
        // The events were given a bare pointer to the bar, so they go first, then the bar, and the
        // session last.
        events.reset();
        bar.reset();
        VelocitySession::TearDown();
    }
    double lineAlpha(int index) { return bar->line(index)->alpha(); }

    std::shared_ptr<foundation::ManualClock> clock = std::make_shared<foundation::ManualClock>();
    Ref<DVVelocityLiveBarView> bar;
    std::unique_ptr<DVVelocityTouchEvents> events;
};

TEST_F(VelocityTouchEventsTest, AFingerSteersTheRepeatVelocityAndLiftingRestoresTheDefault)
{
    ProjectInfo::get().getGroup(0)->setCurrentChannel(4);
    channel(0, 4).setVelocity(70);
    channel(0, 4).setNote(48);
    // Without the arpeggiator a finger's line is flashed, with it the line is held. The alpha read
    // here is the target and not the visible value, so a flash already reads 0 just after the
    // touch.
    const struct
    {
        bool arp;
        double alphaAfterDown; // the model value: flashed lines head for 0 at once
    } modes[] = {{false, 0}, {true, 1}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.arp);
        session->SetArpEnabled(0, m.arp);
        Touch finger;
        // The second argument is a height in the touch area, not a velocity: height 127 is the
        // middle of the bar and gives 63.5, rounded to 64.
        const DVVelocityEvent& slot = events->addEvent(&finger, 127); // velocity 64
        EXPECT_EQ(slot.velocity, 64);
        EXPECT_EQ(slot.channel, 4);
        EXPECT_EQ(slot.note, 48);
        EXPECT_TRUE(slot.isUser);
        EXPECT_EQ(repeatVelocity(), 64);
        EXPECT_EQ(lineAlpha(slot.index), m.alphaAfterDown);

        events->moveNoteRepeatEvent(&finger, 10);
        EXPECT_EQ(repeatVelocity(), 127);
        EXPECT_EQ(bar->line(slot.index)->frame(), bar->lineFrameForVeclocity(127));

        // Sideways (the same height) sends nothing: the engine keeps what another source set meanwhile.
        session->GetSequencer()->GetArpPlayer(0).SetVelocity(33);
        events->moveNoteRepeatEvent(&finger, 10);
        EXPECT_EQ(repeatVelocity(), 33);

        // Receives the slot's contents from before it is cleared. That is why its velocity is
        // still 127, the last one the finger moved to, while its index can still be used to find
        // the line.
        DVVelocityEvent removed;
        EXPECT_TRUE(events->removeEvent(&finger, &removed));
        EXPECT_EQ(removed.velocity, 127);
        EXPECT_EQ(repeatVelocity(), 70) << "back to the sound's default velocity";
        EXPECT_EQ(lineAlpha(removed.index), 0);
        EXPECT_FALSE(events->removeEvent(&finger)) << "a second lift finds no slot";
        EXPECT_EQ(events->touchCount(), 0u);
        host->flushAnimations();
    }
}

TEST_F(VelocityTouchEventsTest, NotesOfPadsHoldOrFlashLinesAtTheDefaultVelocity)
{
    channel(0, 2).setVelocity(101);
    const double y101 = bar->lineFrameForVeclocity(101).minY();

    session->SetArpEnabled(0, false);
    events->notePressed(2);
    EXPECT_EQ(bar->line(0)->frame().minY(), y101);
    EXPECT_TRUE(events->queue().getVelocityEvent(0).isFlash);
    events->noteUnpressed(2);
    EXPECT_FALSE(events->queue().getVelocityEvent(0).isFilled);

    session->SetArpEnabled(0, true);
    events->notePressed(2);
    EXPECT_EQ(lineAlpha(0), 1) << "the freed slot 0 is taken again and held";
    events->noteUnpressed(2);
    EXPECT_EQ(lineAlpha(0), 0) << "a held line fades on release";

    // Slot 0 was freed by the release, so it is taken again at once, although its line has not
    // finished fading.
    events->addFlashEvent(20);
    EXPECT_EQ(bar->line(0)->frame(), bar->lineFrameForVeclocity(20));
    host->flushAnimations();
}

TEST_F(VelocityTouchEventsTest, RemovingAllFingersReportsEveryRemovedSlot)
{
    std::array<Touch, 3> fingers;
    // The heights 10, 60 and 110 give velocities 127, 100 and 73. Each touch is known by its
    // address, so the array must stay in place until the fingers are removed.
    for (std::size_t i = 0; i < fingers.size(); ++i) events->addEvent(&fingers[i], 10.0 + 50 * i);
    std::vector<int> velocities;
    // The block sees each event with its velocity still in it, before the slot is reset.
    events->removeAllEventsWithBlock([&](const DVVelocityEvent* e) { velocities.push_back(e->velocity); });
    EXPECT_EQ(velocities.size(), 3u);
    EXPECT_EQ(velocities[0], 127);
    EXPECT_EQ(events->touchCount(), 0u);
    host->flushAnimations();
}
