#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"

#include <cstdint>
#include <string>

// One recorded-audio region of an audio-track group: which note plays it, which stream slot reads it,
// and where in which file it starts. Main thread only.
struct GroupStreamZone
{
    // The stream id of a zone whose file could not be found or registered: it stays silent, but stays in
    // the song, so a save keeps it and it plays again once its file is back.
    static constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;

    std::uint32_t m_uNote = 0;       // unique within the group, 0..127
    std::uint32_t m_uStreamID = 0;   // stream engine slot, 0..511, or kNoStream
    MixSamplePos m_offset;           // frame in the file where the region starts
    std::int64_t m_nSampleCount = 0; // length of the file in frames; 0 until known
    std::string m_filePath;          // relative to a content root
    bool m_bMarked = false;          // working flag of the zone clean-up

    // Note and stream id within range (a silent zone's kNoStream included); a zone read from outside is
    // checked before it is used.
    bool HasValidRange() const noexcept
    {
        return m_uNote < static_cast<std::uint32_t>(engine::kMidiNoteCount) &&
               (m_uStreamID < static_cast<std::uint32_t>(engine::kStreamIdCount) || m_uStreamID == kNoStream);
    }
    bool operator==(const GroupStreamZone&) const = default;
};
