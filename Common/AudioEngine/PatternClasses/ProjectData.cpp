/*
 * Holds the editable song: tempo, scene list, selected scene and groups. Calls name a pattern by
 * group and slot; group() and pattern() turn these numbers into an object or null, so a bad number
 * makes an edit do nothing and a query give a neutral answer. Scenes refer to patterns by one slot
 * number per group, -1 for none, and a scene's events are collected by asking each pattern it uses
 * for its part of the time range. Showing and erasing pad steps use the same shifted step bounds,
 * so both agree on which notes a step owns.
 */
#include "Common/AudioEngine/PatternClasses/ProjectData.h"

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/PatternClasses/SharedMemoryTally.h"

#include <algorithm>

namespace {

bool isSlot(int slot)
{
    return slot >= 0 && slot < engine::kPatternsPerGroup;
}

// A step owns the half-open range of music time (d, d + 1,024], d lying half a sixteenth before the step:
// an event exactly halfway between two steps belongs to the earlier one. Queries for a step or a bar are
// therefore shifted one unit later than the plain half-step bounds, so that the range queried and the
// step computed below always agree (a note on the last 32nd of a bar stays in that bar, and clearing step
// 0 never takes the last 32nd of the pattern with it).
constexpr std::int64_t kStepLead = engine::kMusicTimePerSixteenth / 2 - 1; // 511

// Pad step index (0..15) of an event start: the step whose sixteenth holds start - 1, rounded to the
// nearest step, the end of the bar wrapping to step 0.
int stepOfStart(std::int64_t start)
{
    // Only the place within the bar counts, so a start in a later bar gives the same steps. A
    // start of 512 becomes 511 and rounds to step 0; 513 becomes 512 and rounds up to step 1.
    const std::int64_t inBar = start % engine::kMusicTimePerBar;
    const std::int64_t q = MixMusicTime(inBar - 1).Quantize(engine::kMusicTimePerSixteenth);
    const std::int64_t step = q / engine::kMusicTimePerSixteenth;
    // A start of 16000 rounds up to 16384, which is step 16, the first step of the following bar.
    return step == 16 ? 0 : static_cast<int>(step);
}

} // namespace

ProjectData::ProjectData()
{
    // Group 0 gets colour 2, group 1 gets 4 and so on, in place of GroupData's default of 1.
    for (int g = 0; g < engine::kGroupCount; ++g) m_aGroups[static_cast<std::size_t>(g)].SetColor(2 + 2 * g);
}

ProjectData::ProjectData(const ProjectData& other) : m_sceneList(other.m_sceneList)
{
    copyFrom(other);
}

// A null pointer gives a default project.
ProjectData::ProjectData(const ProjectData* other) : ProjectData()
{
    if (other) copyFrom(*other);
}

ProjectData& ProjectData::operator=(const ProjectData& other)
{
    if (this != &other) copyFrom(other);
    return *this;
}

void ProjectData::copyFrom(const ProjectData& other)
{
    m_fBpm = other.m_fBpm;
    m_sceneList = other.m_sceneList;
    m_selectedScene = other.m_selectedScene;
    // Assigning a group shares its notes with the source, so copying a whole project stays cheap
    // until one side is edited. It also marks pattern 0 valid in a group that had no valid
    // pattern.
    for (std::size_t g = 0; g < m_aGroups.size(); ++g) m_aGroups[g] = other.m_aGroups[g]; // zones stay empty
}

const GroupData* ProjectData::FindGroup(int g) const
{
    return engine::isValidGroup(g) ? &m_aGroups[static_cast<std::size_t>(g)] : nullptr;
}

// Null for a group number out of range; the editing methods below test for it and then do nothing.
GroupData* ProjectData::group(int g)
{
    return engine::isValidGroup(g) ? &m_aGroups[static_cast<std::size_t>(g)] : nullptr;
}

// Null for a bad group as well as for a bad slot, including the -1 that a scene uses for no
// pattern.
const PatternData* ProjectData::pattern(const SelectedPattern& p) const
{
    const GroupData* g = group(p.m_nGroup);
    return g ? g->FindPattern(p.m_nPattern) : nullptr;
}

void ProjectData::SetPattern(const SelectedPattern& p, const PatternData& data)
{
    if (GroupData* g = group(p.m_nGroup)) g->SetPattern(p.m_nPattern, data);
}

bool ProjectData::GetPattern(const SelectedPattern& p, PatternData& data) const
{
    const GroupData* g = group(p.m_nGroup);
    return g && g->GetPattern(p.m_nPattern, data);
}

int ProjectData::GetNumberOfPatterns(int g) const
{
    // Counts slots, whether or not their patterns exist.
    return group(g) ? GroupData::GetNumberOfPatterns() : 0;
}

bool ProjectData::AddEventToPattern(const SelectedPattern& p, int tick, const PatternEvent& event)
{
    GroupData* g = group(p.m_nGroup);
    return g && g->AddEventToPattern(p.m_nPattern, tick, event);
}

void ProjectData::EraseEventFromPattern(const SelectedPattern& p, int id)
{
    if (GroupData* g = group(p.m_nGroup)) g->EraseEventFromPattern(p.m_nPattern, id);
}

void ProjectData::ClearPattern(const SelectedPattern& p)
{
    if (GroupData* g = group(p.m_nGroup)) g->ClearPattern(p.m_nPattern);
}

void ProjectData::DoublePattern(const SelectedPattern& p)
{
    if (GroupData* g = group(p.m_nGroup)) g->DoublePattern(p.m_nPattern);
}

void ProjectData::SetPatternLength(const SelectedPattern& p, int bars)
{
    if (GroupData* g = group(p.m_nGroup)) g->SetPatternLength(p.m_nPattern, bars);
}

int ProjectData::GetPatternLength(const SelectedPattern& p) const
{
    const GroupData* g = group(p.m_nGroup);
    return g ? g->GetPatternLength(p.m_nPattern) : 0;
}

bool ProjectData::IsGroupPatternEmpty(const SelectedPattern& p) const
{
    const GroupData* g = group(p.m_nGroup);
    // A pattern that cannot be found counts as empty, as does one that has a length but no notes.
    return !g || g->IsPatternEmpty(p.m_nPattern);
}

bool ProjectData::DoesGroupPatternExist(const SelectedPattern& p) const
{
    const GroupData* g = group(p.m_nGroup);
    return g && g->IsPatternValid(p.m_nPattern);
}

bool ProjectData::GetPatternEvents(const SelectedPattern& p, std::vector<PatternEvent>& events) const
{
    const GroupData* g = group(p.m_nGroup);
    return g && g->GetPatternEvents(p.m_nPattern, events);
}

void ProjectData::DuplicateGroupPattern(const SelectedPattern& from, const SelectedPattern& to)
{
    if (!engine::isValidGroup(from.m_nGroup) || !engine::isValidGroup(to.m_nGroup)) return;
    group(to.m_nGroup)->DuplicatePattern(from.m_nPattern, to.m_nPattern);
}

void ProjectData::SetGroupPatternExists(const SelectedPattern& p, bool exists)
{
    GroupData* g = group(p.m_nGroup);
    // Without the slot check, a pattern number of -1 would match the scenes that have no pattern
    // for this group.
    if (!g || !isSlot(p.m_nPattern)) return;
    g->SetPatternValid(p.m_nPattern, exists);
    if (exists) return;
    g->ClearPattern(p.m_nPattern);
    // A scene must not go on pointing at a removed pattern, so each scene using this slot gets -1
    // for the group. The change is made on a copy and written back, because FindScene gives read
    // access only.
    for (int pos = 0; pos < m_sceneList.GetNumberOfScenes(); ++pos) {
        const SceneItem* item = m_sceneList.FindScene(m_sceneList.GetSceneIDForPos(pos));
        if (!item || item->m_aPatterns[static_cast<std::size_t>(p.m_nGroup)] != p.m_nPattern) continue;
        SceneItem changed = *item; // a copy keeps the id
        changed.m_aPatterns[static_cast<std::size_t>(p.m_nGroup)] = -1;
        m_sceneList.SetScene(changed);
    }
}

int ProjectData::GetPatternEventID(const SelectedPattern& p, int tick, const PatternEvent& event) const
{
    const PatternData* data = pattern(p);
    if (!data) return -1;
    const MixMusicTime t = engine::tickToMusicTime(tick);
    std::vector<PatternEvent> found;
    // A range one unit wide finds only notes that start exactly at the tick's music time. The
    // pattern counts as looping, so in a 1-bar pattern tick 3840 finds a note at tick 0.
    data->GetEventsInRange(t, t + 1, found);
    for (const PatternEvent& e : found) {
        // Channel, note and velocity must all agree; of several equal notes the first in tick
        // order is returned.
        if (e.m_nChannel == event.m_nChannel && e.m_nNote == event.m_nNote &&
            e.m_nVelocity == event.m_nVelocity)
            return static_cast<int>(e.m_uId);
    }
    return -1;
}

bool ProjectData::GetEventsInRange(const SeqSelectedScene& scene, MixMusicTime from, MixMusicTime to,
                                   std::vector<PatternEvent>& events) const
{
    // No group is numbered -1, so this exclusion matches nothing and no group is left out.
    return GetEventsInRange(scene, SelectedPattern(-1, -1), from, to, events);
}

bool ProjectData::GetEventsInRange(const SeqSelectedScene& scene, const SelectedPattern& excluded,
                                   MixMusicTime from, MixMusicTime to,
                                   std::vector<PatternEvent>& events) const
{
    if (scene.m_nSceneID == -1) return false;
    const SceneItem* item = m_sceneList.FindScene(scene.m_nSceneID);
    if (!item) return !events.empty();
    const MixMusicTime start = scene.m_tStartTime;
    for (int g = 0; g < engine::kGroupCount; ++g) {
        const int slot = item->m_aPatterns[static_cast<std::size_t>(g)];
        if (slot == -1 || SelectedPattern(g, slot) == excluded) continue;
        // The list may already hold events from the caller or from earlier groups; only those
        // added from here on are still in scene time and need the shift.
        const std::size_t first = events.size();
        // Patterns count time from the scene's start. For a scene starting at 32768, the range
        // 33000 to 34000 becomes 232 to 1232, and a note found at 500 is reported at 33268.
        m_aGroups[static_cast<std::size_t>(g)].GetEventsInRange(slot, from - start, to - start, events);
        for (std::size_t i = first; i < events.size(); ++i) events[i].m_tStart = events[i].m_tStart + start;
    }
    return !events.empty();
}

// The longest pattern sets the scene's length while shorter ones repeat inside it: lengths 1, 4
// and 2 give 4 bars. A scene without patterns still lasts 1 bar, and an unknown id gives 0.
int ProjectData::GetBarLengthForSceneID(int id) const
{
    const SceneItem* item = m_sceneList.FindScene(id);
    if (!item) return 0;
    int bars = 1;
    for (int g = 0; g < engine::kGroupCount; ++g) {
        const int slot = item->m_aPatterns[static_cast<std::size_t>(g)];
        const int len = slot == -1 ? 0 : m_aGroups[static_cast<std::size_t>(g)].GetPatternLength(slot);
        bars = std::max(bars, std::max(len, 1));
    }
    return bars;
}

MixMusicTime ProjectData::GetLengthForSceneID(int id) const
{
    return engine::barsToMusicTime(GetBarLengthForSceneID(id));
}

MixMusicTime ProjectData::GetSceneMusicLength(const SelectedScene& scene) const
{
    return GetLengthForSceneID(scene.m_nSceneID);
}

MixMusicTime ProjectData::GetProjectMusicLength() const
{
    std::int64_t total = 0;
    // Walks the positions until the scene list answers -1. Scenes of 2 and 4 bars add up to 6 x
    // 16384 = 98304.
    for (int pos = 0;; ++pos) {
        const int id = m_sceneList.GetSceneIDForPos(pos);
        if (id == -1) break;
        total += GetLengthForSceneID(id);
    }
    return total;
}

SelectedPattern ProjectData::GetSelectedPattern(const SelectedScene& scene, const SelectedGroup& g) const
{
    const SceneItem* item = scene.m_nSceneID < 0 ? nullptr : m_sceneList.FindScene(scene.m_nSceneID);
    if (!item || !engine::isValidGroup(g.m_nGroup)) return SelectedPattern(-1, -1);
    // The slot can be -1 next to a valid group number, when the scene has no pattern for that
    // group, so callers have to check the slot as well.
    return SelectedPattern(g.m_nGroup, item->m_aPatterns[static_cast<std::size_t>(g.m_nGroup)]);
}

void ProjectData::SetGroupMode(int g, eGroupDataMode mode)
{
    if (GroupData* d = group(g)) d->SetMode(mode);
}

eGroupDataMode ProjectData::GetGroupMode(int g) const
{
    const GroupData* d = group(g);
    return d ? d->GetMode() : eGroupDataModePads;
}

void ProjectData::SetGroupColor(int g, std::int32_t color)
{
    if (GroupData* d = group(g)) d->SetColor(color);
}

std::int32_t ProjectData::GetGroupColor(int g) const
{
    const GroupData* d = group(g);
    return d ? d->GetColor() : -1;
}

void ProjectData::SetPadColor(int g, int pad, std::int32_t color)
{
    if (GroupData* d = group(g)) d->SetPadColor(pad, color);
}

std::int32_t ProjectData::GetPadColor(int g, int pad) const
{
    const GroupData* d = group(g);
    return d ? d->GetPadColor(pad) : -1;
}

void ProjectData::SetGroupPatchDirty(int g, GroupDirtyLevel level)
{
    if (GroupData* d = group(g)) d->SetDirtyPatch(level);
}

GroupDirtyLevel ProjectData::GetGroupPatchDirty(int g) const
{
    const GroupData* d = group(g);
    return d ? d->HasDirtyPatch() : GroupDirtyLevelNone;
}

bool ProjectData::SetGroupZones(int g, const std::vector<GroupStreamZone>& zones)
{
    GroupData* d = group(g);
    if (!d) return false;
    std::vector<GroupStreamZone> accepted;
    accepted.reserve(zones.size());
    // Zones out of range are left out while the rest still replace the group's whole list, so
    // false can mean a partial update or, for an unknown group, none at all.
    for (const GroupStreamZone& z : zones)
        if (z.HasValidRange()) accepted.push_back(z);
    const bool all = accepted.size() == zones.size();
    d->SetZones(accepted);
    return all;
}

void ProjectData::GetGroupZones(int g, std::vector<GroupStreamZone>& zones) const
{
    // An unknown group leaves the caller's list as it was, not emptied.
    if (const GroupData* d = group(g)) zones = d->GetZones();
}

bool ProjectData::GetAllEventsForGroup(int g, std::vector<PatternEvent>& events) const
{
    const GroupData* d = group(g);
    if (!d) return !events.empty();
    // Each slot adds one pass with starts counted from its own 0, so events of different slots can
    // carry the same start. Slots are read whether or not they are marked valid.
    for (int slot = 0; slot < engine::kPatternsPerGroup; ++slot) d->GetPatternEvents(slot, events);
    return !events.empty();
}

void ProjectData::ResetPatternsForGroup(int g)
{
    GroupData* d = group(g);
    if (!d) return;
    d->ClearPattern(0);
    for (int slot = 1; slot < engine::kPatternsPerGroup; ++slot) d->SetPatternValid(slot, false);
}

void ProjectData::GetUsedNotesInPattern(const SelectedPattern& p, std::vector<bool>& flags) const
{
    // Sixteen flags come back even if the pattern is missing or has no notes; they are then all
    // false.
    std::array<bool, 16> used{};
    const GroupData* d = group(p.m_nGroup);
    std::vector<PatternEvent> events;
    if (d && d->GetPatternEvents(p.m_nPattern, events)) {
        for (const PatternEvent& e : events) {
            if (!e.m_bValid) continue;
            switch (d->GetMode()) {
            case eGroupDataModePads: {
                // Channel 23 is 1 x 18 + 5 and sets flag 5; indexes past the group's pads set
                // none.
                const int index = e.m_nChannel % engine::kChannelsPerGroup;
                if (index >= 0 && index < engine::kPadsPerGroup) used[static_cast<std::size_t>(index)] = true;
                break;
            }
            case eGroupDataModeKeys:
                // Notes 49 and 61 both set flag 1. Adding 12 before the second remainder keeps a
                // negative note inside the array.
                used[static_cast<std::size_t>(((e.m_nNote % 12) + 12) % 12)] = true;
                break;
            case eGroupDataModeRecorder:
                used[0] = true;
                break;
            }
        }
    }
    flags.assign(used.begin(), used.end());
}

void ProjectData::GetPadStepStatesForPatternAndBar(int pad, int bar, const SelectedPattern& p,
                                                   std::vector<bool>& flags) const
{
    std::array<bool, 16> on{};
    const PatternData* data = pattern(p);
    if (data && engine::isValidGroup(p.m_nGroup)) {
        const std::int64_t barStart = engine::barsToMusicTime(bar);
        std::vector<PatternEvent> events;
        // The bar is read 511 units early. For bar 1 that is 15873 up to but not including 32257,
        // so notes just before its bar line count for its step 0 and those just before the next
        // bar line do not.
        data->GetEventsInRange(barStart - kStepLead, barStart + engine::kMusicTimePerBar - kStepLead, events);
        if (bar == 0) {
            // The tail of the pass that leads into bar 0.
            const std::int64_t end = engine::barsToMusicTime(data->getLength());
            // The first query starts before time 0 here and finds nothing there, so the notes at
            // the pattern's end that belong to step 0 need a query of their own.
            data->GetEventsInRange(end - kStepLead, end, events);
        }
        const int channel = engine::channelFor(p.m_nGroup, pad);
        for (const PatternEvent& e : events)
            if (e.m_bValid && e.m_nChannel == channel)
                on[static_cast<std::size_t>(stepOfStart(e.m_tStart))] = true;
    }
    flags.assign(on.begin(), on.end());
}

void ProjectData::RemoveEventsAtStep(int channel, int step, int bar, const SelectedPattern& p,
                                     std::vector<int>& ids)
{
    GroupData* d = group(p.m_nGroup);
    const PatternData* data = pattern(p);
    if (!d || !data) return;
    // In beats, bar 1 and step 2 give 4 + 0.5 - 0.125 = 4.375, times 4096 = 17920. The starts read
    // are then 17921 to 18944, the same ones that stepOfStart maps to step 2.
    const auto dStart = static_cast<std::int64_t>((bar * 4.0 + step * 0.25 - 0.125) *
                                                  static_cast<double>(engine::kMusicTimePerBeat));
    std::vector<PatternEvent> events;
    data->GetEventsInRange(dStart + 1, dStart + 1 + engine::kMusicTimePerSixteenth, events);
    // Step 0 of the first bar also owns the last 511 units of the pattern, matching what
    // GetPadStepStatesForPatternAndBar shows.
    if (step == 0 && bar == 0) {
        const std::int64_t end = engine::barsToMusicTime(data->getLength());
        data->GetEventsInRange(end - kStepLead, end, events);
    }
    // The list holds copies, so erasing from the pattern does not disturb the walk. Erased ids are
    // added to the caller's list, which is not cleared first.
    for (const PatternEvent& e : events) {
        if (!e.m_bValid || e.m_nChannel != channel) continue;
        d->EraseEventFromPattern(p.m_nPattern, static_cast<int>(e.m_uId));
        ids.push_back(static_cast<int>(e.m_uId));
    }
}

void ProjectData::EraseAllEventsOnChannel(const SelectedPattern& p, int channel)
{
    GroupData* d = group(p.m_nGroup);
    std::vector<PatternEvent> events;
    if (!d || !d->GetPatternEvents(p.m_nPattern, events)) return;
    // One pass yields a note at most once and as a copy, so the pattern can shrink while this list
    // is walked.
    for (const PatternEvent& e : events)
        if (e.m_nChannel == channel) d->EraseEventFromPattern(p.m_nPattern, static_cast<int>(e.m_uId));
}

bool ProjectData::AreTherePatternEventsOnChannel(const SelectedPattern& p, int channel) const
{
    const GroupData* d = group(p.m_nGroup);
    std::vector<PatternEvent> events;
    if (!d || !d->GetPatternEvents(p.m_nPattern, events)) return false;
    return std::any_of(events.begin(), events.end(),
                       [&](const PatternEvent& e) { return e.m_nChannel == channel; });
}

std::int64_t ProjectData::GetMemSizeForAllPatterns() const
{
    std::int64_t count = 0;
    for (const GroupData& g : m_aGroups)
        for (int slot = 0; slot < engine::kPatternsPerGroup; ++slot)
            if (g.IsPatternValid(slot)) count += g.FindPattern(slot)->GetEventCount();
    // Notes of valid slots count in full even when they are shared with other copies; TallyMemory
    // is the one that counts shared blocks once.
    return count * static_cast<std::int64_t>(sizeof(PatternEvent));
}

void ProjectData::TallyMemory(SharedMemoryTally& tally) const
{
    std::size_t own = sizeof(ProjectData);
    // The zone lists keep their elements on the heap, outside sizeof.
    for (const GroupData& g : m_aGroups) own += g.GetZones().capacity() * sizeof(GroupStreamZone);
    // A project already in the tally was counted together with its patterns, so the walk ends
    // here.
    if (!tally.add(this, own)) return;
    // Slots not marked valid are included, since they can still hold notes.
    for (const GroupData& g : m_aGroups)
        for (int slot = 0; slot < engine::kPatternsPerGroup; ++slot) g.FindPattern(slot)->TallyMemory(tally);
}

// A copied project lists nothing until its zones are set again, because copying leaves them
// behind.
void ProjectData::GetStreamAudioFileNames(std::vector<std::string>& names) const
{
    for (const GroupData& g : m_aGroups) {
        // Zones can remain in a group that is no longer in recorder mode; their files are not
        // listed. A file used by several zones appears once for each.
        if (g.GetMode() != eGroupDataModeRecorder) continue;
        for (const GroupStreamZone& z : g.GetZones()) names.push_back(z.m_filePath);
    }
}
