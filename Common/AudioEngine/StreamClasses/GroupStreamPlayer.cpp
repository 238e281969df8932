/*
 * Manages the recorded-audio zones of a group and the stream engine slots that play them. New
 * recordings open a capture stream, while zones from a document have their paths resolved below
 * the content roots and get fresh slots. m_streamFiles is the record of ownership: a zone may
 * still carry an id after its stream was released, so only an id found in that map may be closed
 * or queried. Deleting takes three steps in order: unmark all zones, mark those to keep, then drop
 * the rest.
 */
#include "Common/AudioEngine/StreamClasses/GroupStreamPlayer.h"

#include "Common/AudioIO/StreamEngine.h"
#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

// Shared by all players, so that they take turns through the same set of engine slots.
std::uint32_t GroupStreamPlayer::s_uniqueStreamID = 0;

namespace {

// A path from a document may only name a file below a content root: relative, without "..".
bool isPlainRelativePath(const std::string& path)
{
    if (path.empty()) return false;
    const fs::path p(path);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    // Compares whole path components, so a name such as "take..1.wav" passes while "a/../b.wav"
    // does not.
    for (const fs::path& part : p)
        if (part == "..") return false;
    return true;
}

// Both paths are made canonical first, which resolves links and dots, and are then compared
// component by component. A text prefix would not do: "/data/userfiles" starts with "/data/user"
// but does not lie under it. An error counts as not under.
bool isUnder(const fs::path& path, const fs::path& root)
{
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path r = fs::weakly_canonical(root, ec);
    if (ec || r.empty()) return false;
    auto pi = p.begin();
    for (auto ri = r.begin(); ri != r.end(); ++ri) {
        // A root that ends in a slash can yield an empty last component, which has no counterpart
        // in the path.
        if (ri->empty()) continue;
        if (pi == p.end() || *pi != *ri) return false;
        ++pi;
    }
    // Something must remain after the root, so the root does not count as lying under itself.
    return pi != p.end();
}

// Two spellings of one path ("a/take.wav", "a/./take.wav"), or a link and its target, name one file: the
// device and inode decide, not the text.
bool sameFileOnDisk(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    // An error, for example because a file does not exist, counts as not the same file.
    return fs::equivalent(a, b, ec) && !ec;
}

// The first root under which the relative path names a readable file that really lies inside that root
// (a symbolic link may not lead out of it).
std::string resolveZoneFile(const std::string& relative)
{
    if (!isPlainRelativePath(relative)) return {};
    const ConstStrings& strings = ConstStrings::sharedString();
    // Order matters: if the same relative path exists in several roots, the factory content wins
    // over the user's.
    std::vector<std::string> roots = {strings.factoryContentPath(), strings.userContentPath()};
    if (strings.appGroupUserContentPath()) roots.push_back(*strings.appGroupUserContentPath());
    for (const std::string& root : roots) {
        if (root.empty()) continue;
        const fs::path candidate = fs::path(root) / relative;
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec) || ::access(candidate.c_str(), R_OK) != 0) continue;
        // The plain-path test sees only the text. This one follows links, so it has to run on the
        // candidate that was actually found.
        if (!isUnder(candidate, root)) continue;
        return candidate.string();
    }
    return {};
}

} // namespace

GroupStreamPlayer::GroupStreamPlayer() : GroupStreamPlayer(g_streamEngine) {}

GroupStreamPlayer::GroupStreamPlayer(StreamEngine& engine) : m_engine(engine) {}

GroupStreamPlayer::~GroupStreamPlayer() = default;

int GroupStreamPlayer::GetNewStreamID()
{
    // Tries each slot at most once, starting where the last search ended: with the counter at 513
    // and 512 slots, slot 1 is tried first. The counter moves on even when a slot is busy. The
    // slot is only tested, not reserved, so the caller has to register a file on it.
    for (unsigned attempt = 0; attempt < StreamEngine::kMaxWaves; ++attempt) {
        const std::uint32_t slot = s_uniqueStreamID % StreamEngine::kMaxWaves;
        ++s_uniqueStreamID;
        if (m_engine.IsWaveAvailable(slot)) return static_cast<int>(slot);
    }
    return -1;
}

// Fills gaps first: with notes 0, 1 and 3 in use, the result is 2.
int GroupStreamPlayer::GetAvailableStreamNoteNum()
{
    for (std::uint32_t note = 0; note < static_cast<std::uint32_t>(engine::kMidiNoteCount); ++note) {
        const bool used = std::any_of(m_zones.begin(), m_zones.end(),
                                      [note](const GroupStreamZone& z) { return z.m_uNote == note; });
        if (!used) return static_cast<int>(note);
    }
    return -1;
}

bool GroupStreamPlayer::AddZoneWithFilePath(const std::string& path, MixSamplePos offset,
                                            std::uint32_t& stream, std::uint32_t& note)
{
    if (!isPlainRelativePath(path)) {
        foundation::logMessage("GroupStreamPlayer: refusing recording path %s", path.c_str());
        return false;
    }
    // Note and slot are both found before the capture file is created, so running out of either
    // leaves no file or open stream behind.
    const int freeNote = GetAvailableStreamNoteNum();
    if (freeNote < 0) {
        foundation::logMessage("GroupStreamPlayer: every note number holds a recording; not recording");
        return false;
    }
    const int freeStream = GetNewStreamID();
    if (freeStream < 0) {
        foundation::logMessage("GroupStreamPlayer: all %u streams are in use; not recording",
                               StreamEngine::kMaxWaves);
        return false;
    }
    const auto id = static_cast<std::uint32_t>(freeStream);
    if (!m_engine.CreateCaptureFile(path, id, 2)) return false;
    // Recording the path makes the stream ours; without this entry, ownsStream would deny it and
    // the slot would not be closed on release.
    m_streamFiles[id] = m_engine.GetBaseFolder() + "/" + path;
    GroupStreamZone zone;
    zone.m_uNote = static_cast<std::uint32_t>(freeNote);
    zone.m_uStreamID = id;
    zone.m_offset = offset;
    zone.m_filePath = path;
    m_zones.push_back(zone);
    stream = id;
    note = zone.m_uNote;
    return true;
}

// Adds a second region on the stream of an existing zone: the copy keeps stream id and file path
// but gets its own note and offset. Several zones can therefore share one stream, which
// DeleteUnmarkedZones has to respect.
bool GroupStreamPlayer::CreateNewPunchZoneWithOffset(std::uint32_t note, MixSamplePos offset,
                                                     std::uint32_t& newNote)
{
    const auto it = std::find_if(m_zones.begin(), m_zones.end(),
                                 [note](const GroupStreamZone& z) { return z.m_uNote == note; });
    if (it == m_zones.end()) return false;
    const int freeNote = GetAvailableStreamNoteNum();
    if (freeNote < 0) return false;
    // Copied by value because the push_back below may move the vector's storage and invalidate the
    // iterator.
    GroupStreamZone zone = *it;
    zone.m_uNote = static_cast<std::uint32_t>(freeNote);
    zone.m_offset = offset;
    // Zero makes GetZones ask the engine for the length rather than keep the length of the zone
    // copied from.
    zone.m_nSampleCount = 0;
    zone.m_bMarked = false;
    m_zones.push_back(zone);
    newNote = zone.m_uNote;
    return true;
}

bool GroupStreamPlayer::GetStreamIDAndOffsetForNoteNum(std::uint32_t note, std::uint32_t& stream,
                                                       MixSamplePos& offset) const
{
    const auto it = std::find_if(m_zones.begin(), m_zones.end(),
                                 [note](const GroupStreamZone& z) { return z.m_uNote == note; });
    if (it == m_zones.end() || it->m_uStreamID == kNoStream) return false;
    stream = it->m_uStreamID;
    offset = it->m_offset;
    return true;
}

// A sample count of 0 stands for not known yet and is filled in from the engine, then kept in the
// zone. Streams no longer ours are skipped, because their slot may by now hold another zone's
// audio.
void GroupStreamPlayer::GetZones(std::vector<GroupStreamZone>& zones)
{
    for (GroupStreamZone& z : m_zones)
        if (z.m_nSampleCount == 0 && ownsStream(z.m_uStreamID))
            z.m_nSampleCount = m_engine.GetSampleCount(z.m_uStreamID);
    zones = m_zones;
}

void GroupStreamPlayer::SetZones(const std::vector<GroupStreamZone>& zones)
{
    // Releasing first frees the old slots for the new zones and has to come before m_zones is
    // replaced.
    ReleaseAllZones();
    m_zones = zones;
    m_streamFiles.clear();
    for (GroupStreamZone& z : m_zones) {
        const std::string file = resolveZoneFile(z.m_filePath);
        if (file.empty()) {
            // Only this zone goes silent; the others keep their files and slots.
            foundation::logMessage("GroupStreamPlayer: recording not found or not allowed: %s",
                                   z.m_filePath.c_str());
            z.m_uStreamID = kNoStream;
            continue;
        }
        // The stream id stored in the document is discarded; ids are only valid for slots opened
        // in this run. Each zone gets its own stream here, even when two zones name the same file.
        const int id = GetNewStreamID();
        if (id < 0 || !m_engine.AddStreamingFileAbs(file, static_cast<std::uint32_t>(id))) {
            z.m_uStreamID = kNoStream;
            continue;
        }
        z.m_uStreamID = static_cast<std::uint32_t>(id);
        // Recorded only after the engine accepted the file, so a failed registration leaves
        // nothing to close.
        m_streamFiles[z.m_uStreamID] = file;
        m_engine.PrimeStream(z.m_uStreamID, 0);
    }
}

void GroupStreamPlayer::ReleaseAllZones()
{
    // Each stream of ours is closed once. The zones keep their ids, but those slots may be handed to
    // other zones from now on, so a second release (or a clean-up) must not close them again.
    for (const auto& entry : m_streamFiles) m_engine.RemoveWave(entry.first, false, false);
    m_streamFiles.clear();
}

bool GroupStreamPlayer::ownsStream(std::uint32_t stream) const
{
    return stream != kNoStream && m_streamFiles.count(stream) != 0;
}

void GroupStreamPlayer::SetAllZonesUnmarked()
{
    for (GroupStreamZone& z : m_zones) z.m_bMarked = false;
}

void GroupStreamPlayer::MarkZoneWithNoteNumber(std::uint32_t note)
{
    const auto it = std::find_if(m_zones.begin(), m_zones.end(),
                                 [note](const GroupStreamZone& z) { return z.m_uNote == note; });
    if (it != m_zones.end()) it->m_bMarked = true;
}

// Works from the path kept in m_streamFiles, so it has to be asked before the stream's entry is
// erased.
bool GroupStreamPlayer::isDeletableRecording(std::uint32_t stream) const
{
    // Only the user's own audio-track recordings are ever deleted.
    const auto it = m_streamFiles.find(stream);
    if (it == m_streamFiles.end()) return false;
    const ConstStrings& strings = ConstStrings::sharedString();
    return isUnder(it->second, fs::path(strings.userContentPath()) / strings.userRecordingTracksPath());
}

// Runs in two passes: streams are closed while the full zone list is still there to compare
// against, and only then are zones erased. If two unmarked zones share a stream, the first closes
// it and drops its entry, so ownsStream makes the second skip it.
void GroupStreamPlayer::DeleteUnmarkedZones()
{
    for (const GroupStreamZone& z : m_zones) {
        if (z.m_bMarked || !ownsStream(z.m_uStreamID)) continue;
        bool sameStream = false;
        bool sameFile = false;
        // Looks for kept zones on the same stream or the same file. The same stream means it must
        // stay open; only the same file means the stream can close but the file must survive.
        for (const GroupStreamZone& other : m_zones) {
            if (!other.m_bMarked) continue;
            sameStream = sameStream || other.m_uStreamID == z.m_uStreamID;
            sameFile = sameFile || other.m_filePath == z.m_filePath ||
                       sameFileOnDisk(m_streamFiles[z.m_uStreamID], resolveZoneFile(other.m_filePath));
        }
        if (sameStream) continue; // a region still plays from this stream
        // A file that a kept region reads through another stream stays on disk.
        m_engine.RemoveWave(z.m_uStreamID, !sameFile && isDeletableRecording(z.m_uStreamID), false);
        m_streamFiles.erase(z.m_uStreamID);
    }
    // Going from the back, an erase shifts only zones already visited, so none is skipped.
    for (std::size_t i = m_zones.size(); i-- > 0;)
        if (!m_zones[i].m_bMarked) m_zones.erase(m_zones.begin() + static_cast<std::ptrdiff_t>(i));
}

bool GroupStreamPlayer::DisableZonesOfStream(std::uint32_t stream)
{
    if (!ownsStream(stream)) return false;
    // Only the ownership entry is removed, with no RemoveWave call, because the engine has already
    // given up the slot.
    m_streamFiles.erase(stream);
    for (GroupStreamZone& z : m_zones)
        if (z.m_uStreamID == stream) z.m_uStreamID = kNoStream;
    return true;
}
