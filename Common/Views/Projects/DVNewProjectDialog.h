#pragma once
// Replaces the current project by an empty one that keeps the loaded sounds, asking first about unsaved
// work. The creator shows it and drops it: while the question is open the dialog holds itself. Main
// thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Dialogs/DVUnsavedWorkDelegate.h"
#include "Common/Views/Projects/DVUnsavedWorkViewController.h"

#include <memory>

class DVNewProjectDelegate
{
public:
    virtual ~DVNewProjectDelegate() = default;
    virtual void newProjectComplete() = 0;
    virtual void newProjectCancel() {}
};

class DVNewProjectDialog : public std::enable_shared_from_this<DVNewProjectDialog>,
                           private DVUnsavedWorkDelegate
{
public:
    // `shell` (not owned) is the application the project is replaced through.
    explicit DVNewProjectDialog(DVAppShell& shell) : m_shell(shell) {}
    ~DVNewProjectDialog() override;
    DVNewProjectDialog(const DVNewProjectDialog&) = delete;
    DVNewProjectDialog& operator=(const DVNewProjectDialog&) = delete;

    void setDelegate(DVNewProjectDelegate* delegate) { m_delegate = delegate; } // not owned
    void show();

    // The question while it is asked.
    DVUnsavedWorkViewController* unsavedWorkView() const { return m_unsavedWorkView.get(); }

private:
    void replaceProject();
    // Takes the question off the stack and lets go of it and, after the answer, of the dialog.
    std::shared_ptr<DVNewProjectDialog> releaseQuestion();
    void unsavedWorkDidCancel() override;
    void unsavedWorkDidDiscard() override;
    void unsavedWorkDidSave() override;

    DVNewProjectDelegate* m_delegate = nullptr;
    DVAppShell& m_shell;
    ui::Ref<DVUnsavedWorkViewController> m_unsavedWorkView;
    std::shared_ptr<DVNewProjectDialog> m_selfHold;
};
