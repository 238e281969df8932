#pragma once
// The modal questions that code below the interface layer asks the user: today the unsaved-work question
// (Cancel, Discard, Save). The dialog manager of the interface layer serves it; until one is registered,
// the question is logged and answered with its default button, which never loses work.

#include <functional>
#include <memory>
#include <string>

enum class DVUnsavedWorkAnswer { Cancel, Discard, Save };

// One unsaved-work question. With kitSaving, Save stores the group's kit (not the project) and the answer
// Save arrives only once that kit is saved.
struct DVUnsavedWorkDialog
{
    std::string message;
    bool kitSaving = false;
    // Called once, on the main thread.
    std::function<void(DVUnsavedWorkAnswer)> onAnswer;
};

class DVDialogService
{
public:
    // The button an unserved question is answered with: Cancel, so nothing is replaced or lost.
    static constexpr DVUnsavedWorkAnswer kDefaultUnsavedWorkAnswer = DVUnsavedWorkAnswer::Cancel;

    virtual ~DVDialogService() = default;
    // Puts the dialog on the dialog stack. Main thread.
    virtual void showDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog) = 0;
    // Takes it off again (after its answer, or when its asker goes away). Main thread.
    virtual void hideDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog) = 0;

    static DVDialogService* shared();
    // Registers the service (not owned); null removes it. Main thread.
    static void setShared(DVDialogService* service);

    // Shows the dialog through the registered service; without one, logs the question and answers it with
    // the default button from the main queue (never inside this call). Main thread.
    static void show(const std::shared_ptr<DVUnsavedWorkDialog>& dialog);
    static void hide(const std::shared_ptr<DVUnsavedWorkDialog>& dialog);
};
