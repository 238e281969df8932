/*
 * Forwards named usage events to the shared AnalyticsSink, turning text maps into a foundation
 * dictionary on the way. Pattern events first pass a filter that compares them with the last one
 * logged, remembered in three static ints. Feature discovery is stored through
 * DVFeatureAnalyticsHelper until its completion turns the stored start and tutorial flag into one
 * event. Events that arrive while the sink has no session are dropped there, so initialize() has
 * to come first.
 */
#include "Common/Services/Analytics/Analytics.h"

#include "Common/Services/Analytics/AnalyticsSink.h"
#include "Common/Services/Analytics/DVFeatureAnalyticsHelper.h"
#include "platform/foundation/UserDefaults.h"

#include <cmath>
#include <limits>

// -1 is no PatternEvent value (they run from 0 to 2), so the first known event can't pass for a
// repeat.
int Analytics::_lastPatternEvent = -1;
int Analytics::_lastGroupId = -1;
int Analytics::_lastPatternId = -1;

void Analytics::initialize()
{
    AnalyticsSink& sink = AnalyticsSink::shared();
    // Must precede startSession, which copies the crash-reporting flag into the session line it
    // writes.
    sink.enableCrashReporting();
    const auto key = foundation::UserDefaults::standard().stringForKey(kAnalyticsKeyDefaultsKey);
    sink.startSession(key.value_or(std::string()));
}

void Analytics::passCheckpoint(std::string_view name)
{
    AnalyticsSink::shared().logEvent(name);
}

void Analytics::passCheckpoint(std::string_view name, std::string_view key, std::string_view value)
{
    foundation::Dictionary parameters;
    parameters.set(std::string(key), std::string(value));
    AnalyticsSink::shared().logEvent(name, parameters);
}

void Analytics::passCheckpoint(std::string_view name, const ParamMap& parameters)
{
    AnalyticsSink::shared().logEvent(name, toNSDictionary(parameters));
}

void Analytics::startTimedCheckpoint(std::string_view name)
{
    AnalyticsSink::shared().beginTimedEvent(name);
}

void Analytics::endTimedCheckpoint(std::string_view name)
{
    AnalyticsSink::shared().endTimedEvent(name);
}

foundation::Dictionary Analytics::toNSDictionary(const ParamMap& parameters)
{
    foundation::Dictionary out;
    for (const auto& [key, value] : parameters) out.set(key, value);
    return out;
}

void Analytics::logPatternEvent(int event, int group, int pattern)
{
    ParamMap parameters;
    logPatternEvent(event, group, pattern, parameters);
}

// Only the directly preceding logged event counts as a repeat: add, add, remove, add on one
// pattern logs three events. Extra entries in parameters are not compared, and a repeat returns
// with the map untouched.
void Analytics::logPatternEvent(int event, int group, int pattern, ParamMap& parameters)
{
    // A user who adds several steps in a row to one pattern is reported once.
    if (event == _lastPatternEvent && group == _lastGroupId && pattern == _lastPatternId) return;
    populatePatternKeys(group, pattern, parameters);
    const char* name = nullptr;
    switch (event) {
    case PatternEventRecord:
        name = kALPATTERNRecord;
        break;
    case PatternEventAddStep:
        name = kALPATTERNAddStep;
        break;
    case PatternEventRemoveStep:
        name = kALPATTERNRemoveStep;
        break;
    // An unknown event leaves the memory alone, so the same add step before and after it still
    // counts as a repeat.
    default:
        return;
    }
    _lastPatternEvent = event;
    _lastGroupId = group;
    _lastPatternId = pattern;
    passCheckpoint(name, parameters);
}

void Analytics::populatePatternKeys(int group, int pattern, ParamMap& parameters)
{
    parameters[kALPATTERN_ActiveGroup] = toString(group);
    parameters[kALPATTERN_ActivePattern] = toString(pattern);
}

void Analytics::logFeatureDiscoveryStarted(int featureId)
{
    DVFeatureAnalyticsHelper::startFeatureDiscovery(featureId);
}

void Analytics::logFeatureTutorialViewed(int featureId)
{
    DVFeatureAnalyticsHelper::setFeature(featureId, true);
}

// The stored start is not cleared, so a second completion is measured from the same start. Without
// a stored start the time is "0".
void Analytics::logFeatureDiscoveryCompleted(int featureId)
{
    const bool tutorial = DVFeatureAnalyticsHelper::wasTutorialViewed(featureId);
    double seconds = DVFeatureAnalyticsHelper::getDiscoveryDuration(featureId);
    // A stored start from a corrupted or far-off clock must not overflow the int conversion.
    if (!std::isfinite(seconds)) seconds = 0;
    // Clamped while still a double: 3e9 seconds becomes 2147483647. The cast below then drops the
    // fraction, so 12.9 is reported as "12".
    seconds = std::fmax(std::fmin(seconds, std::numeric_limits<int>::max()), std::numeric_limits<int>::min());
    ParamMap parameters{{kALFEATURE_Id, toString(featureId)},
                        {kALFEATURE_TutorialViewed, toString(tutorial)},
                        {kALFEATURE_ElapsedTime, toString(static_cast<int>(seconds))}};
    passCheckpoint(kALFEATUREDiscovered, parameters);
}

void Analytics::resetFeatureDiscovery()
{
    DVFeatureAnalyticsHelper::reset();
}

std::string Analytics::toString(int value)
{
    return std::to_string(value);
}

std::string Analytics::toString(bool value)
{
    return value ? "true" : "false";
}

// After this the next known pattern event is logged even if it equals the last one.
void Analytics::resetPatternEventMemory()
{
    _lastPatternEvent = -1;
    _lastGroupId = -1;
    _lastPatternId = -1;
}
