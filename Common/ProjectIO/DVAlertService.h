#pragma once

#include <string>

// Shows the application-wide one-button modal alert. The interface layer serves it; code below that
// layer raises alerts only through this interface.
class DVAlertService
{
public:
    virtual ~DVAlertService() = default;
    // Main thread.
    virtual void showAlert(const std::string& title, const std::string& message,
                           const std::string& button) = 0;

    // The service the program registered, or null. Main thread.
    static DVAlertService* shared();
    // Registers the service (not owned); null removes it. Main thread.
    static void setShared(DVAlertService* service);
    // Shows the alert through the registered service; without one the alert goes to the log.
    static void raise(const std::string& title, const std::string& message, const std::string& button);
};
