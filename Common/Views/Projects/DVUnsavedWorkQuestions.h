#pragma once
// Serves the unsaved-work questions of the code below the screens. A kit question (the kit loader's) is
// the program's "Unsaved Kit" question: its Save stores the group's kit in the user library without
// loading it, and the asker hears Save only once the kit is saved. While the kit save runs, or after it
// failed (its own alert says so) or was cancelled, the question stays up and the edited kit is untouched,
// so nothing is replaced before it is safe. Every other question goes on to the plain service given.
// Registers itself as the shared dialog service while it lives and gives the place back to the plain
// service (which must outlive it). Main thread only.
#include "Common/ProjectIO/DVDialogService.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Projects/DVUnsavedWorkViewController.h"

#include <map>
#include <memory>

class DVUnsavedWorkQuestions : public DVDialogService
{
public:
    // `shell` is what the kit question's save reaches the program through.
    DVUnsavedWorkQuestions(DVDialogManager& manager, DVDialogService& plain, DVAppShell& shell);
    ~DVUnsavedWorkQuestions() override;
    DVUnsavedWorkQuestions(const DVUnsavedWorkQuestions&) = delete;
    DVUnsavedWorkQuestions& operator=(const DVUnsavedWorkQuestions&) = delete;

    void showDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog) override;
    void hideDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog) override;

    // The question showing a kit dialog, while it shows.
    DVUnsavedWorkViewController* questionFor(const DVUnsavedWorkDialog& dialog) const;

private:
    class Asked;
    void answer(const DVUnsavedWorkDialog* key, DVUnsavedWorkAnswer answer);

    DVDialogManager& m_manager;
    DVDialogService& m_plain;
    DVAppShell& m_shell;
    std::map<const DVUnsavedWorkDialog*, std::unique_ptr<Asked>> m_kitQuestions;
};
