#pragma once
// The program's own share activities for an exported file: the copy into the file-sharing folder, the
// hand-over to the audio-sharing service, the audio clipboard and "Open with…". Main thread only; each
// reports its end through the share sheet's completion.
#include "Common/Views/Dialogs/DVAlertView.h"
#include "platform/ui/ActivityViewController.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DVDialogManager;
class DVExportWorkflowDataSource;

// Copies the file into the Documents folder under "<name> - <date>.<extension>", lists the new name under
// `defaultsKey` (so the import screen skips it) and confirms with an alert; OK ends the activity.
class DVItunesFileSharingAppActivity : public ui::Activity, private DVAlertViewDelegate
{
public:
    static constexpr const char* kType = "org.drumvale.activity.file-sharing";
    static constexpr const char* kDateFormat = "%Y-%m-%d  %H-%M";

    struct Environment
    {
        std::string documentsPath;          // empty: the sandbox's Documents folder
        std::function<std::time_t()> now;   // unset: the system clock
        DVDialogManager* dialogs = nullptr; // null: the shared dialog stack
    };

    DVItunesFileSharingAppActivity();
    explicit DVItunesFileSharingAppActivity(Environment env);
    // Its alert may stay up after it (the sheet that owns it went): the alert's OK then only closes it.
    ~DVItunesFileSharingAppActivity() override;
    DVItunesFileSharingAppActivity(const DVItunesFileSharingAppActivity&) = delete;
    DVItunesFileSharingAppActivity& operator=(const DVItunesFileSharingAppActivity&) = delete;

    std::string type() const override { return kType; }
    std::string title() const override { return "iTunes File Sharing"; }
    ui::Ref<ui::Image> image() const override;
    bool canPerform(const std::vector<std::string>& items) const override { return !items.empty(); }
    void prepare(const std::vector<std::string>& items) override { m_items = items; }
    void perform() override;

    std::string exportMessage;
    std::string defaultsKey;

    // The name a copy made at `when` gets.
    static std::string copyName(const std::string& path, std::time_t when);

private:
    void alertViewDidOk(DVAlertView& alert) override;

    Environment m_env;
    std::vector<std::string> m_items;
    std::weak_ptr<DVAlertView> m_alert;
};

class DVSoundCloudAppActivityDelegate
{
public:
    virtual ~DVSoundCloudAppActivityDelegate() = default;
    virtual void startExportForActivityType(const std::string& activityType, const std::string& file) = 0;
};

// Takes the sheet away, then hands the file to its delegate, which opens the upload screens; the activity
// stays open until soundCloudActivityDidFinish.
class DVSoundCloudAppActivity : public ui::Activity
{
public:
    static constexpr const char* kType = "org.drumvale.activity.soundcloud";
    static std::string activityType() { return kType; }

    std::string type() const override { return kType; }
    std::string title() const override { return "SoundCloud"; }
    ui::Ref<ui::Image> image() const override;
    bool canPerform(const std::vector<std::string>& items) const override { return !items.empty(); }
    void prepare(const std::vector<std::string>& items) override { m_items = items; }
    void perform() override;
    // `cancelled`: the upload did not happen; the sheet then hears "not completed".
    void soundCloudActivityDidFinish(bool cancelled) { activityDidFinish(!cancelled); }

    DVSoundCloudAppActivityDelegate* delegate = nullptr; // not owned

private:
    std::vector<std::string> m_items;
};

class DVAudioClipboardAppActivityDelegate
{
public:
    virtual ~DVAudioClipboardAppActivityDelegate() = default;
    virtual void AudioClipboardDidCopy() {}
};

// Puts the export's WAV (the intermediate one of an M4A export) on the audio clipboard with its musical
// metadata. The clipboard has no screen of its own here, so the copy happens at once.
class DVAudioClipboardAppActivity : public ui::Activity
{
public:
    static constexpr const char* kType = "org.drumvale.activity.audio-clipboard";

    // The tempo and the beats come from the song (the session's tempo and the selected scene's length).
    struct Musical
    {
        std::string clipboardFolder; // empty: the machine's clipboard folder
    };

    explicit DVAudioClipboardAppActivity(Musical musical = {}) : m_musical(std::move(musical)) {}

    std::string type() const override { return kType; }
    std::string title() const override { return "Audio Clipboard"; }
    bool canPerform(const std::vector<std::string>& items) const override { return !items.empty(); }
    void prepare(const std::vector<std::string>& items) override { m_items = items; }
    void perform() override;

    DVAudioClipboardAppActivityDelegate* delegate = nullptr; // not owned
    DVExportWorkflowDataSource* dataSource = nullptr;        // not owned
    bool audioClipboardDidCopy() const { return _audioClipboardDidCopy; }

private:
    Musical m_musical;
    std::vector<std::string> m_items;
    bool _audioClipboardDidCopy = false;
};

class DVOpenInActivityDelegate
{
public:
    virtual ~DVOpenInActivityDelegate() = default;
    virtual void openInActivityWillBeginSendingToApplication(const std::string& application) = 0;
};

// "Open with…": the desktop's opener gets a copy in a folder of this activity's own, since the exported
// file is deleted as soon as the share ends while the other program may still be reading. The folder is
// emptied the first time the activity is used in a run of the program.
class DVOpenInActivity : public ui::OpenWithActivity
{
public:
    static constexpr const char* kApplication = "xdg-open";
    static constexpr const char* kFolderName = "OpenWith";

    // `folder`: where the copies go; empty means tmp/"OpenWith".
    explicit DVOpenInActivity(std::string folder = {});

    void prepare(const std::vector<std::string>& items) override;
    void perform() override;

    DVOpenInActivityDelegate* delegate = nullptr; // not owned
    const std::string& handedOverPath() const { return m_target; }

private:
    std::string m_folder;
};
