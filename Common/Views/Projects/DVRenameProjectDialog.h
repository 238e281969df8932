#pragma once
// Renames a project file of the user library (or of the first generation's shared content) in its own
// folder, keeping its extension. It refuses a name that is the loaded project's, a name another project
// in the folder has and a name that is not a plain file name, each with an alert after which the field
// takes another name. Only the project file moves; its recordings keep their names. The creator shows it
// and drops it: the dialog holds itself until it ends. Main thread only.
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVInputDialogViewController.h"

#include <memory>
#include <string>

class DVRenameProjectDelegate
{
public:
    virtual ~DVRenameProjectDelegate() = default;
    // The new path relative to the content roots.
    virtual void projectDidRename(const std::string& newPath) = 0;
};

class DVRenameProjectDialog : public std::enable_shared_from_this<DVRenameProjectDialog>,
                              private DVInputDialogDelegate,
                              private DVAlertViewDelegate
{
public:
    static constexpr const char* kHeader = "Rename Project";
    static constexpr const char* kLabel = "Project Name";
    static constexpr const char* kPlaceholder = "Project name";
    static constexpr const char* kAlertTitle = "Rename Project";
    static constexpr const char* kErrorTitle = "Error";
    static constexpr const char* kProblemMessage = "There was a problem renaming the project %@.";
    static constexpr const char* kOpenedMessage =
        "The project with name %@ is currently opened, please select a different name.";
    static constexpr const char* kExistsMessage =
        "The project with name %@ already exists, please select a different name.";

    DVRenameProjectDialog() = default;
    ~DVRenameProjectDialog() override;
    DVRenameProjectDialog(const DVRenameProjectDialog&) = delete;
    DVRenameProjectDialog& operator=(const DVRenameProjectDialog&) = delete;

    void setDelegate(DVRenameProjectDelegate* delegate) { m_delegate = delegate; } // not owned
    // The project's name and its path relative to the content roots.
    void show(const std::string& name, const std::string& folder);
    // Moves the project file to the name; true when it moved. A refusal shows its alert.
    bool renameProject(const std::string& name);

    DVInputDialogViewController* inputDialogView() const { return m_inputDialogView.get(); }

private:
    void releaseInputView();
    void refuse(const char* format, const std::string& name);
    void didConfirm(DVInputDialogViewController& dialog, const std::string& text) override;
    void didCancel(DVInputDialogViewController& dialog) override;
    // Every changed name goes straight to the rename, which refuses a taken one itself.
    std::optional<bool> isFileExists(const std::string&) override { return false; }
    std::optional<bool> shouldDisplayOverwriteMessage() override { return false; }
    void alertViewDidOk(DVAlertView& alert) override;

    DVRenameProjectDelegate* m_delegate = nullptr;
    ui::Ref<DVInputDialogViewController> m_inputDialogView;
    std::string m_sourceProjectName;
    std::string m_rootFolder;
    std::shared_ptr<DVAlertView> m_alert;
    std::shared_ptr<DVRenameProjectDialog> m_selfHold;
};
