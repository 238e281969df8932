/*
 * Holds the feature switches read from a property list and answers queries about them from memory.
 * The constructor and each reloadFeatures call read the file, replace the held array under the
 * mutex and then post the notification. Queries take the same mutex, so they can come from other
 * threads during a reload.
 */
#include "Common/Utils/DVFeatureToggleManager.h"

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/PropertyList.h"

#include <utility>

DVFeatureToggleManager& DVFeatureToggleManager::instance()
{
    static DVFeatureToggleManager manager;
    return manager;
}

DVFeatureToggleManager::DVFeatureToggleManager()
{
    reloadFeatures();
}

void DVFeatureToggleManager::reloadFeatures()
{
    {
        // The old switches go before the file is read, so until the second locked block every
        // feature reads as off. The reading itself is done unlocked, and queries do not wait for
        // the disk.
        std::lock_guard lock(m_mutex);
        m_togglesTurnedOn.reset();
    }
    const std::string path =
        foundation::appendingPathComponent(ConstStrings::sharedString().documentsPath(), kFileName);
    std::optional<foundation::Array> read;
    if (foundation::fileExists(path)) {
        foundation::Value root;
        // A parse error, like a root of another kind, leaves nothing held; it is not reported.
        if (foundation::readPropertyListFile(path, root)) {
            if (const foundation::Array* array = root.getArray()) read = *array;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_togglesTurnedOn = std::move(read);
    }
    // Posted with the mutex free, so an observer can call getFeatureState at once.
    foundation::NotificationCenter::defaultCenter().post(kDVResetFeatureToggles);
}

bool DVFeatureToggleManager::getFeatureState(std::string_view featureName) const
{
    std::lock_guard lock(m_mutex);
    if (!m_togglesTurnedOn) return false;
    for (const foundation::Value& entry : *m_togglesTurnedOn) {
        const foundation::Dictionary* dict = entry.getDictionary();
        if (dict == nullptr || dict->empty()) continue;
        const foundation::Value* id = dict->find("ID");
        const foundation::Value* enabled = dict->find("enabled");
        if (id == nullptr || enabled == nullptr) continue;
        const std::string* name = id->getString();
        const bool* on = enabled->getBool();
        if (name == nullptr || on == nullptr) continue;
        // The first complete match decides: with "A" false followed by "A" true, the answer is
        // false.
        if (*name == featureName) return *on;
    }
    return false;
}

std::optional<foundation::Array> DVFeatureToggleManager::togglesTurnedOn() const
{
    std::lock_guard lock(m_mutex);
    return m_togglesTurnedOn;
}
