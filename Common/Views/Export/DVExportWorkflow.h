#pragma once
// Carries one export from the finished file through the share sheet to the deletion of the temporary
// files: the audio export, the desktop-product zip and the upload screens report to it, it builds the
// share sheet with the program's activities, logs what was shared, and ends every export exactly once with
// the delegate's exitExportWorkflow. Copies the activities made elsewhere (Documents, the clipboard, the
// opener's folder) stay. A render whose share was cancelled (a SoundCloud upload that could not connect
// ends so) is kept while its export dialog stays open, for another way of sharing without a second
// render. Main thread only.
#include "Common/Views/Export/DVExportActivities.h"
#include "Common/Views/Export/DVExportDelegates.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>

class DVExportWorkflowDelegate
{
public:
    virtual ~DVExportWorkflowDelegate() = default;
    virtual void exitExportWorkflow(bool cancelled) = 0;
    virtual void exportWorkflowShowShareSheet(const ui::Ref<ui::ActivityViewController>& sheet,
                                              const ui::Rect& fromRect) = 0;
    virtual void exportWorkflowTransitionToSoundCloud() = 0;
    virtual void exportWorkflowCannotConnectToSoundCloud() = 0;
    virtual ui::View* getExportWorkflowSuperView() = 0;
    virtual void exportAudioFileShouldClose() = 0;
    virtual void exportProjectShouldClose() = 0;
    // Optional: the anchors of the two sheets (nullopt: the zero rectangle), the clipboard's copy.
    virtual std::optional<ui::Rect> getExportWorkflowShareSheetRectAudio() { return std::nullopt; }
    virtual std::optional<ui::Rect> getExportWorkflowShareSheetRectProject() { return std::nullopt; }
    virtual void exitAudioClipboardWorkflow() {}
    // Optional: true while the audio export dialog stays open when a share ends (the phone's does). A
    // cancelled share's render is then kept for that dialog's next Share until dropKeptRender.
    virtual bool exportWorkflowAudioDialogStaysOpen() { return false; }
};

class DVExportWorkflowDataSource
{
public:
    virtual ~DVExportWorkflowDataSource() = default;
    virtual std::string getExportedName() = 0;
    virtual std::string getExportedFilePath() = 0;
    // Always a WAV file for an audio export.
    virtual std::string getExportedWavFilePath() = 0;
    virtual bool getLoopable() = 0;
};

class DVExportWorkflow : public DVExportAudioDelegate,
                         public DVExportToStompdeckDelegate,
                         public DVSoundCloudBaseDelegate,
                         public DVExportWorkflowDataSource,
                         public DVSoundCloudAppActivityDelegate,
                         public DVAudioClipboardAppActivityDelegate,
                         public DVOpenInActivityDelegate
{
public:
    static constexpr const char* kAudioDoneMessage =
        "You can now find your Track in the Drumvale 2 'File Sharing' folder in iTunes on the Desktop";
    static constexpr const char* kProjectDoneMessage =
        "You can now find your Project in the Drumvale 2 'File Sharing' folder in iTunes on the Desktop";
    static constexpr const char* kAudioEvent = "EXPORT Audio";
    static constexpr const char* kProjectEvent = "EXPORT Project";
    static constexpr int kAudioShareFeatureID = 21;
    static constexpr int kProjectShareFeatureID = 23;

    struct Environment
    {
        bool isPad = true;
        DVItunesFileSharingAppActivity::Environment fileSharing;
        DVAudioClipboardAppActivity::Musical clipboard;
        std::string openWithFolder; // empty: tmp/"OpenWith"
        // Replaces the desktop opener of "Open with…" and "Show in folder" (tests record the call instead of
        // starting it).
        std::function<bool(const std::string& url)> opener;
    };

    DVExportWorkflow();
    explicit DVExportWorkflow(Environment env);
    ~DVExportWorkflow() override;
    DVExportWorkflow(const DVExportWorkflow&) = delete;
    DVExportWorkflow& operator=(const DVExportWorkflow&) = delete;

    DVExportWorkflowDelegate* delegate = nullptr; // not owned

    // DVExportAudioDelegate
    void exportAudioRenderComplete(const std::string& path, const std::optional<std::string>& wavFile,
                                   const std::string& trackName, bool currentScene, bool loopable,
                                   bool canceled) override;
    void exportAudioBackPressed() override;
    bool exportAudioShareKeptRender(const std::string& name, bool scene, bool loop, bool compressed) override;
    // DVExportToStompdeckDelegate
    void exportProjectComplete(const std::string& zipPath, const std::string& leftOut) override;
    void exportProjectShouldClose() override;
    // DVSoundCloudBaseDelegate
    void soundCloudControllerShouldClose(bool cancelled) override;
    void soundCloudControllerFailedToConnect() override;
    // DVSoundCloudAppActivityDelegate
    void startExportForActivityType(const std::string& activityType, const std::string& file) override;
    // DVAudioClipboardAppActivityDelegate
    void AudioClipboardDidCopy() override;
    // DVOpenInActivityDelegate
    void openInActivityWillBeginSendingToApplication(const std::string& application) override;
    // DVExportWorkflowDataSource
    std::string getExportedName() override { return trackName; }
    std::string getExportedFilePath() override { return exportFilePath; }
    std::string getExportedWavFilePath() override
    {
        return intermediateWavPath.empty() ? exportFilePath : intermediateWavPath;
    }
    bool getLoopable() override { return loopable; }

    void openAudioShareSheet();
    // The completion alert says what the zip left out (`leftOut`, "" for nothing) below the done message.
    void openProjectShareSheet(const std::string& leftOut);
    // The common end: deletes the temporary files (or keeps a cancelled share's render, see
    // exportWorkflowAudioDialogStaysOpen) and tells the delegate, once per export.
    void finish(bool cancelled);
    // The export dialog has closed: the render kept for it is deleted.
    void dropKeptRender();
    // The render kept for the export dialog's next Share; empty when there is none.
    std::string keptRenderPath() const { return m_kept ? m_kept->path : std::string(); }

    std::string exportFilePath;
    std::string intermediateWavPath;
    std::string trackName;
    bool currentScene = false;
    bool loopable = false;
    bool exportProject = false;
    const ui::Ref<DVSoundCloudAppActivity>& soundCloudAppActivity() const { return m_soundCloudAppActivity; }
    const ui::Ref<ui::ActivityViewController>& shareSheet() const { return m_shareSheet; }

private:
    ui::Ref<ui::ActivityViewController> makeSheet(std::vector<ui::Ref<ui::Activity>> activities,
                                                  const ui::Rect& rect);
    void audioSheetDidComplete(const std::string& activityType, bool completed);
    void projectSheetDidComplete(const std::string& activityType, bool completed);
    void logAudioEvent(const std::string& identifier) const;
    ui::Ref<ui::Activity> showInFolder() const;

    struct KeptRender
    {
        std::string path, wav, trackName;
        bool currentScene = false, loopable = false;
    };

    Environment m_env;
    std::optional<KeptRender> m_kept;
    ui::Ref<DVSoundCloudAppActivity> m_soundCloudAppActivity;
    ui::Ref<ui::ActivityViewController> m_shareSheet;
    // True from a finished file to its finish(): an export ends once, however many paths lead to the end.
    bool m_exportOpen = false;
};
