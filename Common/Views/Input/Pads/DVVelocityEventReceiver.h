#pragma once
// What a pads page or a keyboard owns to play the selected sound from the velocity page's Live Play bar:
// while active, a press calls the owner's note-on block and an unpress its note-off block, each with a copy
// of the event, so the blocks read the values of the moment the finger landed or lifted even when the slot
// has been reused since. Main thread only.
#include "Common/Views/Input/Pads/DVVelocityEvent.h"
#include "platform/foundation/NotificationCenter.h"

#include <functional>

class DVVelocityEventReceiver
{
public:
    using Block = std::function<void(const DVVelocityEvent* event)>;

    DVVelocityEventReceiver() = default;
    ~DVVelocityEventReceiver();
    DVVelocityEventReceiver(const DVVelocityEventReceiver&) = delete;
    DVVelocityEventReceiver& operator=(const DVVelocityEventReceiver&) = delete;

    // Observes the press and unpress notifications of the default centre. Activating twice observes once.
    void activate();
    // Stops observing; also run on destruction.
    void deactivate();
    bool isActive() const { return m_active; }

    void processVelocityPressNotification(const foundation::Notification& notification);
    void processVelocityUnpressNotification(const foundation::Notification& notification);
    // Ends the live note with the copy kept from the last notification (the keyboard's key went up).
    void fireNoteOff();

    const Block& noteOn() const { return _noteOn; }
    void setNoteOn(Block block) { _noteOn = std::move(block); }
    const Block& noteOff() const { return _noteOff; }
    void setNoteOff(Block block) { _noteOff = std::move(block); }
    int noteNumber() const { return _noteNumber; }
    void setNoteNumber(int note) { _noteNumber = note; }
    bool isNoteOn() const { return _isNoteOn; }
    // The copy of the last event received.
    const DVVelocityEvent& localCopy() const { return _localCopy; }

private:
    DVVelocityEvent _localCopy;
    bool _isNoteOn = false;
    int _noteNumber = 0;
    Block _noteOn;
    Block _noteOff;
    bool m_active = false;
};
