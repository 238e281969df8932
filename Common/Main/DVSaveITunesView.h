#pragma once
// The save-sample dialog object: asks for a sample name, resolves it to a WAV path in a folder of the user
// library, confirms an overwrite and hands the path to its delegate, which writes the file. An overwrite
// never deletes the old sample first: the delegate writes beside it and the new file is renamed over the
// old one only once it was written, so a failed write keeps the old sample. It keeps itself alive from
// `show` until the dialog closes. Main thread only.
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Dialogs/DVInputDialogViewController.h"

#include <memory>
#include <string>

class DVSaveITunesDelegate
{
public:
    virtual ~DVSaveITunesDelegate() = default;
    // Writes the sample to the full path; false when it could not.
    virtual bool didSelectSaveiTunesSamplePath(const std::string& path) = 0;
};

class DVSaveITunesView : public std::enable_shared_from_this<DVSaveITunesView>,
                         private DVInputDialogDelegate,
                         private DVAlertViewDelegate
{
public:
    static constexpr const char* kHeader = "Save Sample";
    static constexpr const char* kOverwriteTitle = "Sample already exists";
    static constexpr const char* kOverwriteMessage = "Do you want to overwrite the existing sample?";

    // manager: the dialog stack to show on; the shared one when null.
    static std::shared_ptr<DVSaveITunesView> initWithSampleUrl(std::string sampleUrl, std::string defaultName,
                                                               DVDialogManager* manager = nullptr);
    ~DVSaveITunesView() override;

    void setRootDir(std::string rootDir) { m_rootDir = std::move(rootDir); }
    void setDelegate(DVSaveITunesDelegate* delegate) { m_delegate = delegate; } // not owned
    void show();
    // User content / "User Library" / rootDir / name ".wav".
    std::string fullName(const std::string& name) const;

    const std::string& sampleUrl() const { return m_sampleUrl; }
    const std::string& fileName() const { return m_fileName; }
    DVSaveFileViewController* saveFileView() const { return m_saveFileView.get(); }
    DVAlertView* overwriteAlert() const { return m_alert.get(); }
    bool isOpen() const { return m_self != nullptr; }

private:
    DVSaveITunesView(std::string sampleUrl, std::string defaultName, DVDialogManager* manager);
    void didConfirm(DVInputDialogViewController& dialog, const std::string& text) override;
    void didCancel(DVInputDialogViewController& dialog) override;
    void alertViewDidOk(DVAlertView& alert) override;
    bool saveSample(const std::string& name, bool replacing);
    void closeSaveDialog();
    DVDialogManager* manager() const;

    DVSaveITunesDelegate* m_delegate = nullptr;
    DVDialogManager* m_manager;
    std::string m_sampleUrl;
    std::string m_rootDir;
    std::string m_defaultName;
    std::string m_fileName;
    ui::Ref<DVSaveFileViewController> m_saveFileView;
    std::shared_ptr<DVAlertView> m_alert;
    std::shared_ptr<DVSaveITunesView> m_self;
};
