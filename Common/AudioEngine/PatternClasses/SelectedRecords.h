#pragma once

#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"

#include <cstdint>

// Small index records that name parts of the song; passed by value or const reference.

// A group, 0..3.
struct SelectedGroup
{
    constexpr SelectedGroup() noexcept = default;
    constexpr explicit SelectedGroup(std::int32_t group) noexcept : m_nGroup(group) {}
    bool operator==(const SelectedGroup&) const = default;

    std::int32_t m_nGroup = 0;
};

// A pattern slot (0..3) of a group (0..3); -1 in either means none.
struct SelectedPattern
{
    constexpr SelectedPattern() noexcept = default;
    constexpr SelectedPattern(std::int32_t group, std::int32_t pattern) noexcept
        : m_nGroup(group), m_nPattern(pattern)
    {}
    bool operator==(const SelectedPattern&) const = default;

    std::int32_t m_nGroup = -1;
    std::int32_t m_nPattern = -1;
};

// A scene by its id; -1 for none.
struct SelectedScene
{
    constexpr SelectedScene() noexcept = default;
    constexpr explicit SelectedScene(std::int32_t sceneId) noexcept : m_nSceneID(sceneId) {}
    bool operator==(const SelectedScene&) const = default;

    std::int32_t m_nSceneID = -1;
};

// The sequencer's playing scene: its id and the music time at which the current pass of it began.
struct SeqSelectedScene
{
    constexpr SeqSelectedScene() noexcept = default;
    constexpr SeqSelectedScene(std::int32_t sceneId, MixMusicTime start) noexcept
        : m_nSceneID(sceneId), m_tStartTime(start)
    {}
    bool operator==(const SeqSelectedScene&) const = default;

    std::int32_t m_nSceneID = -1;
    MixMusicTime m_tStartTime;
};
