/*
 * Routes an unsaved-work question to the service held in a file-wide pointer or, without one, logs
 * it and queues the default answer.
 */
#include "Common/ProjectIO/DVDialogService.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"

namespace {
DVDialogService* g_dialogService = nullptr;
}

DVDialogService* DVDialogService::shared()
{
    return g_dialogService;
}

void DVDialogService::setShared(DVDialogService* service)
{
    g_dialogService = service;
}

void DVDialogService::show(const std::shared_ptr<DVUnsavedWorkDialog>& dialog)
{
    if (g_dialogService != nullptr) {
        g_dialogService->showDialog(dialog);
        return;
    }
    foundation::logMessage("Question without a dialog service: %s [answered Cancel]",
                           dialog->message.c_str());
    // The lambda holds its own shared pointer, so the dialog outlives the caller's copy until the
    // queue runs.
    foundation::dispatch::mainQueue().async([dialog] {
        if (dialog->onAnswer) dialog->onAnswer(kDefaultUnsavedWorkAnswer);
    });
}

void DVDialogService::hide(const std::shared_ptr<DVUnsavedWorkDialog>& dialog)
{
    // A default answer already queued by show is not withdrawn here and still arrives.
    if (g_dialogService != nullptr) g_dialogService->hideDialog(dialog);
}
