/*
 * Keeps one owned record per entry of the feature list and sorts raw pointers to those records
 * into an undiscovered and a discovered list. Three dictionaries in the user defaults, keyed by
 * feature ID, hold the discovered flags, the hidden flags and the completed steps; a change goes
 * into the record first, then the whole dictionary is written again from all records. Start-up
 * order matters: records are read, stored state is laid over them, and then they are sorted,
 * because sorting reads the flags. A finished last step runs through discover, which saves, moves
 * the record, posts the notification and reports to Analytics.
 */
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/FeatureDiscovery/DVFeaturePathMapper.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <string>

namespace {

DVFeatureManager::Environment& sharedEnvironment()
{
    static DVFeatureManager::Environment env;
    return env;
}

// Dictionary keys are text, so ID 12 is stored under "12". Another format would cut the link to
// progress already saved.
std::string keyFor(std::int32_t featureID)
{
    return std::to_string(featureID);
}

bool migrationAppInstalled(const DVFeatureManager::Environment& env)
{
    return env.migrationAppInstalled ? env.migrationAppInstalled()
                                     : UIApplicationDVAdditional::isDrumvaleMigrateInstalled();
}

foundation::UserDefaults& defaults()
{
    return foundation::UserDefaults::standard();
}

// Loads one boolean per record from the dictionary stored under defaultsKey.
template <typename Records, typename Set> void loadFlags(Records& features, const char* defaultsKey, Set set)
{
    defaults().synchronize();
    const std::optional<foundation::Dictionary> stored = defaults().dictionaryForKey(defaultsKey);
    for (auto& f : features) {
        // Each record is set, not just those with an entry: a missing dictionary or key gives
        // false. That is how a reset clears flags still held in memory.
        const foundation::Value* v = stored ? stored->find(keyFor(f->ID())) : nullptr;
        set(*f, v != nullptr && v->boolOr(false));
    }
}

// Stores YES for every record whose flag is set; the others get no entry.
template <typename Records, typename Get>
void saveFlags(const Records& features, const char* defaultsKey, Get get)
{
    // Starts empty, so an ID no longer in the feature list is left out of what is written. Records
    // sharing an ID share one key, which is true when one of them has the flag.
    foundation::Dictionary dict;
    for (const auto& f : features)
        if (get(*f)) dict.set(keyFor(f->ID()), true);
    defaults().setDictionary(defaultsKey, std::move(dict));
}

} // namespace

// The closures ask sharedEnvironment() at each call instead of copying it, so an environment set
// later still reaches the manager at its next sort.
DVFeatureManager& DVFeatureManager::instance()
{
    // Never destroyed: screens and the engine's handler may report steps until the process ends.
    static DVFeatureManager* shared = new DVFeatureManager(
        Environment{[] { return sharedEnvironment().has3DTouch && sharedEnvironment().has3DTouch(); },
                    [] { return migrationAppInstalled(sharedEnvironment()); }});
    return *shared;
}

void DVFeatureManager::setSharedEnvironment(Environment env)
{
    sharedEnvironment() = std::move(env);
}

// Posts no notification, but the final sort may already write the hidden dictionary.
DVFeatureManager::DVFeatureManager(Environment env) : m_env(std::move(env))
{
    deserializeFeatureList();
    loadDiscoveredInfoForFeatures(m_rawFeatures);
    loadStepsCompleteForFeatures(m_rawFeatures);
    loadHiddenForFeatures(m_rawFeatures);
    sortRawFeatures();
}

// Each failure logs and leaves m_rawFeatures empty. The mark methods then find no record and write
// nothing, so stored progress survives a run in which the list could not be read.
void DVFeatureManager::deserializeFeatureList()
{
    // With both flags false the name is looked up directly in the resources folder; a missing file
    // becomes the empty string tested below.
    const std::string path =
        DVFeaturePathMapper::mapPath(kDVNewFeaturesFileName, false, false).value_or(std::string());
    foundation::Data bytes;
    if (path.empty() || !foundation::readFileBytes(path, bytes)) {
        foundation::logMessage("Failure reading features %s",
                               path.empty() ? "(no such resource)" : path.c_str());
        return;
    }
    foundation::Value root;
    std::string error;
    if (!foundation::readPropertyList(bytes, root, &error)) {
        foundation::logMessage("Failure deserializing features %s", error.c_str());
        return;
    }
    const foundation::Array* list = root.getArray();
    if (list == nullptr) {
        foundation::logMessage("Failure deserializing features %s", "(the root is not an array)");
        return;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        // An entry that is not a dictionary describes no feature; the others keep their file positions.
        const foundation::Dictionary* dict = (*list)[i].getDictionary();
        if (dict == nullptr) continue;
        auto feature = std::make_unique<DVFeature>(*dict);
        // For a dictionary, a string and another dictionary the records get 0 and 2. The gap does
        // no harm, since this class uses the index just to compare positions.
        feature->setOriginalIndex(static_cast<std::int32_t>(i));
        m_rawFeatures.push_back(std::move(feature));
    }
}

void DVFeatureManager::loadDiscoveredInfoForFeatures(Records& features)
{
    loadFlags(features, kDVNewFeaturesDiscoveredKey, [](DVFeature& f, bool on) { f.setDiscovered(on); });
}

void DVFeatureManager::saveDiscoveredInfoForFeatures(const Records& features)
{
    saveFlags(features, kDVNewFeaturesDiscoveredKey, [](const DVFeature& f) { return f.discovered(); });
}

void DVFeatureManager::loadHiddenForFeatures(Records& features)
{
    loadFlags(features, kDVNewFeaturesHiddenKey, [](DVFeature& f, bool on) { f.setShouldBeHidden(on); });
}

void DVFeatureManager::saveHiddenForFeatures(const Records& features)
{
    saveFlags(features, kDVNewFeaturesHiddenKey, [](const DVFeature& f) { return f.shouldBeHidden(); });
}

void DVFeatureManager::loadStepsCompleteForFeatures(Records& features)
{
    defaults().synchronize();
    const std::optional<foundation::Dictionary> stored = defaults().dictionaryForKey(kDVNewFeaturesStepsKey);
    for (auto& f : features) {
        const foundation::Array* steps = stored ? stored->getArray(keyFor(f->ID())) : nullptr;
        // A record without a stored array is cleared rather than skipped, because a reset runs
        // this on records that still hold finished steps.
        if (steps != nullptr)
            f->setStepsComplete(*steps);
        else
            f->clearStepsComplete();
    }
}

void DVFeatureManager::saveStepsCompleteForFeatures(const Records& features)
{
    foundation::Dictionary dict;
    for (const auto& f : features) {
        // Unlike the flags, each record gets an entry even with no step done. A three-step feature
        // with its first step done is stored as true, false, false.
        foundation::Array steps(f->stepsComplete().begin(), f->stepsComplete().end());
        dict.set(keyFor(f->ID()), std::move(steps));
    }
    defaults().setDictionary(kDVNewFeaturesStepsKey, std::move(dict));
}

// A feature without requirements passes without the environment being asked.
bool DVFeatureManager::isListedOnThisDevice(const DVFeature& feature) const
{
    if (feature.requires3DTouch() && !(m_env.has3DTouch && m_env.has3DTouch())) return false;
    return !feature.requiresDrumvale1() || migrationAppInstalled(m_env);
}

// Rebuilds both lists from nothing; walking m_rawFeatures from front to back gives them file
// order. Skipped records stay in m_rawFeatures, so lookups by ID still find them.
void DVFeatureManager::sortRawFeatures()
{
    m_undiscoveredFeatures.clear();
    m_discoveredFeatures.clear();
    bool hiddenChanged = false;
    for (auto& f : m_rawFeatures) {
        // Comes before the prerequisite test, so a feature this device cannot list is not stored
        // as hidden and can appear at a later sort if the environment changes.
        if (f->shouldBeHidden() || !isListedOnThisDevice(*f)) continue;
        // An unknown ID counts as undiscovered and an empty list as fulfilled. A feature needing 3
        // and 7 is hidden when just 3 is discovered, even if the feature itself is already
        // discovered.
        if (const auto& ids = f->mustHaveDiscoveredIDs()) {
            const bool allDiscovered = std::all_of(
                ids->begin(), ids->end(), [this](std::int32_t id) { return featureWasDiscoveredForID(id); });
            // Stored: the feature stays out of the lists from now on, even once its prerequisites are
            // discovered, until a reset and the next start.
            if (!allDiscovered) {
                hiddenChanged |= setHidden(f->ID());
                continue;
            }
        }
        (f->discovered() ? m_discoveredFeatures : m_undiscoveredFeatures).push_back(f.get());
    }
    // One write of the settings file for all the features hidden by this sort.
    if (hiddenChanged) saveHiddenForFeatures(m_rawFeatures);
}

void DVFeatureManager::markFeatureStepComplete(std::int32_t featureID, std::int32_t stepIndex)
{
    // Passes over discovered records, so a second record with the same ID could still take the
    // step.
    const auto it = std::find_if(m_rawFeatures.begin(), m_rawFeatures.end(), [featureID](const auto& f) {
        return f->ID() == featureID && !f->discovered();
    });
    if (it == m_rawFeatures.end()) return;
    DVFeature& feature = **it;
    std::vector<bool>& steps = feature.stepsComplete();
    // A feature without steps refuses each index here and so can only be discovered through
    // markFeatureAsDiscovered.
    if (stepIndex < 0 || static_cast<std::size_t>(stepIndex) >= steps.size()) return;
    if (steps[static_cast<std::size_t>(stepIndex)]) return;
    // The first step done starts the discovery timer.
    if (!feature.anyStepsComplete()) Analytics::logFeatureDiscoveryStarted(featureID);
    // Set after the check above, which would otherwise see this step and not report the start.
    // With three steps done in the order 2, 0, 1, the start is reported at 2 and discovery follows
    // at 1.
    steps[static_cast<std::size_t>(stepIndex)] = true;
    saveStepsCompleteForFeatures(m_rawFeatures);
    if (feature.allStepsComplete()) discover(feature);
}

DVFeature* DVFeatureManager::featureForID(std::int32_t featureID) const
{
    const auto it = std::find_if(m_rawFeatures.begin(), m_rawFeatures.end(),
                                 [featureID](const auto& f) { return f->ID() == featureID; });
    return it != m_rawFeatures.end() ? it->get() : nullptr;
}

bool DVFeatureManager::featureWasDiscoveredForID(std::int32_t featureID) const
{
    const DVFeature* f = featureForID(featureID);
    return f != nullptr && f->discovered();
}

// Leaves the steps as they are and reports completion without a start.
void DVFeatureManager::markFeatureAsDiscovered(std::int32_t featureID)
{
    if (DVFeature* f = featureForID(featureID)) discover(*f);
}

void DVFeatureManager::discover(DVFeature& feature)
{
    // Without this return a repeated call would insert the record into the discovered list twice
    // and report completion again.
    if (feature.discovered()) return;
    feature.setDiscovered(true);
    saveDiscoveredInfoForFeatures(m_rawFeatures);
    moveFeatureToDiscovered(feature);
    Analytics::logFeatureDiscoveryCompleted(feature.ID());
}

void DVFeatureManager::moveFeatureToDiscovered(DVFeature& feature)
{
    std::erase(m_undiscoveredFeatures, &feature);
    // The discovered list stays in file order.
    const auto at =
        std::find_if(m_discoveredFeatures.begin(), m_discoveredFeatures.end(),
                     [&](const DVFeature* f) { return f->originalIndex() >= feature.originalIndex(); });
    // Inserts before the first record with an equal or higher index: index 3 goes between 2 and 5,
    // or at the end when none is higher.
    m_discoveredFeatures.insert(at, &feature);
    // Posted after both lists have changed, so a listener that reads them finds the new state.
    fireNotification();
}

// Does not save; the result tells the caller whether to, which lets a sort hide many features with
// one write.
bool DVFeatureManager::setHidden(std::int32_t featureID)
{
    DVFeature* f = featureForID(featureID);
    if (f == nullptr || f->shouldBeHidden()) return false;
    f->setShouldBeHidden(true);
    return true;
}

// Leaves the lists alone: a feature already in one drops out at the next sort.
void DVFeatureManager::markFeatureAsHidden(std::int32_t featureID)
{
    if (setHidden(featureID)) saveHiddenForFeatures(m_rawFeatures);
}

void DVFeatureManager::resetDiscoveredFeatures()
{
    Analytics::resetFeatureDiscovery();
    // The keys must go before the two loads, which then find nothing stored and clear each record.
    for (const char* key : {kDVNewFeaturesDiscoveredKey, kDVNewFeaturesStepsKey, kDVNewFeaturesHiddenKey})
        defaults().removeObjectForKey(key);
    loadDiscoveredInfoForFeatures(m_rawFeatures);
    loadStepsCompleteForFeatures(m_rawFeatures);
    sortRawFeatures();
    fireNotification();
}

void DVFeatureManager::fireNotification()
{
    foundation::NotificationCenter::defaultCenter().post(kDVNewFeatureDiscoveryChanged);
}
