#pragma once
// One feature of the feature list: what the list shows of it, which devices list it, its prerequisites and
// which of its steps the user has performed. The manager owns the records; screens read them. Main thread.
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DVFeature
{
public:
    // A feature list holds a handful of steps per feature; a larger count comes from a damaged file and
    // must not make the record allocate without bound (such a feature simply never completes).
    static constexpr std::int32_t kMaxStoredSteps = 256;

    // One dictionary of the feature list; a missing or mistyped key reads as empty, 0 or false.
    explicit DVFeature(const foundation::Dictionary& dict);

    bool requires3DTouch() const { return m_requires3DTouch; }
    bool requiresDrumvale1() const { return m_requiresDrumvale1; }
    bool dismissIfRead() const { return m_dismissIfRead; }
    bool discovered() const { return m_discovered; }
    void setDiscovered(bool on) { m_discovered = on; }
    bool shouldBeHidden() const { return m_shouldBeHidden; }
    void setShouldBeHidden(bool on) { m_shouldBeHidden = on; }

    std::int32_t ID() const { return m_id; }
    std::int32_t stepCount() const { return m_stepCount; }
    std::int32_t originalIndex() const { return m_originalIndex; }
    void setOriginalIndex(std::int32_t index) { m_originalIndex = index; }

    const std::string& title() const { return m_title; }
    const std::string& subTitle() const { return m_subTitle; }
    // The icon as a path relative to the resources folder, inside the device folder; empty when the list
    // names no icon.
    std::string iconUrl() const;
    // The absolute path of the details page in the device folder; nullopt when there is no such file.
    std::optional<std::string> detailsUrl() const;
    // The names as the list gives them.
    const std::string& storedIconUrl() const { return m_iconUrl; }
    const std::string& storedDetailsUrl() const { return m_detailsUrl; }

    // One flag per step (stepCount of them, none for a negative count).
    std::vector<bool>& stepsComplete() { return m_stepsComplete; }
    const std::vector<bool>& stepsComplete() const { return m_stepsComplete; }
    // Features that must be discovered before this one is listed; nullopt when the list names none.
    const std::optional<std::vector<std::int32_t>>& mustHaveDiscoveredIDs() const
    {
        return m_mustHaveDiscoveredIDs;
    }

    bool anyStepsComplete() const;
    // True for a count of 0, false for a negative one, otherwise whether every step is done.
    bool allStepsComplete() const;

    // Replaces the step flags with stored ones, sized to stepCount: stored flags beyond it are dropped and
    // missing ones are not done (the list may have changed since they were stored).
    void setStepsComplete(const foundation::Array& stored);
    void clearStepsComplete();

private:
    bool m_requires3DTouch = false;
    bool m_requiresDrumvale1 = false;
    bool m_discovered = false;
    bool m_dismissIfRead = false;
    bool m_shouldBeHidden = false;
    std::int32_t m_id = 0;
    std::int32_t m_stepCount = 0;
    std::int32_t m_originalIndex = 0;
    std::string m_title;
    std::string m_subTitle;
    std::string m_iconUrl;
    std::string m_detailsUrl;
    std::vector<bool> m_stepsComplete;
    std::optional<std::vector<std::int32_t>> m_mustHaveDiscoveredIDs;
};
