/*
 * Keeps fingers, pool slots and live bar lines in step. A press takes a slot from the pool, and
 * the slot's index then names the line to draw, move or hide, so both sides must be given the same
 * index. Fingers are also kept in m_touches, so that all of them can be released without searching
 * the pool. Fingers feed their velocity to the sequencer's note repeat as they land and slide, and
 * hand it back to the channel's own velocity when they lift; pad and key notes touch slots and
 * lines alone.
 */
#include "Common/Views/Input/Velocity/DVVelocityTouchEvents.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace {

// The selected sound: the keys channel in keys mode, otherwise the current pad's channel.
MidiChannel* currentChannel()
{
    ProjectInfo& project = ProjectInfo::get();
    GroupInfo* group = project.getGroup(project.getCurrentGroup());
    return group != nullptr ? group->getMidiChannel(-1) : nullptr;
}

bool selectedGroupArpOn()
{
    return g_sessionMgr != nullptr && g_sessionMgr->GetArpEnabled();
}

void setRepeatVelocity(int channel, int note, int velocity)
{
    if (g_sessionMgr == nullptr || g_sessionMgr->GetSequencer() == nullptr) return;
    g_sessionMgr->GetSequencer()->changeBeatNoteRepeatVelocity(channel, note, velocity);
}

} // namespace

// The reserve covers one finger per pool slot, so the list does not reallocate until it holds more
// than 40.
DVVelocityTouchEvents::DVVelocityTouchEvents(DVVelocityLiveBarView* liveBar,
                                             std::shared_ptr<foundation::Clock> clock)
    : m_liveBar(liveBar), m_velocityEvents(std::move(clock))
{
    m_touches.reserve(DVVelocityEventsQueue::kSlotCount);
}

double DVVelocityTouchEvents::yInBar(const ui::Touch& touch) const
{
    return touch.locationIn(&m_liveBar->touchArea()).y;
}

const DVVelocityEvent& DVVelocityTouchEvents::addEvent(const ui::Touch& touch)
{
    return addEvent(&touch, yInBar(touch));
}

// Without a current channel the slot is still taken and its line drawn, with channel -1 and note
// 0. The returned reference is the pool's own slot, so its contents change once the slot is freed
// or taken again; copy it to keep it.
const DVVelocityEvent& DVVelocityTouchEvents::addEvent(const ui::Touch* touch, double y)
{
    const int velocity = m_liveBar->velocityForYPos(y);
    const int group = ProjectInfo::get().getCurrentGroup();
    MidiChannel* channel = currentChannel();
    const int channelNumber = channel != nullptr ? channel->getChannelNumber() : -1;
    const int note = channel != nullptr ? channel->getNote() : 0;
    const int index = m_velocityEvents.addEvent(touch, group, velocity, note, channelNumber, true);
    // With the arpeggiator on, the line stays until removeEvent hides it; otherwise it fades by
    // itself.
    if (g_sessionMgr != nullptr && g_sessionMgr->GetArpEnabled(group))
        m_liveBar->displayLine(index, velocity);
    else
        m_liveBar->flashLine(index, velocity);
    m_touches.push_back(touch);
    // A running note repeat or arpeggio continues at the finger's velocity.
    setRepeatVelocity(channelNumber, note, velocity);
    return m_velocityEvents.getVelocityEvent(index);
}

void DVVelocityTouchEvents::moveNoteRepeatEvent(const ui::Touch& touch)
{
    moveNoteRepeatEvent(&touch, yInBar(touch));
}

void DVVelocityTouchEvents::moveNoteRepeatEvent(const ui::Touch* touch, double y)
{
    DVVelocityEvent* event = m_velocityEvents.getVelocityEventByTouch(touch);
    if (event == nullptr) return;
    const int velocity = m_liveBar->velocityForYPos(y);
    // The line follows the finger on each move, while the sequencer and the slot are updated only
    // when the velocity differs from the slot's.
    m_liveBar->changeLine(event->index, velocity);
    if (velocity == event->velocity) return;
    setRepeatVelocity(event->channel, event->note, velocity);
    m_velocityEvents.updateEvent(*event, touch, velocity);
}

bool DVVelocityTouchEvents::removeEvent(const ui::Touch* touch, DVVelocityEvent* removed)
{
    DVVelocityEvent* event = m_velocityEvents.getVelocityEventByTouch(touch);
    if (event == nullptr) return false;
    if (selectedGroupArpOn()) m_liveBar->hideLineAnimated(event->index);
    MidiChannel* channel = currentChannel();
    // The note repeat falls back to the channel's own velocity; without a channel it keeps the
    // finger's last one.
    setRepeatVelocity(event->channel, event->note,
                      channel != nullptr ? channel->getVelocity() : event->velocity);
    // Copied before the pool frees the slot, because event points into the pool.
    if (removed != nullptr) *removed = *event;
    std::erase(m_touches, touch);
    m_velocityEvents.removeEvent(*event);
    return true;
}

void DVVelocityTouchEvents::removeAllEventsWithBlock(const std::function<void(const DVVelocityEvent*)>& block)
{
    // Iterates over a copy, since removeEvent erases from m_touches and would invalidate the
    // loop's iterators. The block's pointer refers to a local, valid during that call only.
    const std::vector<const ui::Touch*> touches = m_touches;
    for (const ui::Touch* touch : touches) {
        DVVelocityEvent removed;
        if (removeEvent(touch, &removed) && block) block(&removed);
    }
}

void DVVelocityTouchEvents::addFlashEvent(int velocity)
{
    m_liveBar->flashLine(m_velocityEvents.addFlashEvent(), velocity);
}

void DVVelocityTouchEvents::notePressed(int channelIndex)
{
    ProjectInfo& project = ProjectInfo::get();
    GroupInfo* group = project.getGroup(project.getCurrentGroup());
    MidiChannel* channel = group != nullptr ? group->getMidiChannel(channelIndex) : nullptr;
    const int velocity = channel != nullptr ? channel->getVelocity() : 0;
    if (selectedGroupArpOn())
        m_liveBar->displayLine(m_velocityEvents.addNoteEvent(channelIndex, velocity), velocity);
    else
        m_liveBar->flashLine(m_velocityEvents.addFlashNoteEvent(channelIndex, velocity), velocity);
}

// The kind of slot taken at the press decides here, not the arpeggiator's present state: index -1
// leaves a fading line alone.
void DVVelocityTouchEvents::noteUnpressed(int channelIndex)
{
    const int index = m_velocityEvents.removeNoteEvent(channelIndex);
    if (index != -1) m_liveBar->hideLineAnimated(index);
}
