/*
 * Takes a finished audio render or project zip, offers it on a share sheet and disposes of the
 * temporary files when the sharing ends. A report from an export dialog fills the path members and
 * sets m_exportOpen; a sheet is then built around exportFilePath, and its completion leads to
 * finish(). The path members name files this object must delete, and finish() either deletes them
 * or hands them to m_kept, which holds at most one audio render. An empty intermediateWavPath also
 * means that the track was not compressed, so the paths must stay intact until the logging that
 * reads them is done.
 */
#include "Common/Views/Export/DVExportWorkflow.h"

#include "Common/ProjectIO/Mixdown/DVRenderProject.h"
#include "Common/ProjectIO/Operations/ImportProject.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "platform/foundation/Log.h"

#include <filesystem>
#include <system_error>

namespace {

// A rendered track's render folder goes with its last file.
void removeFile(std::string& path)
{
    DVRenderProject::removeOutputFile(path);
    // The reference reaches the caller's own member, so clearing it here leaves no name of a
    // deleted file behind for finish() or the destructor.
    path.clear();
}

// A track and the WAV it was compressed from ("" for a WAV track).
void removeFiles(std::string& path, std::string& wav)
{
    removeFile(path);
    removeFile(wav);
}

// An export's files, deleted with this object.
struct ExportFiles
{
    // Not copyable, because each copy would delete the same files at its own end, while another
    // holder might still need them.
    std::string path, wav;
    ExportFiles() = default;
    ExportFiles(const ExportFiles&) = delete;
    ExportFiles& operator=(const ExportFiles&) = delete;
    ~ExportFiles() { removeFiles(path, wav); }
};

} // namespace

DVExportWorkflow::DVExportWorkflow() : DVExportWorkflow(Environment()) {}

DVExportWorkflow::DVExportWorkflow(Environment env) : m_env(std::move(env)) {}

DVExportWorkflow::~DVExportWorkflow()
{
    // The share sheet may outlive the workflow (the menu that owns it goes while the sheet is up): what the
    // sheet still runs must not call back into this one. The export's files go with the sheet, once
    // nothing holds it any more (at once when it has already gone from the screen).
    if (m_shareSheet) {
        // The completions set by the two open methods capture this, so they are dropped before
        // anything else. With no export open the completion stays null, as finish() has already
        // dealt with the files.
        m_shareSheet->completion = nullptr;
        if (m_exportOpen) {
            // Held by shared_ptr because std::function needs a copyable callable and ExportFiles
            // is not copyable.
            auto files = std::make_shared<ExportFiles>();
            files->path = exportFilePath;
            files->wav = intermediateWavPath;
            // The empty body is enough: the lambda exists to carry ownership, and when its last
            // copy is destroyed ~ExportFiles deletes the files.
            m_shareSheet->completion = [files](const std::string&, bool) {};
        }
        for (const ui::Ref<ui::Activity>& activity : m_shareSheet->shownActivities()) {
            if (auto* openIn = dynamic_cast<DVOpenInActivity*>(activity.get())) openIn->delegate = nullptr;
            if (auto* clipboard = dynamic_cast<DVAudioClipboardAppActivity*>(activity.get())) {
                clipboard->delegate = nullptr;
                clipboard->dataSource = nullptr;
            }
        }
    }
    // Reached through its own member, which finish() leaves set, so the pointer is cleared even
    // when m_shareSheet has already been reset.
    if (m_soundCloudAppActivity) m_soundCloudAppActivity->delegate = nullptr;
    dropKeptRender();
}

void DVExportWorkflow::exportAudioRenderComplete(const std::string& path,
                                                 const std::optional<std::string>& wavFile,
                                                 const std::string& name, bool scene, bool loop,
                                                 bool canceled)
{
    dropKeptRender(); // a new render replaces it
    exportFilePath = path;
    intermediateWavPath = wavFile.value_or(std::string());
    trackName = name;
    loopable = loop;
    currentScene = scene;
    // Must be set before the cancelled branch below, since finish() returns at once while it is
    // false and the delegate would never hear of the end.
    m_exportOpen = true;
    exportProject = false;
    if (canceled) {
        // A failed render is not kept.
        removeFiles(exportFilePath, intermediateWavPath);
        // The paths are empty by now, so finish() cannot take its keeping branch, even when the
        // delegate says the audio dialog stays open.
        finish(true);
        return;
    }
    openAudioShareSheet();
}

// Shares the kept render again if it still fits the request, and returns false when the caller has
// to render anew. Name, scene and loop must match, the files must still exist, and the format must
// agree: with compressed true and an empty kept wav, the test reads true != true, which fails. A
// kept render that does not fit is deleted at once.
bool DVExportWorkflow::exportAudioShareKeptRender(const std::string& name, bool scene, bool loop,
                                                  bool compressed)
{
    if (!m_kept) return false;
    std::error_code ec;
    const bool same = m_kept->trackName == name && m_kept->currentScene == scene &&
                      m_kept->loopable == loop && m_kept->wav.empty() != compressed &&
                      std::filesystem::is_regular_file(m_kept->path, ec) &&
                      (m_kept->wav.empty() || std::filesystem::is_regular_file(m_kept->wav, ec));
    if (!same) {
        dropKeptRender();
        return false;
    }
    // Moved out and reset first, because exportAudioRenderComplete begins with dropKeptRender(),
    // which would otherwise delete the very files about to be shared.
    KeptRender kept = std::move(*m_kept);
    m_kept.reset(); // the render below replaces it: its files are the ones shared
    std::optional<std::string> wav;
    if (!kept.wav.empty()) wav = kept.wav;
    exportAudioRenderComplete(kept.path, wav, name, scene, loop, false);
    return true;
}

void DVExportWorkflow::dropKeptRender()
{
    if (!m_kept) return;
    removeFiles(m_kept->path, m_kept->wav);
    m_kept.reset();
}

void DVExportWorkflow::exportAudioBackPressed()
{
    if (delegate != nullptr) delegate->exportAudioFileShouldClose();
}

ui::Ref<ui::ActivityViewController> DVExportWorkflow::makeSheet(std::vector<ui::Ref<ui::Activity>> activities,
                                                                const ui::Rect& rect)
{
    (void)rect; // the desktop sheet has no popover arrow; the anchor goes to the delegate
    // The sheet gets the value exportFilePath has now, so the path must be set before a sheet is
    // made.
    auto sheet =
        ui::make<ui::ActivityViewController>(std::vector<std::string>{exportFilePath}, std::move(activities));
    m_shareSheet = sheet;
    return sheet;
}

ui::Ref<ui::Activity> DVExportWorkflow::showInFolder() const
{
    auto activity = std::make_shared<ui::ShowInFolderActivity>();
    if (m_env.opener) activity->opener = m_env.opener;
    return activity;
}

void DVExportWorkflow::openAudioShareSheet()
{
    auto fileSharing = std::make_shared<DVItunesFileSharingAppActivity>(m_env.fileSharing);
    fileSharing->exportMessage = kAudioDoneMessage;
    fileSharing->defaultsKey = std::string(ImportProject::kAudioFilesExportedKey);

    // Kept in a member, unlike the other activities, because the upload screen reports back later
    // and soundCloudActivityDidFinish() must then be called on this same object.
    m_soundCloudAppActivity = std::make_shared<DVSoundCloudAppActivity>();
    m_soundCloudAppActivity->delegate = this;

    auto clipboard = std::make_shared<DVAudioClipboardAppActivity>(m_env.clipboard);
    clipboard->delegate = this;
    clipboard->dataSource = this;

    const ui::Rect rect = delegate != nullptr
                              ? delegate->getExportWorkflowShareSheetRectAudio().value_or(ui::Rect())
                              : ui::Rect();
    auto openIn = std::make_shared<DVOpenInActivity>(m_env.openWithFolder);
    openIn->delegate = this;
    if (m_env.opener) openIn->opener = m_env.opener;

    auto sheet = makeSheet({fileSharing, m_soundCloudAppActivity, clipboard, openIn, showInFolder()}, rect);
    // Captures this without owning it; the destructor replaces this completion if the sheet is
    // still held.
    sheet->completion = [this](const std::string& type, bool completed) {
        audioSheetDidComplete(type, completed);
    };
    if (delegate != nullptr) delegate->exportWorkflowShowShareSheet(sheet, rect);
    DVFeatureManager::instance().markFeatureStepComplete(kAudioShareFeatureID, 0);
}

void DVExportWorkflow::logAudioEvent(const std::string& identifier) const
{
    // The m4a flag is derived from intermediateWavPath, so this has to run before finish() clears
    // that path.
    Analytics::passCheckpoint(kAudioEvent, Analytics::ParamMap{
                                               {"identifier", identifier},
                                               {"current_scene", currentScene ? "true" : "false"},
                                               {"m4a", intermediateWavPath.empty() ? "false" : "true"},
                                           });
}

void DVExportWorkflow::audioSheetDidComplete(const std::string& activityType, bool completed)
{
    foundation::logMessage("completed dialog - activity: %s - finished flag: %d", activityType.c_str(),
                           int(completed));
    // An empty type means that no activity was chosen; it counts as cancelled even if the
    // completed flag is set.
    if (activityType.empty() || !completed) {
        finish(true);
        return;
    }
    // "Open with" is left out because openInActivityWillBeginSendingToApplication() logs it under
    // the application's name; logging here too would count one share twice.
    if (activityType != ui::OpenWithActivity::kType) logAudioEvent(activityType);
    finish(false);
}

void DVExportWorkflow::exportProjectComplete(const std::string& zipPath, const std::string& leftOut)
{
    exportFilePath = zipPath;
    // A path left from an audio export would otherwise be deleted and reported as this zip's WAV.
    intermediateWavPath.clear();
    exportProject = true;
    m_exportOpen = true;
    openProjectShareSheet(leftOut);
    // On the tablet the project dialog is told to close once the sheet has been handed over;
    // elsewhere this call leaves it open.
    if (m_env.isPad && delegate != nullptr) delegate->exportProjectShouldClose();
}

void DVExportWorkflow::openProjectShareSheet(const std::string& leftOut)
{
    // With leftOut "Kick.wav", the alert shows the done message, a line break and then "Kick.wav";
    // with an empty leftOut it shows the done message alone.
    auto fileSharing = std::make_shared<DVItunesFileSharingAppActivity>(m_env.fileSharing);
    // The zip is kept without what it left out, since the rest of the project is in it; the user is told.
    fileSharing->exportMessage =
        leftOut.empty() ? std::string(kProjectDoneMessage) : kProjectDoneMessage + ("\n" + leftOut);
    fileSharing->defaultsKey = std::string(ImportProject::kProjectsExportedKey);

    const ui::Rect rect = delegate != nullptr
                              ? delegate->getExportWorkflowShareSheetRectProject().value_or(ui::Rect())
                              : ui::Rect();
    auto openIn = std::make_shared<DVOpenInActivity>(m_env.openWithFolder);
    openIn->delegate = this;
    if (m_env.opener) openIn->opener = m_env.opener;

    auto sheet = makeSheet({fileSharing, openIn, showInFolder()}, rect);
    sheet->completion = [this](const std::string& type, bool completed) {
        projectSheetDidComplete(type, completed);
    };
    if (delegate != nullptr) delegate->exportWorkflowShowShareSheet(sheet, rect);
    DVFeatureManager::instance().markFeatureStepComplete(kProjectShareFeatureID, 0);
}

void DVExportWorkflow::projectSheetDidComplete(const std::string& activityType, bool completed)
{
    foundation::logMessage("completed dialog - activity: %s - finished flag: %d", activityType.c_str(),
                           int(completed));
    if (activityType.empty() || !completed) {
        finish(true);
        return;
    }
    finish(false);
    if (activityType != ui::OpenWithActivity::kType)
        Analytics::passCheckpoint(kProjectEvent, "identifier", activityType);
}

void DVExportWorkflow::exportProjectShouldClose()
{
    if (delegate != nullptr) delegate->exportProjectShouldClose();
}

void DVExportWorkflow::openInActivityWillBeginSendingToApplication(const std::string& application)
{
    // exportProject tells which kind of export is open, as both sheets use this same delegate
    // method.
    if (exportProject)
        Analytics::passCheckpoint(kProjectEvent, "identifier", application);
    else
        logAudioEvent(application);
}

void DVExportWorkflow::startExportForActivityType(const std::string& activityType, const std::string& file)
{
    // Only the SoundCloud activity needs a screen of its own from the delegate; other types are
    // just logged.
    if (activityType == DVSoundCloudAppActivity::activityType()) {
        if (delegate != nullptr) delegate->exportWorkflowTransitionToSoundCloud();
        return;
    }
    foundation::logMessage("Delegate from activity: %s with file: %s", activityType.c_str(), file.c_str());
}

void DVExportWorkflow::soundCloudControllerShouldClose(bool cancelled)
{
    // The activity's end runs the sheet's completion, which finishes the export; finishing here as well
    // only matters when no sheet was left to do it (finish() ignores a second call).
    if (m_soundCloudAppActivity) m_soundCloudAppActivity->soundCloudActivityDidFinish(cancelled);
    if (!cancelled) finish(false);
}

void DVExportWorkflow::soundCloudControllerFailedToConnect()
{
    if (delegate != nullptr) delegate->exportWorkflowCannotConnectToSoundCloud();
    // Nothing went to SoundCloud: the activity ends as cancelled. Its end takes the share sheet away, which
    // would otherwise lie over the menu's alert saying why.
    if (m_soundCloudAppActivity) m_soundCloudAppActivity->soundCloudActivityDidFinish(true);
}

void DVExportWorkflow::AudioClipboardDidCopy()
{
    // Does not end the export: the files and m_exportOpen stay as they are until finish() runs.
    if (delegate != nullptr) delegate->exitAudioClipboardWorkflow();
}

void DVExportWorkflow::finish(bool cancelled)
{
    if (!m_exportOpen) return;
    // Cleared before the delegate is called, so a finish() reached again from inside that call
    // does nothing.
    m_exportOpen = false;
    // A render is kept only if the share was cancelled, it is audio, its file was not already
    // removed and the dialog stays open to use it. A project zip is deleted however its share
    // ends.
    if (cancelled && !exportProject && !exportFilePath.empty() && delegate != nullptr &&
        delegate->exportWorkflowAudioDialogStaysOpen()) {
        m_kept = KeptRender{exportFilePath, intermediateWavPath, trackName, currentScene, loopable};
        // m_kept now owns the files; clearing the members keeps one render from being deleted
        // through two sets of paths.
        exportFilePath.clear();
        intermediateWavPath.clear();
    } else {
        removeFiles(exportFilePath, intermediateWavPath);
    }
    m_shareSheet.reset();
    // Comes last, when paths, sheet and open flag are settled, so an export begun from inside this
    // call is not overwritten on return.
    if (delegate != nullptr) delegate->exitExportWorkflow(cancelled);
}
