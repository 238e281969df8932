#pragma once
// The fixed pool of live velocity events behind the Live Play bar: 40 slots, slot i always drawn by the
// bar's line i. A slot is empty, filled (held by a finger or a held note) or filled-flash (its line fades
// by itself, and the slot may be reused once it is 0.7 s old). Times come from the clock the pool is given,
// the main run loop's by default. Main thread only.
#include "Common/Views/Input/Pads/DVVelocityEvent.h"
#include "platform/foundation/RunLoop.h"

#include <array>
#include <memory>

class DVVelocityEventsQueue
{
public:
    static constexpr int kSlotCount = 40;
    // A flash slot older than this (compared in single precision) is taken before any other.
    static constexpr float kFlashReuseSeconds = 0.7f;

    explicit DVVelocityEventsQueue(std::shared_ptr<foundation::Clock> clock = nullptr);

    // The slot to take next: the first empty one, else the first flash slot older than 0.7 s, else the
    // oldest flash slot, else slot 0.
    int getFreeIndex() const;
    // Takes that slot: filled, not flash, no finger, channel -1, time now; other fields keep their values.
    DVVelocityEvent& getFreeEvent();
    int addEvent(const ui::Touch* touch, int group, int velocity, int note, int channel, bool isUser);
    // A note of a pad or key; the slot keeps the channel index within the group.
    int addNoteEvent(int channelIndex, int velocity);
    int addFlashNoteEvent(int channelIndex, int velocity);
    int addFlashEvent();
    void updateEvent(DVVelocityEvent& event, const ui::Touch* touch, int velocity);
    int removeEvent(DVVelocityEvent& event);
    // Frees the first filled slot without a finger that holds the channel index; -1 when none matched or
    // when the freed slot was a flash event (its line is fading already).
    int removeNoteEvent(int channelIndex);
    int getIndexForTouch(const ui::Touch* touch) const;
    DVVelocityEvent& getVelocityEvent(int index) { return m_events[static_cast<std::size_t>(index)]; }
    const DVVelocityEvent& getVelocityEvent(int index) const
    {
        return m_events[static_cast<std::size_t>(index)];
    }
    DVVelocityEvent* getVelocityEventByTouch(const ui::Touch* touch);
    void markEventAsFree(int index);

private:
    double now() const;

    std::array<DVVelocityEvent, kSlotCount> m_events{};
    std::shared_ptr<foundation::Clock> m_clock;
};
