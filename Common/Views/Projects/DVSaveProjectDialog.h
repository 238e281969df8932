#pragma once
// Asks for a project name (the loaded project's, or "Untitled") and saves the current project under it
// into the user library's "Projects" folder, asking before it replaces a project of that name. A save
// that fails shows the "Failure" alert and leaves the dialog open for another try; only a written project
// is reported as saved. The creator shows the dialog and drops it: the dialog holds itself until it
// ends. Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Dialogs/DVInputDialogViewController.h"

#include <functional>
#include <memory>
#include <string>

class DVSaveProjectDelegate
{
public:
    virtual ~DVSaveProjectDelegate() = default;
    virtual void saveProjectDidSave() = 0;
    virtual void saveProjectDidCancel() {}
};

class DVSaveProjectDialog : public std::enable_shared_from_this<DVSaveProjectDialog>,
                            private DVInputDialogDelegate
{
public:
    // Posted after a save with the dialog as the sender; the project browser refreshes on it.
    static constexpr const char* kSaveProjectDidFinishNotification = "DVSaveProjectDidFinish";
    static constexpr const char* kHeader = "Save Project";
    static constexpr const char* kLabel = "Project Name";
    static constexpr const char* kPlaceholder = "Enter Project Name";
    static constexpr const char* kUntitled = "Untitled";
    static constexpr const char* kOverwriteTitle = "Project already exists";
    static constexpr const char* kOverwriteMessage = "Do you want to overwrite the existing project?";
    static constexpr const char* kFailureTitle = "Failure";
    static constexpr const char* kFailedMessage = "The project could not be saved.";

    // `shell` (not owned) is the application the project is saved through.
    explicit DVSaveProjectDialog(DVAppShell& shell) : m_shell(shell) {}
    ~DVSaveProjectDialog() override;
    DVSaveProjectDialog(const DVSaveProjectDialog&) = delete;
    DVSaveProjectDialog& operator=(const DVSaveProjectDialog&) = delete;

    void setDelegate(DVSaveProjectDelegate* delegate) { m_delegate = delegate; } // not owned
    // Over the dimming overlay.
    void show();
    // Slid in from the right without the overlay (the phone's menu); the handler runs when it is in.
    void showWithSlidingAnimationFinishHandler(std::function<void()> finishHandler);
    // Ends the dialog without an answer; nothing after it has ended.
    void close();

    // The name step while shown.
    DVSaveFileViewController* saveFileView() const { return m_saveFileView.get(); }
    bool wasShownWithSlidingAnimation() const { return m_wasShownWithSlidingAnimation; }

private:
    void buildView();
    void closeSaveDialog();
    void didConfirm(DVInputDialogViewController& dialog, const std::string& text) override;
    void didCancel(DVInputDialogViewController& dialog) override;
    std::optional<bool> isFileExists(const std::string& name) override;

    DVSaveProjectDelegate* m_delegate = nullptr;
    DVAppShell& m_shell;
    ui::Ref<DVSaveFileViewController> m_saveFileView;
    bool m_wasShownWithSlidingAnimation = false;
    std::shared_ptr<DVSaveProjectDialog> m_selfHold;
};
