#pragma once

#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"
#include "Common/AudioEngine/PatternClasses/GroupStreamZone.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class StreamEngine;

// The recorded-audio zones of one audio-track group: which note plays which region of which stream file,
// and which stream engine slot reads it. Main thread only.
class GroupStreamPlayer
{
public:
    // The stream id of a zone whose file could not be found or registered: it stays silent.
    static constexpr std::uint32_t kNoStream = GroupStreamZone::kNoStream;

    GroupStreamPlayer();
    explicit GroupStreamPlayer(StreamEngine& engine);
    virtual ~GroupStreamPlayer();
    GroupStreamPlayer(const GroupStreamPlayer&) = delete;
    GroupStreamPlayer& operator=(const GroupStreamPlayer&) = delete;

    // The next free stream slot, round-robin over the 512 slots; -1 when every slot is in use.
    int GetNewStreamID();
    // The smallest note number no zone uses; -1 when all 128 are taken.
    int GetAvailableStreamNoteNum();
    // Starts a capture into path (relative to the stream root) on a new stream. False, and nothing
    // changed, when no stream slot or note number is free or the path is not a plain relative path.
    bool AddZoneWithFilePath(const std::string& path, MixSamplePos offset, std::uint32_t& stream,
                             std::uint32_t& note);
    bool CreateNewPunchZoneWithOffset(std::uint32_t note, MixSamplePos offset, std::uint32_t& newNote);
    // False (outputs untouched) when no playable zone has the note.
    bool GetStreamIDAndOffsetForNoteNum(std::uint32_t note, std::uint32_t& stream,
                                        MixSamplePos& offset) const;
    void GetZones(std::vector<GroupStreamZone>& zones);
    // Replaces the zones with zones read from a document and registers their files.
    void SetZones(const std::vector<GroupStreamZone>& zones);
    // Closes the streams of the zones (files stay); the zones stay in the list.
    void ReleaseAllZones();
    void SetAllZonesUnmarked();
    void MarkZoneWithNoteNumber(std::uint32_t note);
    // Drops every unmarked zone; closes its stream and deletes its recording when nothing else uses it.
    void DeleteUnmarkedZones();
    // The stream engine reported that a stream of ours failed (its capture file could not be created):
    // its zones go silent (stream id kNoStream) so the slot, now free, can never play another zone's
    // audio. Returns whether a zone of this player used the stream.
    bool DisableZonesOfStream(std::uint32_t stream);

    static std::uint32_t s_uniqueStreamID;

private:
    bool isDeletableRecording(std::uint32_t stream) const;
    // The stream was opened for one of our zones and not released since.
    bool ownsStream(std::uint32_t stream) const;

    StreamEngine& m_engine;
    std::vector<GroupStreamZone> m_zones;
    std::map<std::uint32_t, std::string> m_streamFiles; // absolute path each open stream of ours reads
};
