#pragma once

#include "Common/ProjectIO/FileRW/DVMissingExpansionRecorder.h"

#include <optional>
#include <string>

class CDInstrument;
class CDKit;
class EffectInfo;
class GroupInfo;
class IDocumentSession;
class ImporterDV2;
class MidiChannel;
class PatternData;
class ProjectData;
class ProjectInfo;
class ProjectRunTimeData;

namespace data {
class Context;
}

namespace KV::DVIO {
struct Channel;
struct Effects;
struct Group;
struct Project;
} // namespace KV::DVIO

// Reads first-generation projects, kits and sounds into the engine: a project into the song model and
// keys settings handed in plus the live sound setup, a kit into the pads of the selected group, a sound
// into its keys channel. A file is read whole before anything is applied, so a file that cannot be found
// or read changes nothing. Channels load through the same steps as documents of today. One reader per
// load; main thread.
class Importer
{
public:
    // A project reader: fills `projectData` and `runtimeData` (borrowed) and announces missing packs. The
    // live setup defaults to ProjectInfo::get() and the session to the installed one.
    Importer(ProjectData* projectData, ProjectRunTimeData* runtimeData, ProjectInfo* info = nullptr,
             IDocumentSession* session = nullptr);
    // A kit and sound reader: no song, no keys settings, and packs missing from a kit or sound are not
    // recorded.
    explicit Importer(ProjectInfo* info = nullptr, IDocumentSession* session = nullptr);
    ~Importer();
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    // The first readable of the factory, user and first-generation user content roots joined with the
    // path; with `orItself`, then the path itself. Logs "Can not find Project file" when none is.
    static std::optional<std::string> findProjectFile(const std::string& path, bool orItself = false);

    // A project path relative to a content root.
    bool importProjectFromFile(const std::string& path);
    // An absolute project path; the option is kept and not used. The project name and path stay as the
    // record gives them.
    bool importProjectFromFile(const std::string& absolutePath, int option);
    // Reads the recorded-audio groups of a project into the song model only (before the project is
    // deleted, to find its recordings). False only when the file is not found.
    bool parseGroupInfoFromFile(const std::string& path);
    // Loads the pad and keys channels of the live setup that stayed empty (a pack was installed since).
    bool importMissingProjectSoundDataFromFile(const std::string& path);
    // Both into the selected group; the group argument is not used.
    bool importKitFromCDObject(const CDKit* kit, int group);
    bool importSoundFromCDObject(const CDInstrument* instrument, int group);

    // The steps, public for tests.
    bool importProject(const KV::DVIO::Project& project);
    bool importFX(const KV::DVIO::Effects& effects, EffectInfo& slot);
    bool importGroup(const KV::DVIO::Group& group, GroupInfo& setup, int index);
    // The event-list form: the events of the group's current pattern.
    bool importPattern(const KV::DVIO::Group& group, PatternData& data);
    // The per-pattern form: the events of every stored pattern, on channels of the group being read.
    bool importPattern(const KV::DVIO::Group& group, PatternData& data, int groupMode);
    bool importStream(const KV::DVIO::Channel& channel, int bars, int group);
    bool importMidi(const KV::DVIO::Channel& channel, MidiChannel& midi);

    void setInstrumentMustBePoly(bool poly) { m_bInstrumentMustBePoly = poly; }
    bool instrumentMustBePoly() const { return m_bInstrumentMustBePoly; }
    void setRetainSelectedNote(bool retain) { m_bRetainSelectedNote = retain; }
    bool retainSelectedNote() const { return m_bRetainSelectedNote; }
    void setContext(data::Context* context) { m_context = context; }
    // The content-database context of lookups: the one set, else the calling thread's (kept).
    data::Context* context();

    int importOption() const { return m_eImportOption; }
    // Null for a kit and sound reader.
    DVMissingExpansionRecorder* recorder() { return m_recorder ? &*m_recorder : nullptr; }

private:
    bool readProject(const std::string& file, KV::DVIO::Project& project);
    // Finds and reads a project below the content roots; logs what went wrong.
    bool findAndReadProject(const std::string& path, KV::DVIO::Project& project);
    // The bar count of the group's first stored pattern, the length of its recorded audio; 0 when it
    // has none the song model can hold.
    static int firstPatternBars(const KV::DVIO::Group& group);

    ProjectData* m_projectData = nullptr;
    ProjectRunTimeData* m_runtimeData = nullptr;
    ProjectInfo& m_info;
    IDocumentSession& m_session;
    int m_eImportOption = 0;
    int m_iCurrentComputingGroup = -1;
    std::optional<DVMissingExpansionRecorder> m_recorder;
    bool m_bInstrumentMustBePoly = false;
    bool m_bRetainSelectedNote = false;
    data::Context* m_context = nullptr;
};

// The session's first-generation project load: reads the project at `path` (relative to a content root)
// into a fresh song and fresh keys settings and moves them into `song` and `runtime` only when it was
// read. A project that cannot be found or read leaves the song, the keys settings and the live setup as
// they were. Main thread.
bool importFirstGenerationProject(const std::string& path, ProjectData& song, ProjectRunTimeData& runtime,
                                  ProjectInfo* info = nullptr, IDocumentSession* session = nullptr);
