#pragma once
// Packs the open project into one zip for the desktop groovebox product: a read-me, the project saved for
// the desktop product, and every sample the project uses at the relative path the project names.
// Recordings that exist only as unsaved recordings appear in the zip under names made from the export
// name ("<name> - Pad 3.wav", "<name> - Instrument C.wav") with sound names "Sound 3" / "Sound 1", so the
// desktop product shows meaningful names.
//
// The export dialog runs start, add and finish (or cancel) on one background thread. The live project
// is only touched on the main thread, by the session's own save, to a scratch document; the renamed
// recordings, sound names and project name are applied to that document, never to the live project, and
// the recordings are zipped straight from their files, so nothing is copied into the user's folders.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class DVZipper;
class ProjectInfo;
class SessionMgr;

namespace KV::DVIO2 {
struct Project;
}

class ExportProject
{
public:
    static constexpr std::string_view kDefaultName = "New Project";
    static constexpr std::string_view kReadMeFileName = "ReadMe.rtf";

    // The shared exporter; the export dialog asks for it on the main thread first.
    static ExportProject& sharedExport();
    // The session and live setup default to the application's (g_sessionMgr, as it is when the export
    // saves) and ProjectInfo::get().
    explicit ExportProject(SessionMgr* session = nullptr, ProjectInfo* info = nullptr);
    ~ExportProject();
    ExportProject(const ExportProject&) = delete;
    ExportProject& operator=(const ExportProject&) = delete;

    // ---- export thread ----

    // startZipExportWithName with the live project's name.
    bool startZipExport();
    // Opens tmp/<name>.zip with <name>/ReadMe.rtf in it. False when an export already runs or the zip
    // cannot be created (then nothing is left behind).
    bool startZipExportWithName(const std::string& name);
    // Saves the project for the desktop product and adds it and every sample it uses. Answers whether the
    // project document went into the zip; a sample that cannot be found or read is left out (the rest of
    // the project is still worth having) and listed in leftOut.
    bool addProjectWithName(const std::string& name);
    // Closes the zip, which stays at outputFilePath, and removes the scratch folder. Answers whether the
    // zip was completed.
    bool finishZipExport();
    // Ends a running export and deletes its zip; with none running it drops a pending shouldCancel.
    void cancel();

    // ---- any thread ----

    // Asks the export to stop at the next step of addProjectWithName. Asked before the export starts, it
    // holds for that export; the request lasts until the export ends (finishZipExport or cancel).
    void shouldCancel() { m_cancelRequested = true; }
    bool isExporting() const { return m_isExporting; }
    bool isResampling() const { return m_isResampling; }
    std::string outputFilePath() const;
    // The current step, for a progress display.
    std::string currentDoing() const;
    // Why the last start, add or finish that failed did, in words for the user ("cannot write …: No
    // space left on device"); "" while none has since the last start.
    std::string lastError() const;

    // The samples the last export left out, each as its path in the project and why ("Kick.wav: not
    // found"), in the project's order; empty when none was, or while an export starts.
    std::vector<std::string> leftOut() const;
    // The line that tells the user about them, for the completion alert ("" when nothing was left out):
    // "Left out of the zip: " and the first kLeftOutShown of them, then how many more.
    std::string leftOutMessage() const;
    static constexpr std::string_view kLeftOutHead = "Left out of the zip: ";
    static constexpr std::size_t kLeftOutShown = 3; // what a phone's alert shows whole
    static constexpr std::string_view kNotFound = "not found";
    static constexpr std::string_view kCannotBeRead = "cannot be read";
    static constexpr std::string_view kCannotBeAdded = "cannot be added to the zip";
    static constexpr std::string_view kUnsafePath = "its path leaves the library";

    // The path with the project extension in place of its own.
    static std::string validV2Path(const std::string& path);
    // The typed export name as one safe file name: "/", "\" and control characters become "_", a
    // leading "." becomes "_" (so neither "." nor ".." nor a hidden name can come out), and an empty
    // name becomes "New Project".
    static std::string safeExportName(std::string_view name);

private:
    struct Sample
    {
        std::string entry;  // relative path inside the project folder of the zip
        std::string source; // absolute path of the file to add
    };

    void setCurrentDoing(std::string text);
    void setLastError(std::string text);
    bool cancelRequested() const { return m_cancelRequested.load(); }
    // Renames the unsaved recordings inside the document; returns the files the zip must take them from.
    std::vector<Sample> renameUnsavedRecordings(KV::DVIO2::Project& project, const std::string& name) const;
    // The samples of one group by its mode, each found in the content roots (renamed recordings are
    // taken from their own files); those it cannot find or read go to leftOut.
    std::vector<Sample> collectGroupSamples(const KV::DVIO2::Project& project, int group,
                                            const std::vector<Sample>& renamed);
    void leaveOut(const std::string& path, std::string_view why);
    void removeScratch();
    // Closes the zip (completing: a failure is the export's; otherwise it was discarded before) and ends
    // the export.
    bool endExport(bool completing);

    SessionMgr* m_session;
    ProjectInfo* m_info;
    std::mutex m_operation; // one export step at a time
    std::unique_ptr<DVZipper> m_zipper;
    std::string m_zipName;
    std::string m_folderName;
    std::string m_scratchRoot; // a folder of our own below tmp; the project document is written in it
    std::atomic<bool> m_isExporting{false};
    std::atomic<bool> m_isResampling{false};
    std::atomic<bool> m_cancelRequested{false};
    mutable std::mutex m_textMutex; // the texts other threads read
    std::string m_currentDoing;
    std::string m_outputFilePath;
    std::string m_lastError;
    std::vector<std::string> m_leftOut;
};
