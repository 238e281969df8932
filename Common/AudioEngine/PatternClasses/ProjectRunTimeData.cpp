/*
 * Keeps one array per setting, indexed by group: a setter ignores a group outside the range and a
 * getter answers a fixed fallback for it. The stored scale type and chord mode decide which of
 * three chord type arrays GetActiveChordType reads, so switching either one brings back the type
 * last stored for that family instead of overwriting it. The list of pack names is independent of
 * the groups.
 */
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"

#include <algorithm>

// The per-group arrays have no initializers in the class, so each one has to be filled here; a new
// array left out would hold indeterminate values that the getters and operator== then read.
ProjectRunTimeData::ProjectRunTimeData()
{
    m_aMute.fill(eGroupMuteStateNone);
    m_aArpEnabled.fill(true);
    // Counted in events per bar, so 4 spaces them a quarter of a bar apart. GetArpRate repeats
    // this number as its fallback.
    m_aArpRate.fill(4);
    m_aPressureMode.fill(DVPressureModeUnset);
    m_aArpMode.fill(DVArpModeUp);
    m_aArpOctaves.fill(1);
    m_aScaleRoot.fill(DVScaleRootC);
    m_aScaleType.fill(DVScaleTypeChromatic);
    m_aChordMode.fill(DVChordModeOff);
    m_aChromaticChordType.fill(DVChordTypeChromaticFirst);
    m_aScaleChordType.fill(DVChordTypeScaleFirst);
    m_aChordSetType.fill(DVChordTypeSetFirst);
}

void ProjectRunTimeData::SetArpEnabled(int group, bool enabled)
{
    if (isGroup(group)) m_aArpEnabled[at(group)] = enabled;
}
bool ProjectRunTimeData::GetArpEnabled(int group) const
{
    // An unknown group reads as disabled, although real groups start out enabled.
    return isGroup(group) && m_aArpEnabled[at(group)];
}
void ProjectRunTimeData::SetArpRate(int group, std::int32_t eventsPerBar)
{
    if (isGroup(group)) m_aArpRate[at(group)] = eventsPerBar;
}
std::int32_t ProjectRunTimeData::GetArpRate(int group) const
{
    return isGroup(group) ? m_aArpRate[at(group)] : 4;
}
void ProjectRunTimeData::SetPressureMode(int group, DVPressureMode mode)
{
    if (isGroup(group)) m_aPressureMode[at(group)] = mode;
}
DVPressureMode ProjectRunTimeData::GetPressureMode(int group) const
{
    return isGroup(group) ? m_aPressureMode[at(group)] : DVPressureModeUnset;
}
void ProjectRunTimeData::SetArpMode(int group, DVArpModeEnum mode)
{
    if (isGroup(group)) m_aArpMode[at(group)] = mode;
}
DVArpModeEnum ProjectRunTimeData::GetArpMode(int group) const
{
    // The fallback is the enum's zero value, while the constructor names DVArpModeUp for real
    // groups.
    return isGroup(group) ? m_aArpMode[at(group)] : static_cast<DVArpModeEnum>(0);
}
void ProjectRunTimeData::SetArpOctaves(int group, std::int32_t octaves)
{
    if (isGroup(group)) m_aArpOctaves[at(group)] = octaves;
}
std::int32_t ProjectRunTimeData::GetArpOctaves(int group) const
{
    return isGroup(group) ? m_aArpOctaves[at(group)] : 1;
}
void ProjectRunTimeData::SetScaleRoot(int group, DVScaleRootEnum root)
{
    if (isGroup(group)) m_aScaleRoot[at(group)] = root;
}
DVScaleRootEnum ProjectRunTimeData::GetScaleRoot(int group) const
{
    return isGroup(group) ? m_aScaleRoot[at(group)] : DVScaleRootC;
}
void ProjectRunTimeData::SetScaleType(int group, DVScaleTypeEnum type)
{
    if (isGroup(group)) m_aScaleType[at(group)] = type;
}
DVScaleTypeEnum ProjectRunTimeData::GetScaleType(int group) const
{
    return isGroup(group) ? m_aScaleType[at(group)] : DVScaleTypeChromatic;
}
void ProjectRunTimeData::SetGroupMuteState(int group, eGroupMuteState state)
{
    if (isGroup(group)) m_aMute[at(group)] = state;
}
eGroupMuteState ProjectRunTimeData::GetGroupMuteState(int group) const
{
    return isGroup(group) ? m_aMute[at(group)] : eGroupMuteStateNone;
}
void ProjectRunTimeData::SetActiveChordMode(int group, DVChordModeEnum mode)
{
    if (isGroup(group)) m_aChordMode[at(group)] = mode;
}
DVChordModeEnum ProjectRunTimeData::GetActiveChordMode(int group) const
{
    return isGroup(group) ? m_aChordMode[at(group)] : DVChordModeOff;
}

DVChordTypeEnum ProjectRunTimeData::GetActiveChordType(int group) const
{
    if (!isGroup(group)) return DVChordTypeNone;
    return GetChordType(group, m_aScaleType[at(group)], m_aChordMode[at(group)]);
}

DVChordTypeEnum ProjectRunTimeData::GetChordType(int group, DVScaleTypeEnum scaleType,
                                                 DVChordModeEnum chordMode) const
{
    if (!isGroup(group)) return DVChordTypeNone;
    // A chord set has a single stored type per group, so the scale type plays no part here. For
    // the harmonizer it does: group 2 with DVScaleTypeChromatic reads m_aChromaticChordType[2],
    // and with another scale type m_aScaleChordType[2].
    if (chordMode == DVChordModeChordSet) return m_aChordSetType[at(group)];
    if (chordMode == DVChordModeHarmonizer)
        return scaleType == DVScaleTypeChromatic ? m_aChromaticChordType[at(group)]
                                                 : m_aScaleChordType[at(group)];
    return DVChordTypeNone;
}

void ProjectRunTimeData::SetChordType(int group, DVScaleTypeEnum scaleType, DVChordModeEnum chordMode,
                                      DVChordTypeEnum type)
{
    if (!isGroup(group)) return;
    // These branches must pick the same array as GetChordType for the same scale type and chord
    // mode, or a stored type would not be read back.
    if (chordMode == DVChordModeChordSet) {
        // Replacing DVChordTypeNone keeps it out of the arrays, so for a valid group in chord set
        // or harmonizer mode GetChordType does not answer it.
        m_aChordSetType[at(group)] = type == DVChordTypeNone ? DVChordTypeSetFirst : type;
    } else if (chordMode == DVChordModeHarmonizer) {
        if (scaleType == DVScaleTypeChromatic)
            m_aChromaticChordType[at(group)] = type == DVChordTypeNone ? DVChordTypeChromaticFirst : type;
        else
            m_aScaleChordType[at(group)] = type == DVChordTypeNone ? DVChordTypeScaleFirst : type;
    }
}

void ProjectRunTimeData::AddMissingExpansionPacks(const std::string& name)
{
    // Names are kept in the order added and repeats are not filtered; both count when two objects
    // are compared.
    m_missingPacks.push_back(name);
}

void ProjectRunTimeData::ClearMissingExpansionPacks()
{
    m_missingPacks.clear();
}

bool ProjectRunTimeData::IsMissingExpansionPack(const std::string& name) const
{
    return std::find(m_missingPacks.begin(), m_missingPacks.end(), name) != m_missingPacks.end();
}
