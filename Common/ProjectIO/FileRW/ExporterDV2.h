#pragma once

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"

#include <string>

class EffectInfo;
class GroupInfo;
class IDocumentSession;
class MidiChannel;
class PatternData;
class ProjectData;
class ProjectInfo;
class ProjectRunTimeData;
class ZoneInfo;

namespace KV::DVIO2 {
struct Channel;
struct Effects;
struct Group;
struct Pattern;
struct Project;
struct Zone;
} // namespace KV::DVIO2

// How a project is being written.
enum eExportOptionDV2 : int {
    eExportOptionDV2Plain = 0,    // behaves as a save
    eExportOptionDV2Autosave = 1, // the working copy, absolute path; the project texts stay
    eExportOptionDV2Save = 2,     // under a name below the user content root; sets the project texts
    eExportOptionDV2Desktop = 3,  // for the desktop product: absolute path, group names by mode
};

// Writes the song, the keys settings and the live sound setup as a project document, the pads of a group
// as a kit document and the keys of a group as a sound document. One writer per save. Main thread.
class ExporterDV2
{
public:
    // Song and keys settings are borrowed for the writer's life; the live setup defaults to
    // ProjectInfo::get() and the session to the installed one.
    ExporterDV2(const ProjectData* projectData, const ProjectRunTimeData* runtimeData,
                ProjectInfo* info = nullptr, IDocumentSession* session = nullptr);

    // Answers whether the file was saved; a failed save leaves any old file in place.
    bool exportProjectToFile(const std::string& path, eExportOptionDV2 option);
    // Writes a filled project record as a document (replacing the file only when the write succeeds).
    static bool writeProjectDocument(const std::string& path, const KV::DVIO2::Project& project);
    // Absolute paths; the group must be in pads (kit) or keys (sound) mode.
    bool exportKitToFile(const std::string& path, int group);
    bool exportInstrumentToFile(const std::string& path, int group);

    // The steps, public for the benchmark and tests.
    bool exportProject(KV::DVIO2::Project& project);
    bool exportFX(KV::DVIO2::Effects& effects, const EffectInfo& slot);
    bool exportGroup(KV::DVIO2::Group& group, GroupInfo& setup, int index);
    bool exportPattern(KV::DVIO2::Pattern& pattern, const PatternData& data, int groupMode, int group);
    bool exportGroupStream(KV::DVIO2::Channel& channel, int group);
    bool exportMidi(KV::DVIO2::Channel& channel, MidiChannel& midi);
    bool exportZone(KV::DVIO2::Zone& zone, const ZoneInfo& info, const AudioEngine::tSampleData* engineEntry);

    // The document's volume of an engine gain: the slider position, computed as the format fixes it.
    static float documentVolume(float volume);

    eExportOptionDV2 option() const { return m_eOption; }

private:
    bool exportChannelDocument(const std::string& path, int group, bool kit);
    int padColorIndex(int group, int pad) const;

    const ProjectData* m_projectData;
    const ProjectRunTimeData* m_projectRuntimeData;
    ProjectInfo& m_info;
    IDocumentSession& m_session;
    eExportOptionDV2 m_eOption = eExportOptionDV2Plain;
};
