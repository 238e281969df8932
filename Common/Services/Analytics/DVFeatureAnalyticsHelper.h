#pragma once
// Remembers, per feature id, when its discovery started and whether its tutorial was viewed, in the user
// defaults ("newfeatures_starttime": id text -> seconds since 2001-01-01 UTC; "newfeatures_tutviewed":
// id text -> bool). Any thread.

#include "platform/foundation/Value.h"

#include <functional>
#include <string>
#include <string_view>

class DVFeatureAnalyticsHelper
{
public:
    static constexpr const char* kStartTimeKey = "newfeatures_starttime";
    static constexpr const char* kTutorialViewedKey = "newfeatures_tutviewed";

    DVFeatureAnalyticsHelper() = delete;

    static void startFeatureDiscovery(int featureId);
    static void setFeature(int featureId, bool tutorialViewed);
    // Seconds from the stored start to now; 0 when nothing is stored.
    static double getDiscoveryDuration(int featureId);
    static bool wasTutorialViewed(int featureId);
    static void reset();
    static std::string toKey(int featureId);
    static foundation::Dictionary getMutableDictionary(std::string_view defaultsKey);

    // The clock the start times are taken from (seconds since 2001-01-01 UTC); nullptr restores the wall
    // clock.
    static void setTimeSource(std::function<double()> now);
};
