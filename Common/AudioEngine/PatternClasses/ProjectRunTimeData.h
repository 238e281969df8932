#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "dsp/music/DVScaleChordDefinitions.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Mute state of a group.
enum eGroupMuteState : std::int32_t {
    eGroupMuteStateNone = 0,
    eGroupMuteStateAutoRecording = 1, // muted automatically while an audio track records
    eGroupMuteStateUser = 2,
};

// What pad pressure controls.
enum DVPressureMode : std::int32_t {
    DVPressureModeUnset = 0,
    DVPressureModeVelocity = 1,
    DVPressureModeRepeatRate = 2,
};

// The song's settings that are not notes: recording quantize and swing, group mutes, and per group the
// keys (scale, root, chord mode, one stored chord type per chord family), arpeggiator and pad pressure
// settings; plus the sound packs the song uses that are not installed. Main thread only.
class ProjectRunTimeData
{
public:
    ProjectRunTimeData();

    void SetArpEnabled(int group, bool enabled);
    bool GetArpEnabled(int group) const;
    void SetArpRate(int group, std::int32_t eventsPerBar);
    std::int32_t GetArpRate(int group) const;
    void SetPressureMode(int group, DVPressureMode mode);
    DVPressureMode GetPressureMode(int group) const;
    void SetArpMode(int group, DVArpModeEnum mode);
    DVArpModeEnum GetArpMode(int group) const;
    void SetArpOctaves(int group, std::int32_t octaves);
    std::int32_t GetArpOctaves(int group) const;
    void SetScaleRoot(int group, DVScaleRootEnum root);
    DVScaleRootEnum GetScaleRoot(int group) const;
    void SetScaleType(int group, DVScaleTypeEnum type);
    DVScaleTypeEnum GetScaleType(int group) const;
    void SetGroupMuteState(int group, eGroupMuteState state);
    eGroupMuteState GetGroupMuteState(int group) const;
    void SetActiveChordMode(int group, DVChordModeEnum mode);
    DVChordModeEnum GetActiveChordMode(int group) const;

    // The stored type of the family the active chord mode and scale select; 0 for chord mode off.
    DVChordTypeEnum GetActiveChordType(int group) const;
    // The same choice made with the given scale type and chord mode.
    DVChordTypeEnum GetChordType(int group, DVScaleTypeEnum scaleType, DVChordModeEnum chordMode) const;
    // Stores the type into the family the scale type and chord mode select; type 0 stores the family's
    // first value; chord mode off stores nothing.
    void SetChordType(int group, DVScaleTypeEnum scaleType, DVChordModeEnum chordMode, DVChordTypeEnum type);

    void AddMissingExpansionPacks(const std::string& name);
    void ClearMissingExpansionPacks();
    bool IsMissingExpansionPack(const std::string& name) const;
    const std::vector<std::string>& GetMissingExpansionPacks() const { return m_missingPacks; }

    bool operator==(const ProjectRunTimeData&) const = default;

    // Read and written directly by the session.
    bool m_bQuantizeRecording = true;
    float m_fSwing = 0.0f; // 0..1

private:
    template <typename T> using PerGroup = std::array<T, engine::kGroupCount>;
    static bool isGroup(int group) { return group >= 0 && group < engine::kGroupCount; }
    static std::size_t at(int group) { return static_cast<std::size_t>(group); }

    PerGroup<eGroupMuteState> m_aMute;
    PerGroup<bool> m_aArpEnabled;
    PerGroup<std::int32_t> m_aArpRate;
    PerGroup<DVPressureMode> m_aPressureMode;
    PerGroup<DVArpModeEnum> m_aArpMode;
    PerGroup<std::int32_t> m_aArpOctaves;
    PerGroup<DVScaleRootEnum> m_aScaleRoot;
    PerGroup<DVScaleTypeEnum> m_aScaleType;
    PerGroup<DVChordModeEnum> m_aChordMode;
    PerGroup<DVChordTypeEnum> m_aChromaticChordType; // harmonizer without a scale
    PerGroup<DVChordTypeEnum> m_aScaleChordType;     // harmonizer with a scale
    PerGroup<DVChordTypeEnum> m_aChordSetType;       // chord set
    std::vector<std::string> m_missingPacks;
};
