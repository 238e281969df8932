/*
 * Keeps two dictionaries in the user defaults, both keyed by the feature id as text: discovery
 * start times and tutorial flags. A change reads the whole dictionary, sets one entry and stores
 * it back, so the entries of other features survive. Starts and durations both use now(), whose
 * clock can be replaced, so the two readings should come from the same clock.
 */
#include "Common/Services/Analytics/DVFeatureAnalyticsHelper.h"

#include "platform/foundation/TimeUtils.h"
#include "platform/foundation/UserDefaults.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& timeMutex()
{
    static std::mutex m;
    return m;
}

std::function<double()>& timeSource()
{
    static std::function<double()> source;
    return source;
}

// The source runs with the mutex held, so it must not call setTimeSource() or anything else that
// reads this clock.
double now()
{
    std::lock_guard lock(timeMutex());
    return timeSource() ? timeSource()() : foundation::timeIntervalSinceReferenceDate();
}

} // namespace

void DVFeatureAnalyticsHelper::setTimeSource(std::function<double()> source)
{
    std::lock_guard lock(timeMutex());
    timeSource() = std::move(source);
}

std::string DVFeatureAnalyticsHelper::toKey(int featureId)
{
    return std::to_string(featureId);
}

foundation::Dictionary DVFeatureAnalyticsHelper::getMutableDictionary(std::string_view defaultsKey)
{
    return foundation::UserDefaults::standard()
        .dictionaryForKey(defaultsKey)
        .value_or(foundation::Dictionary{});
}

void DVFeatureAnalyticsHelper::startFeatureDiscovery(int featureId)
{
    foundation::Dictionary starts = getMutableDictionary(kStartTimeKey);
    // Starting a feature again overwrites its start, so the duration counts from the latest one.
    starts.set(toKey(featureId), now());
    foundation::UserDefaults::standard().setDictionary(kStartTimeKey, std::move(starts));
}

void DVFeatureAnalyticsHelper::setFeature(int featureId, bool tutorialViewed)
{
    foundation::Dictionary flags = getMutableDictionary(kTutorialViewedKey);
    const std::string key = toKey(featureId);
    const foundation::Value* stored = flags.find(key);
    const bool current = stored != nullptr && stored->boolOr(false);
    // A missing flag counts as false, so setting false for an unknown feature stores nothing.
    if (current == tutorialViewed) return;
    flags.set(key, tutorialViewed);
    foundation::UserDefaults::standard().setDictionary(kTutorialViewedKey, std::move(flags));
}

double DVFeatureAnalyticsHelper::getDiscoveryDuration(int featureId)
{
    const auto starts = foundation::UserDefaults::standard().dictionaryForKey(kStartTimeKey);
    if (!starts) return 0;
    const foundation::Value* start = starts->find(toKey(featureId));
    if (start == nullptr) return 0;
    // A stored value that doesn't convert to a number is treated like a missing start.
    const auto seconds = start->toDouble();
    if (!seconds) return 0;
    // Negative if the clock was set back: a start of 1000 read at 990 gives -10.
    return now() - *seconds;
}

bool DVFeatureAnalyticsHelper::wasTutorialViewed(int featureId)
{
    const auto flags = foundation::UserDefaults::standard().dictionaryForKey(kTutorialViewedKey);
    if (!flags) return false;
    const foundation::Value* flag = flags->find(toKey(featureId));
    return flag != nullptr && flag->boolOr(false);
}

// Forgets all features at once; a replaced clock stays in place.
void DVFeatureAnalyticsHelper::reset()
{
    auto& defaults = foundation::UserDefaults::standard();
    defaults.removeObjectForKey(kStartTimeKey);
    defaults.removeObjectForKey(kTutorialViewedKey);
}
