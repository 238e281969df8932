/*
 * Reports what the user does with the session to the analytics service. The save, scale, chord and
 * arpeggiator functions read the present state and pass a checkpoint at once, so their callers
 * store a change before calling them. A sound-pack load waits instead in m_delayedAnalytics with a
 * due time, and a later load of the same kind into the same group takes its place.
 */
#include "Common/AudioEngine/GeneralClasses/CTimeClock.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Services/Analytics/Analytics.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// A sound-pack load is reported this long after it happened, unless a later load replaced it.
constexpr double kPackLoadReportDelay = 60.0;

// The path's components, empty ones (doubled or leading "/") left out.
std::vector<std::string_view> components(std::string_view path)
{
    // The parts are views into the caller's text and must not outlive it.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // After the last "/" find returns npos, which min turns into the end of the path, so the last
    // component is taken like the others and start then passes size() and ends the loop. "/a//b"
    // gives "a" and "b".
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string_view withoutExtension(std::string_view name)
{
    // Only the last dot counts: "kit.v2.x" becomes "kit.v2". A name that merely starts with a dot,
    // such as ".kit", stays whole.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

double SessionMgr::WallClockNow() const
{
    return m_wallClock ? m_wallClock() : CTimeClock::GetCurrentTime();
}

void SessionMgr::SendExpPackLoadAnalytics(const std::string& path, int kind, int group)
{
    // A later load into the same group replaces one not reported yet.
    const auto waiting =
        std::find_if(m_delayedAnalytics.begin(), m_delayedAnalytics.end(),
                     [&](const DelayedAnalyticsEvent& e) { return e.kind == kind && e.group == group; });
    // This comes before the checks below, so even a load that is not reported itself cancels the
    // one waiting.
    if (waiting != m_delayedAnalytics.end()) m_delayedAnalytics.erase(waiting);

    const std::vector<std::string_view> parts = components(path);
    if (parts.size() <= 2) return;
    const ConstStrings& names = ConstStrings::sharedString();
    const std::string_view first = parts.front();
    if (first == names.factoryLibraryFolderName() || first == names.userLibraryFolderName() ||
        first == names.dval1LibraryName() || first == names.dval2LibraryName() ||
        parts.back() == std::filesystem::path(names.tmpProjectFileName()).filename().string())
        return;

    DelayedAnalyticsEvent entry;
    entry.kind = kind;
    entry.group = group;
    // Folders between the first and the last component drop out: "Pack/Drums/Kit.x" is reported as
    // "Pack/Kit". A path of only two components has already been turned away.
    entry.name = std::string(first) + "/" + std::string(withoutExtension(parts.back()));
    entry.dueTime = WallClockNow() + kPackLoadReportDelay;
    m_delayedAnalytics.push_back(std::move(entry));
}

void SessionMgr::LogSaveProjectAnalytics()
{
    // How the groups split between pads, keys and recorded audio, as in "1 pads, 2 keys, 1 recorders".
    int pads = 0, keys = 0, recorders = 0;
    for (int g = 0; g < engine::kGroupCount; ++g) {
        const eGroupDataMode mode = m_pProjectData->GetGroupMode(g);
        // A mode that is neither pads nor keys counts as a recorder, so the three counts add up to
        // kGroupCount.
        ++(mode == eGroupDataModePads ? pads : mode == eGroupDataModeKeys ? keys : recorders);
    }
    const std::string text = std::to_string(pads) + " pads, " + std::to_string(keys) + " keys, " +
                             std::to_string(recorders) + " recorders";
    Analytics::passCheckpoint(kALGROUPTypes, kALGROUPType_Distribution, text);
}

void SessionMgr::LogScaleAnalytics(int group)
{
    // Key and scale come from the sequencer, so it must have the new values before this call.
    Analytics::passCheckpoint(
        kALTESSAROChangeScale,
        {{kALPATTERN_ActiveGroup, Analytics::toString(group)},
         {kALTESSAROChangeScale_Key, Analytics::toString(m_pSequencer->GetRootKey(group))},
         {kALTESSAROChangeScale_Scale, Analytics::toString(m_pSequencer->GetScale(group))}});
}

void SessionMgr::LogChordAnalytics(int group)
{
    Analytics::passCheckpoint(
        kALTESSAROChangeChord,
        {{kALPATTERN_ActiveGroup, Analytics::toString(group)},
         {kALTESSAROChangeChord_Mode,
          Analytics::toString(static_cast<int>(m_pRunTimeData->GetActiveChordMode(group)))},
         {kALTESSAROChangeChord_Type,
          Analytics::toString(static_cast<int>(m_pRunTimeData->GetActiveChordType(group)))}});
}

void SessionMgr::LogArpAnalytics(int group)
{
    // The rate is 0 while the user's switch is off.
    const int rate = m_pRunTimeData->GetArpEnabled(group) ? m_pSequencer->GetArpRate(group, -1) : 0;
    // With the switch off, a group whose rate is 4 reports 0, while its mode and octaves are still
    // reported as set.
    Analytics::passCheckpoint(
        kALTESSAROChangeArp,
        {{kALPATTERN_ActiveGroup, Analytics::toString(group)},
         {kALTESSAROChangeArp_Rate, Analytics::toString(rate)},
         {kALTESSAROChangeArp_Mode, Analytics::toString(m_pSequencer->GetArpMode(group))},
         {kALTESSAROChangeArp_Octaves, Analytics::toString(m_pSequencer->GetArpNumOctaves(group))}});
}
