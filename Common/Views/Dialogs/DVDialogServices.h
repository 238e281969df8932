#pragma once
// Serves the questions and alerts of the code below the screens (the loaders' unsaved-work question, the
// microphone alert) with dialogs on the dialog manager: a box with a message and its buttons, shown over
// the dimming overlay. A button takes the dialog off the stack, then answers. Registers itself as the
// shared dialog and alert service while it lives. Main thread only.
#include "Common/ProjectIO/DVAlertService.h"
#include "Common/ProjectIO/DVDialogService.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Label.h"

#include <map>
#include <string>
#include <vector>

// A dialog box: a title, a wrapped message and a row of buttons (labelled with their titles).
class DVMessageDialogView : public ui::View
{
public:
    static constexpr double kWidth = 420;
    // Within the narrowest phone's 320 points.
    static constexpr double kPhoneWidth = 300;
    // The box's width on the device of `profile`: the tablet's, or the phones' ("5", "6", "6Plus").
    static double width(const ui::DeviceProfile& profile);
    // The unsaved-work question's titles, whoever shows it.
    static constexpr const char* kUnsavedWorkTitle = "Unsaved Work";
    static constexpr const char* kUnsavedKitTitle = "Unsaved Kit";

    // A box as wide as it is on the device of `profile`. Without `onButton` the buttons have no action; the
    // owner wires them.
    DVMessageDialogView(const ui::DeviceProfile& profile, const std::string& title,
                        const std::string& message, const std::vector<std::string>& buttons,
                        std::function<void(std::size_t)> onButton);
    ui::Button* button(std::size_t index) const
    {
        return index < m_buttons.size() ? m_buttons[index].get() : nullptr;
    }
    const std::string& message() const { return m_message->text(); }
    const std::string& title() const { return m_title->text(); }
    // Changes the text in place; the box keeps its size.
    void setMessage(const std::string& message) { m_message->setText(message); }
    void setTitle(const std::string& title) { m_title->setText(title); }
    // Changes the text and sizes the message label to it, moving the buttons and the box's bottom edge
    // (the box keeps its centre).
    void setMessageToFit(const std::string& message);
    std::size_t buttonCount() const { return m_buttons.size(); }
    const ui::Label& messageLabel() const { return *m_message; }
    // Styles the three buttons of an unsaved-work question (Cancel, Discard, Save): a light Cancel, a red
    // Discard and a green Save on the dialog's left, middle and right backgrounds.
    void styleUnsavedWorkButtons();

private:
    ui::Ref<ui::Label> m_title, m_message;
    std::vector<ui::Ref<ui::Button>> m_buttons;
};

class DVDialogServices : public DVDialogService, public DVAlertService
{
public:
    explicit DVDialogServices(DVDialogManager& manager);
    ~DVDialogServices() override;

    void showDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog) override;
    void hideDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog) override;
    void showAlert(const std::string& title, const std::string& message, const std::string& button) override;

    // The view showing a question, while it shows.
    DVMessageDialogView* viewFor(const DVUnsavedWorkDialog& dialog) const;

private:
    DVDialogManager& m_manager;
    std::map<const DVUnsavedWorkDialog*, ui::Ref<DVMessageDialogView>> m_questions;
    std::vector<ui::Ref<DVMessageDialogView>> m_alerts;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
