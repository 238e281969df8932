#pragma once
// Switches features on from Documents/"FeatureToggles.plist", a property list (XML or binary) that the user
// or a tester places in the file-sharing folder: an array of dictionaries {"ID": text, "enabled": boolean}.
// Without the file every feature is off. The file is read again each time the application becomes active.
// Nothing ever writes it.
//
// A root that is not an array counts as no toggles; entries that are not dictionaries, and entries whose
// "ID" is not a text or whose "enabled" is not a boolean, are skipped.

#include "platform/foundation/Value.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// Posted (object nil, no user info) on the reading thread after every read, even when the file is absent.
inline constexpr const char* kDVResetFeatureToggles = "DVResetFeatureToggles";

class DVFeatureToggleManager
{
public:
    static constexpr const char* kFileName = "FeatureToggles.plist";

    // The shared manager; created once, reading the file. Any thread.
    static DVFeatureToggleManager& instance();

    DVFeatureToggleManager(const DVFeatureToggleManager&) = delete;
    DVFeatureToggleManager& operator=(const DVFeatureToggleManager&) = delete;

    // Drops what was held, reads the file again and posts "DVResetFeatureToggles". Main thread (on
    // activation).
    void reloadFeatures();

    // The "enabled" flag of the first complete entry whose "ID" equals the name (case-sensitive); false when
    // none matches or nothing is held. Any thread.
    bool getFeatureState(std::string_view featureName) const;

    // The array held from the last read; nullopt when the file was absent or unreadable. Any thread.
    std::optional<foundation::Array> togglesTurnedOn() const;

private:
    friend struct DVFeatureToggleManagerTestAccess; // tests create fresh managers to watch the first read
    DVFeatureToggleManager();

    mutable std::mutex m_mutex;
    std::optional<foundation::Array> m_togglesTurnedOn;
};
