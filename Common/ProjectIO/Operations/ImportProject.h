#pragma once
// Imports what the user dropped into Documents through desktop file sharing: WAV files (checked for the
// supported format, imported as user samples of at most 10 s) and zips holding a project in the layout of
// the desktop-product export (the project goes to the projects folder, its user-library samples into the
// user library). The application's own exports in Documents are never offered.
//
// Listing, queuing and deleting happen on the main thread. A queue run works on the calling thread or on
// a thread of its own; the lists it changes are guarded, and its end reports reach the delegate on the
// main thread. A source file leaves Documents only after it was imported in full.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class ImportProject;

namespace foundation {
class UserDefaults;
}

// Told on the main thread when a queue run ends, once per run.
class ImportProjectDelegate
{
public:
    virtual ~ImportProjectDelegate() = default;
    virtual void importProjectDidFinishImporting(ImportProject& importer) = 0;
    virtual void importProjectDidCancelImporting(ImportProject& importer) = 0;
};

class ImportProject
{
public:
    static constexpr std::string_view kAudioFilesExportedKey = "kImportExportAudioFilesKeyForUserDefaults";
    static constexpr std::string_view kProjectsExportedKey = "kImportExportProjectsKeyForUserDefaults";
    static constexpr std::string_view kShownInvalidWaveFilesKey = "kShownInvalidWaveFiles";
    static constexpr std::string_view kWaveFileImported = "DVWaveFileImported";             // main thread
    static constexpr std::string_view kImportProjectDidFinish = "DVImportProjectDidFinish"; // import thread
    static constexpr std::string_view kProjectImportedNotification = "DVProjectImportedNotification"; // main
    static constexpr std::string_view kMacResourceFolder = "__MACOSX";
    static constexpr double kMaxImportSeconds = 10.0;
    static constexpr int kSpaceFactor = 5; // free space needed per byte of the file
    // A zip may unpack to at most kUnpackFactor times its size plus kUnpackSlack, never past
    // kMaxUnpackedBytes, and only into the room the disks have.
    static constexpr std::uint64_t kUnpackFactor = 32;
    static constexpr std::uint64_t kUnpackSlack = 64u << 20;
    static constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{4} << 30;

    // One queued WAV file ("WaveSourcePath", "WaveRelativeDestinationPath", "WaveRow").
    struct WaveImport
    {
        std::string sourcePath;              // absolute, in Documents
        std::string relativeDestinationPath; // below the destination root
        int row = 0;                         // in the valid waves
    };
    // One queued zip ("FileName", "RowObject").
    struct ProjectImport
    {
        std::string fileName;  // absolute folder receiving the project files
        std::string rowObject; // the zip's name relative to Documents
    };

    // Fetches the user library's root from the content database (the user content root when the
    // database has no user library). defaults: the standard user defaults when null.
    explicit ImportProject(foundation::UserDefaults* defaults = nullptr);
    // Cancels and waits for a running queue run; after a zip was queued, rebuilds the project lists.
    ~ImportProject();
    ImportProject(const ImportProject&) = delete;
    ImportProject& operator=(const ImportProject&) = delete;

    void setDelegate(ImportProjectDelegate* delegate) { m_delegate = delegate; } // not owned
    ImportProjectDelegate* delegate() const { return m_delegate; }
    const std::string& destinationRoot() const { return m_destinationRoot; }

    // ---- listing (main thread) ----
    bool loadWavesFromDocuments();
    bool loadProjectFromDocuments();
    int getValidWaveCount() const;
    int getInvalidWaveCount() const;
    int getProjectCount() const;
    std::string getNameOfValidWav(int row) const;
    std::string getNameOfInvalidWav(int row) const; // "" out of range
    std::string getNameOfProject(int row) const;
    std::vector<std::string> getInvalidWaveNames() const;
    bool isWaveValidAtRow(int row) const; // a row of the listed waves
    bool invalidWavesExist() const;
    bool newInvalidWavesExist() const;
    bool isEnoughSpaceToImportWaveAtRow(int row) const;
    bool isEnoughSpaceToImportProjectAtRow(int row) const;
    bool isEnoughSpaceToImportFile(const std::string& name) const;

    // ---- deleting (main thread) ----
    void deleteValidWaveFileAtRow(int row);
    bool deleteAllInvalidWaveFile();
    void deleteProjectAtRow(int row);

    // ---- queues (main thread) ----
    void addWaveToImportQueueAtRow(int row, const std::string& relativeFolder);
    void clearWavesImportQueue();
    int numberOfWavesInQueue() const;
    void importWavesInQueueInBackground(bool inBackground);
    void addProjectToImportQueueAtRow(int row, const std::string& absoluteFolder);
    void clearProjectsImportQueue();
    void importProjectsInQueue();
    void cancelCurrentImport() { m_isImportCancelled = true; } // any thread
    bool isImportCancelled() const { return m_isImportCancelled; }
    // Blocks until a queue run on its own thread has ended (shutdown, tests). Its end report is still
    // delivered through the main queue. main thread
    void waitForImportThread();

    // ---- one item each (import thread) ----
    // Writes the WAV file into the library (a name that is not UTF-8 under its UTF-8 form, cut to what the
    // file system takes, on the next free name). False when it is not imported; when its library folder
    // cannot be searched for a free name, with the cause among failures().
    bool importWaveFromDictionary(const WaveImport& entry);
    // Unpacks the zip into a staging folder and copies its project and the user-library samples the
    // project uses into place; any file of the same name is replaced whole. False, with the cause among
    // failures(), when the zip is refused (too large for its size or the disk, unsafe, damaged) or a file
    // cannot be written; the zip then stays in Documents.
    bool importProjectFromDictionary(const ProjectImport& entry);
    // "<name>: <cause>" for each zip or WAV file of this importer that could not be imported (a WAV file
    // under the UTF-8 form of its name). any thread
    std::vector<std::string> failures() const;
    // Writes at most the first 10 s of source to target (replacing it). cut, when given, tells whether the
    // source was longer.
    static bool saveFilePart(const std::string& source, const std::string& target, bool* cut = nullptr);

private:
    std::vector<std::string> listDocuments(std::string_view key, bool waves);
    template <class Entry>
    void runQueue(std::vector<Entry>& queue, bool (ImportProject::*importOne)(const Entry&),
                  std::string_view notification);
    // Removes a listed file from Documents and its row from the list.
    void deleteDocumentAtRow(std::vector<std::string>& list, int row);
    void runWaveQueue();
    void runProjectQueue();
    // Sends the end of a run to the main thread: the notification, then the delegate.
    void reportEnd(std::string_view notification);
    void startThread(void (ImportProject::*run)());
    void recordFailure(const std::string& name, const std::string& why);

    foundation::UserDefaults& m_defaults;
    ImportProjectDelegate* m_delegate = nullptr;
    std::string m_destinationRoot;

    mutable std::mutex m_mutex; // the lists and queues below
    std::vector<bool> m_waveValidity;
    std::vector<std::string> m_validWaves;
    std::vector<std::string> m_invalidWaves;
    std::vector<WaveImport> m_waveQueue;
    std::vector<std::string> m_listedProjects;
    std::vector<ProjectImport> m_projectQueue;
    std::vector<std::string> m_failures;

    std::atomic<bool> m_isImportCancelled{false};
    bool m_projectsImported = false;
    std::thread m_worker;
    // Shared with reports waiting on the main queue, so a report never reaches a destroyed importer.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
