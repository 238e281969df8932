#pragma once
// Feature discovery: screens (and the engine's arpeggiator setters, through the session's step handler)
// report user actions as (feature ID, step index); a feature whose steps are all done counts as
// discovered. The manager reads the feature list "newfeatures.plist" from the resources folder, keeps the
// progress in the user defaults so it survives restarts, reports it to Analytics, and holds the two lists
// the new-features screen shows; the badges show the number of undiscovered ones. Every change of the
// lists posts "DVNewFeatureDiscoveryChanged" (no object, no user info). Main thread only.
#include "Common/Services/FeatureDiscovery/DVFeature.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

inline constexpr const char* kDVNewFeatureDiscoveryChanged = "DVNewFeatureDiscoveryChanged";
inline constexpr const char* kDVNewFeaturesFileName = "newfeatures.plist";
inline constexpr const char* kDVNewFeaturesDiscoveredKey = "newfeatures_discovered";
inline constexpr const char* kDVNewFeaturesStepsKey = "newfeatures_steps";
inline constexpr const char* kDVNewFeaturesHiddenKey = "newfeatures_hidden";

class DVFeatureManager
{
public:
    // What decides whether a feature is listed on this machine; read at every sort.
    struct Environment
    {
        std::function<bool()> has3DTouch;            // unset: no pressure-sensitive input
        std::function<bool()> migrationAppInstalled; // unset: isDrumvaleMigrateInstalled()
    };

    // The shared manager, made on first use and kept for the life of the process.
    static DVFeatureManager& instance();
    // The environment of the shared manager. Set it before the first instance() call; a later change
    // counts from the next sort (a reset).
    static void setSharedEnvironment(Environment env);

    // Reads the feature list and the stored progress, then sorts the records into the two lists.
    explicit DVFeatureManager(Environment env = {});
    DVFeatureManager(const DVFeatureManager&) = delete;
    DVFeatureManager& operator=(const DVFeatureManager&) = delete;

    // The listed features, in file order. The badge is undiscoveredFeatures().size().
    const std::vector<DVFeature*>& undiscoveredFeatures() const { return m_undiscoveredFeatures; }
    const std::vector<DVFeature*>& discoveredFeatures() const { return m_discoveredFeatures; }

    // The user performed step stepIndex (from 0) of the feature. Unknown IDs, already discovered features,
    // steps already done and indexes outside the feature's steps change nothing. It works whether or not
    // the feature is listed here.
    void markFeatureStepComplete(std::int32_t featureID, std::int32_t stepIndex);

    // The first record with that ID, listed or not; nullptr when none has it.
    DVFeature* featureForID(std::int32_t featureID) const;
    bool featureWasDiscoveredForID(std::int32_t featureID) const;

    // Forgets all progress (the new-features screen's reset): every listed feature is undiscovered again.
    // Features hidden for missing prerequisites stay out of the lists until the next start.
    void resetDiscoveredFeatures();

    void markFeatureAsDiscovered(std::int32_t featureID);
    void markFeatureAsHidden(std::int32_t featureID);

private:
    using Records = std::vector<std::unique_ptr<DVFeature>>;

    void deserializeFeatureList();
    static void loadDiscoveredInfoForFeatures(Records& features);
    static void saveDiscoveredInfoForFeatures(const Records& features);
    static void loadStepsCompleteForFeatures(Records& features);
    static void saveStepsCompleteForFeatures(const Records& features);
    static void loadHiddenForFeatures(Records& features);
    static void saveHiddenForFeatures(const Records& features);
    void sortRawFeatures();
    bool isListedOnThisDevice(const DVFeature& feature) const;
    void discover(DVFeature& feature);
    void moveFeatureToDiscovered(DVFeature& feature);
    // Hides the first record with that ID in memory; true when it was not hidden yet.
    bool setHidden(std::int32_t featureID);
    static void fireNotification();

    Environment m_env;
    Records m_rawFeatures;
    std::vector<DVFeature*> m_undiscoveredFeatures;
    std::vector<DVFeature*> m_discoveredFeatures;
};
