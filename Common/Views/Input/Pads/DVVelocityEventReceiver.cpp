/*
 * Listens for the velocity page's press and unpress notifications and passes a private copy of
 * each decoded event to the owner's blocks. The blocks are optional, and without one the note
 * state is still updated.
 */
#include "Common/Views/Input/Pads/DVVelocityEventReceiver.h"

#include "Common/Views/Input/Pads/DVVelocityEventPackage.h"

#include <string>

DVVelocityEventReceiver::~DVVelocityEventReceiver()
{
    // The observers capture this, so they must be gone before the object is.
    deactivate();
}

void DVVelocityEventReceiver::activate()
{
    // A page activated twice must not play every note twice.
    if (m_active) return;
    m_active = true;
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The last argument tags the observer with this object, which is how deactivate finds it
    // again.
    center.addObserver(
        std::string(kDVVelocityDidPressNotification),
        [this](const foundation::Notification& n) { processVelocityPressNotification(n); }, this);
    center.addObserver(
        std::string(kDVVelocityDidUnpressNotification),
        [this](const foundation::Notification& n) { processVelocityUnpressNotification(n); }, this);
}

void DVVelocityEventReceiver::deactivate()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    m_active = false;
}

void DVVelocityEventReceiver::processVelocityPressNotification(const foundation::Notification& notification)
{
    const auto event = DVVelocityEventPackage::eventForNotification(&notification);
    if (!event) return;
    // The copy and the note state are set before the block runs, so a block that asks the receiver
    // sees the new event. The pointer it gets is to this one copy, which the next event
    // overwrites.
    _localCopy = *event;
    _isNoteOn = true;
    _noteNumber = _localCopy.note;
    if (_noteOn) _noteOn(&_localCopy);
}

void DVVelocityEventReceiver::processVelocityUnpressNotification(const foundation::Notification& notification)
{
    // Without an event there is no note to end: releasing the zeroed channel would cut another sound.
    const auto event = DVVelocityEventPackage::eventForNotification(&notification);
    if (!event) return;
    _localCopy = *event;
    // _noteNumber is left alone, so it still names the note last pressed.
    _isNoteOn = false;
    if (_noteOff) _noteOff(&_localCopy);
}

void DVVelocityEventReceiver::fireNoteOff()
{
    // The state is not tested first, so the caller decides whether a note is there to end.
    _isNoteOn = false;
    if (_noteOff) _noteOff(&_localCopy);
}
