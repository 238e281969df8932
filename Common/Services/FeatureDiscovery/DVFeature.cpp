/*
 * Builds a feature record from one dictionary of the list and tracks which of its steps are done.
 * The step count read there sizes the flag vector, on which the completion queries and the
 * restoring of stored flags rely. Icon and details names are kept as listed and mapped to paths
 * anew on each call.
 */
#include "Common/Services/FeatureDiscovery/DVFeature.h"

#include "Common/Services/FeatureDiscovery/DVFeaturePathMapper.h"

#include <algorithm>
#include <limits>

namespace {

// A number outside the 32-bit range is not a value the list can mean: it reads like a missing one.
std::int32_t int32Of(const foundation::Value& v)
{
    const std::int64_t i = v.integerOr(0);
    // Without this check the cast could turn 4294967297 into 1, the ID of another feature.
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(i);
}

std::string stringOf(const foundation::Dictionary& dict, std::string_view key)
{
    const std::string* s = dict.getString(key);
    return s != nullptr ? *s : std::string();
}

} // namespace

DVFeature::DVFeature(const foundation::Dictionary& dict)
    : m_requires3DTouch(dict.get("Requires3DTouch").boolOr(false)),
      m_requiresDrumvale1(dict.get("RequiresDrumvale1").boolOr(false)),
      m_dismissIfRead(dict.get("DismissIfRead").boolOr(false)), m_id(int32Of(dict.get("ID"))),
      m_stepCount(int32Of(dict.get("StepCount"))), m_title(stringOf(dict, "Title")),
      m_subTitle(stringOf(dict, "SubTitle")), m_iconUrl(stringOf(dict, "IconUrl")),
      m_detailsUrl(stringOf(dict, "DetailsUrl"))
{
    // Needs m_stepCount, which the initialiser list has set by now.
    clearStepsComplete();
    if (const foundation::Array* ids = dict.getArray("MustHaveDiscoveredTheseToShow")) {
        std::vector<std::int32_t> list;
        list.reserve(ids->size());
        for (const foundation::Value& v : *ids) list.push_back(int32Of(v));
        // Assigned even when empty, so an empty array in the list differs from a missing key,
        // which leaves nullopt.
        m_mustHaveDiscoveredIDs = std::move(list);
    }
}

std::string DVFeature::iconUrl() const
{
    if (m_iconUrl.empty()) return {};
    return DVFeaturePathMapper::mapPath(m_iconUrl, true, true).value_or(std::string());
}

std::optional<std::string> DVFeature::detailsUrl() const
{
    return DVFeaturePathMapper::mapPath(m_detailsUrl, true, false);
}

bool DVFeature::anyStepsComplete() const
{
    return std::find(m_stepsComplete.begin(), m_stepsComplete.end(), true) != m_stepsComplete.end();
}

bool DVFeature::allStepsComplete() const
{
    if (m_stepCount == 0) return true;
    if (m_stepCount < 0) return false;
    // With a count of 300 only 256 flags exist, so the answer stays false; the check also keeps
    // the range below inside the vector.
    if (m_stepsComplete.size() < static_cast<std::size_t>(m_stepCount)) return false;
    return std::all_of(m_stepsComplete.begin(), m_stepsComplete.begin() + m_stepCount,
                       [](bool b) { return b; });
}

void DVFeature::setStepsComplete(const foundation::Array& stored)
{
    clearStepsComplete();
    // With three steps, two stored flags leave the third not done, and of five only the first
    // three are read.
    const std::size_t n = std::min(stored.size(), m_stepsComplete.size());
    for (std::size_t i = 0; i < n; ++i) m_stepsComplete[i] = stored[i].boolOr(false);
}

void DVFeature::clearStepsComplete()
{
    // Clamped before the cast, since -2 would otherwise become a huge size; it gives 0 flags, and
    // 300 gives 256.
    m_stepsComplete.assign(static_cast<std::size_t>(std::clamp(m_stepCount, 0, kMaxStoredSteps)), false);
}
