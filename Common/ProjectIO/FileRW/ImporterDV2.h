#pragma once

#include "Common/ProjectIO/FileRW/DVMissingExpansionRecorder.h"

#include <optional>
#include <string>

class CDInstrument;
class CDKit;
class EffectInfo;
class GroupInfo;
class IDocumentSession;
class MidiChannel;
class PatternData;
class ProjectData;
class ProjectInfo;
class ProjectRunTimeData;
class ZoneInfo;

namespace data {
class Context;
}

namespace KV::DVIO2 {
struct Channel;
struct Effects;
struct Group;
struct Pattern;
struct Project;
struct Zone;
} // namespace KV::DVIO2

// Reads project, kit and sound documents back into a song model and keys settings handed in by the caller
// and into the live sound setup: samples are found through the content database and loaded into the
// sample pool; packs that are needed but not installed are announced once at the end of a project read.
//
// Every value a document brings is brought into the range the engine plays before it is applied: a
// document can change what is loaded, never make the program read outside a buffer. Paths from documents
// must be relative and stay below their content root. One reader per load. Main thread.
class ImporterDV2
{
public:
    // The song and keys settings are borrowed; the live setup defaults to ProjectInfo::get() and the
    // session to the installed one.
    ImporterDV2(ProjectData* projectData, ProjectRunTimeData* runtimeData, ProjectInfo* info = nullptr,
                IDocumentSession* session = nullptr);

    // A readable absolute path: below the factory root, then the user root, then the path itself. The flag
    // (when given) says whether the path counts as factory content.
    static std::optional<std::string> resolveRelativePath(const std::string& path, bool* isFactory);

    bool importProjectFromFile(const std::string& path);
    bool importProjectFromFile(const std::string&, int) { return false; }
    // Reads which groups record audio and their zones into the song model only.
    bool parseGroupInfoFromFile(const std::string& path);
    // Loads the channels of the live setup that stayed empty (a pack was installed since).
    bool importMissingProjectSoundDataFromFile(const std::string& path);
    bool importKitFromCDObject(const CDKit* kit, int group);
    bool importKit(const std::string& path, bool isUser, int group);
    bool importSoundFromCDObject(const CDInstrument* instrument, int group);

    // The steps, public for the fuzz target and tests.
    bool importProject(const KV::DVIO2::Project& project);
    bool importFX(const KV::DVIO2::Effects& effects, EffectInfo& slot);
    bool importGroup(const KV::DVIO2::Group& group, GroupInfo& setup, int index);
    bool importPattern(const KV::DVIO2::Pattern& pattern, PatternData& data, int groupMode);
    bool importStream(const KV::DVIO2::Channel& channel, int group);
    bool importMidi(const KV::DVIO2::Channel& channel, MidiChannel& midi);
    bool importZone(const KV::DVIO2::Zone& zone, MidiChannel& midi);

    // Reads a project document; false (and logged) when it cannot be parsed or holds no project.
    static bool readProject(const std::string& absolutePath, KV::DVIO2::Project& project);
    static bool readGroupDocument(const std::string& absolutePath, KV::DVIO2::Group& group);
    // Resolves a project path and reads it; false (logged) when it cannot be resolved or read.
    static bool resolveAndReadProject(const std::string& path, KV::DVIO2::Project& project);

    void setInstrumentMustBePoly(bool poly) { m_bInstrumentMustBePoly = poly; }
    bool instrumentMustBePoly() const { return m_bInstrumentMustBePoly; }
    void setRetainSelectedNote(bool retain) { m_bRetainSelectedNote = retain; }
    bool retainSelectedNote() const { return m_bRetainSelectedNote; }
    void setContext(data::Context* context) { m_context = context; }
    // The content-database context of lookups: the one set, else the calling thread's (kept).
    data::Context* context();

    DVMissingExpansionRecorder& recorder() { return m_recorder; }

    // The longest pattern length a document may set: note ends stay within 32 bits of ticks.
    static constexpr int kMaxPatternBars = (1 << 29) / 3840;

private:
    void recordMissingSample(const std::string& relPath);
    std::string relativePathForMidiChannel(const MidiChannel& midi);

    ProjectData* m_projectData;
    ProjectRunTimeData* m_runtimeData;
    ProjectInfo& m_info;
    IDocumentSession& m_session;
    int m_iCurrentComputingGroup = -1;
    int m_iEstimatedLength = 0;
    DVMissingExpansionRecorder m_recorder;
    bool m_bInstrumentMustBePoly = false;
    bool m_bRetainSelectedNote = false;
    data::Context* m_context = nullptr;
};
