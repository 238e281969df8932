#pragma once
// Turns fingers on the Live Play bar and notes of pads and keys into slots of the event pool and lines on
// the live bar, and steers the sequencer's note-repeat velocity while a finger slides. The velocity page
// posts the slots it is given ("DVVelocityDidPress", "DVVelocityDidUnpress"); the active input page plays
// them. Main thread only.
#include "Common/Views/Input/Velocity/DVVelocityBarView.h"
#include "Common/Views/Input/Velocity/DVVelocityEventsQueue.h"

#include <functional>
#include <vector>

namespace ui {
class Touch;
}

class DVVelocityTouchEvents
{
public:
    // The live bar is not owned and must outlive the events.
    explicit DVVelocityTouchEvents(DVVelocityLiveBarView* liveBar,
                                   std::shared_ptr<foundation::Clock> clock = nullptr);

    // A finger lands at y (in the bar's touch area); returns its slot.
    const DVVelocityEvent& addEvent(const ui::Touch* touch, double y);
    const DVVelocityEvent& addEvent(const ui::Touch& touch);
    // The finger moved to y; fingers without a slot are ignored.
    void moveNoteRepeatEvent(const ui::Touch* touch, double y);
    void moveNoteRepeatEvent(const ui::Touch& touch);
    // The finger lifted: NO without a slot; otherwise the slot is copied into `removed` and freed.
    bool removeEvent(const ui::Touch* touch, DVVelocityEvent* removed = nullptr);
    void removeAllEvents() { removeAllEventsWithBlock({}); }
    void removeAllEventsWithBlock(const std::function<void(const DVVelocityEvent*)>& block);
    // A flash line at the velocity (the engine's last note-on velocity changed).
    void addFlashEvent(int velocity);
    // A pad or key of the current group (its channel index) went down or up.
    void notePressed(int channelIndex);
    void noteUnpressed(int channelIndex);

    const DVVelocityEventsQueue& queue() const { return m_velocityEvents; }
    std::size_t touchCount() const { return m_touches.size(); }

private:
    double yInBar(const ui::Touch& touch) const;

    DVVelocityLiveBarView* m_liveBar;
    DVVelocityEventsQueue m_velocityEvents;
    std::vector<const ui::Touch*> m_touches;
};
