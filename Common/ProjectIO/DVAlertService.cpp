/*
 * Keeps the registered alert service in one file-wide pointer that registration sets and raising
 * reads, so a caller can raise an alert without asking whether a service exists.
 */
#include "Common/ProjectIO/DVAlertService.h"

#include "platform/foundation/Log.h"

namespace {
// Must be reset before the service is destroyed, because raise calls through it.
DVAlertService* g_alertService = nullptr;
}

DVAlertService* DVAlertService::shared()
{
    return g_alertService;
}

void DVAlertService::setShared(DVAlertService* service)
{
    g_alertService = service;
}

void DVAlertService::raise(const std::string& title, const std::string& message, const std::string& button)
{
    if (g_alertService != nullptr) {
        g_alertService->showAlert(title, message, button);
        return;
    }
    foundation::logMessage("%s: %s [%s]", title.c_str(), message.c_str(), button.c_str());
}
