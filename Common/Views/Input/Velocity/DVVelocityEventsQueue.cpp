/*
 * Hands out a fixed set of slots to velocity events from touches, notes and flashes, with the
 * slot's index as the handle callers keep. Each add method takes its slot through `getFreeEvent`,
 * which recycles one when none is free, so adding never fails. Removing an event only marks its
 * slot as free.
 */
#include "Common/Views/Input/Velocity/DVVelocityEventsQueue.h"

DVVelocityEventsQueue::DVVelocityEventsQueue(std::shared_ptr<foundation::Clock> clock)
    : m_clock(std::move(clock))
{
    for (int i = 0; i < kSlotCount; ++i) {
        DVVelocityEvent& e = getVelocityEvent(i);
        // Set once here; freeing and reusing a slot leave its index unchanged.
        e.index = i;
        e.isFilled = false;
        e.isFlash = false;
    }
}

double DVVelocityEventsQueue::now() const
{
    return m_clock ? m_clock->now() : foundation::RunLoop::main().now();
}

// Takes the first slot that is empty or holds a flash older than `kFlashReuseSeconds`. Failing
// that, the oldest flash goes: with flashes aged 0.1 and 0.2 s, both under the limit, the second
// is reused.
int DVVelocityEventsQueue::getFreeIndex() const
{
    const double t = now();
    int candidate = -1;
    float oldest = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        const DVVelocityEvent& e = getVelocityEvent(i);
        if (!e.isFilled) return i;
        const float age = static_cast<float>(t) - static_cast<float>(e.time);
        if (!e.isFlash) continue;
        if (age > kFlashReuseSeconds) return i;
        if (age > oldest) {
            oldest = age;
            candidate = i;
        }
    }
    // When no slot qualifies, slot 0 is taken over and its previous event is replaced.
    return candidate >= 0 ? candidate : 0;
}

// Resets only the fields set below; group, velocity, note and `isUser` are left to the caller.
DVVelocityEvent& DVVelocityEventsQueue::getFreeEvent()
{
    DVVelocityEvent& e = getVelocityEvent(getFreeIndex());
    e.isFilled = true;
    e.isFlash = false;
    e.touch = nullptr;
    e.channel = -1;
    e.time = now();
    return e;
}

int DVVelocityEventsQueue::addEvent(const ui::Touch* touch, int group, int velocity, int note, int channel,
                                    bool isUser)
{
    DVVelocityEvent& e = getFreeEvent();
    e.touch = touch;
    e.group = group;
    e.velocity = velocity;
    e.note = note;
    e.channel = channel;
    e.isUser = isUser;
    return e.index;
}

int DVVelocityEventsQueue::addNoteEvent(int channelIndex, int /*velocity*/)
{
    DVVelocityEvent& e = getFreeEvent();
    e.channel = channelIndex;
    return e.index;
}

int DVVelocityEventsQueue::addFlashNoteEvent(int channelIndex, int velocity)
{
    const int index = addNoteEvent(channelIndex, velocity);
    // Set after the add, because `getFreeEvent` clears the flag.
    getVelocityEvent(index).isFlash = true;
    return index;
}

int DVVelocityEventsQueue::addFlashEvent()
{
    DVVelocityEvent& e = getFreeEvent();
    e.isFlash = true;
    return e.index;
}

void DVVelocityEventsQueue::updateEvent(DVVelocityEvent& event, const ui::Touch* touch, int velocity)
{
    event.velocity = velocity;
    event.touch = touch;
    event.time = now();
}

int DVVelocityEventsQueue::removeEvent(DVVelocityEvent& event)
{
    markEventAsFree(event.index);
    return event.index;
}

// Frees the first matching slot and skips those owned by a touch. A flash is freed too but returns
// -1, the same as no match, so the caller gets an index only for a held note.
int DVVelocityEventsQueue::removeNoteEvent(int channelIndex)
{
    for (DVVelocityEvent& e : m_events) {
        if (!e.isFilled || e.touch != nullptr || e.channel != channelIndex) continue;
        const bool flash = e.isFlash;
        markEventAsFree(e.index);
        return flash ? -1 : e.index;
    }
    return -1;
}

int DVVelocityEventsQueue::getIndexForTouch(const ui::Touch* touch) const
{
    // Free slots and note events have a null touch, so a null argument would otherwise match one
    // of them.
    if (touch == nullptr) return -1;
    for (const DVVelocityEvent& e : m_events)
        if (e.touch == touch) return e.index;
    return -1;
}

DVVelocityEvent* DVVelocityEventsQueue::getVelocityEventByTouch(const ui::Touch* touch)
{
    const int index = getIndexForTouch(touch);
    return index < 0 ? nullptr : &getVelocityEvent(index);
}

void DVVelocityEventsQueue::markEventAsFree(int index)
{
    DVVelocityEvent& e = getVelocityEvent(index);
    e.isFilled = false;
    e.isFlash = false;
    // Must be cleared, because `getIndexForTouch` does not check `isFilled`.
    e.touch = nullptr;
    e.velocity = -1;
}
