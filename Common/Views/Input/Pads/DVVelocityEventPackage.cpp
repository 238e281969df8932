/*
 * Turns a velocity event into a notification and back. The sender's path is notification, which
 * packs the event through toDictionary; the receiver's is eventForNotification, which finds the
 * package and decodes it through fromDictionary. The two dictionary methods must agree on the key
 * names, since a misspelt integer key makes decoding fail and a misspelt flag or time silently
 * falls back to its default.
 */
#include "Common/Views/Input/Pads/DVVelocityEventPackage.h"

#include <string>

foundation::Dictionary DVVelocityEventPackage::toDictionary(const DVVelocityEvent& event)
{
    foundation::Dictionary d;
    d.set("isUser", event.isUser);
    d.set("isFilled", event.isFilled);
    d.set("isFlash", event.isFlash);
    d.set("group", event.group);
    d.set("velocity", event.velocity);
    d.set("note", event.note);
    d.set("channel", event.channel);
    d.set("index", event.index);
    d.set("time", event.time);
    return d;
}

std::optional<DVVelocityEvent> DVVelocityEventPackage::fromDictionary(const foundation::Dictionary& package)
{
    // A package missing a field is not one of ours.
    for (const char* key : {"group", "velocity", "note", "channel", "index"})
        if (!package.getInteger(key)) return std::nullopt;
    // The finger reference keeps its null default, as the package has no entry for it.
    DVVelocityEvent e;
    e.isUser = package.getBool("isUser").value_or(false);
    e.isFilled = package.getBool("isFilled").value_or(false);
    e.isFlash = package.getBool("isFlash").value_or(false);
    // These dereferences rely on the loop above: an integer read this way must also be in its key
    // list. The flags and the time are optional, so a package without "time" decodes with 0, while
    // one without "note" is rejected.
    e.group = static_cast<int>(*package.getInteger("group"));
    e.velocity = static_cast<int>(*package.getInteger("velocity"));
    e.note = static_cast<int>(*package.getInteger("note"));
    e.channel = static_cast<int>(*package.getInteger("channel"));
    e.index = static_cast<int>(*package.getInteger("index"));
    e.time = package.getDouble("time").value_or(0);
    return e;
}

foundation::Notification DVVelocityEventPackage::notification(std::string_view name,
                                                              const DVVelocityEvent& event)
{
    foundation::Notification n;
    n.name = std::string(name);
    n.userInfo.set(std::string(kDVVelocityEventPackageKey), toDictionary(event));
    return n;
}

std::optional<DVVelocityEvent>
DVVelocityEventPackage::eventForNotification(const foundation::Notification* notification)
{
    if (!notification) return std::nullopt;
    // The pointer refers into the notification, but the event is decoded to a value before
    // returning, so the result does not depend on the notification's lifetime.
    const foundation::Dictionary* package = notification->userInfo.getDictionary(kDVVelocityEventPackageKey);
    return package ? fromDictionary(*package) : std::nullopt;
}
