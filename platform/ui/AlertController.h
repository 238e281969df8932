#pragma once
// A modal alert: title, message and buttons (default, cancel, destructive) with handlers, presented over
// the full screen with a centred box. A button dismisses the alert, then runs its handler. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

enum class AlertActionStyle { Default, Cancel, Destructive };

struct AlertAction
{
    std::string title;
    AlertActionStyle style = AlertActionStyle::Default;
    std::function<void()> handler;
};

class AlertController : public ViewController
{
public:
    AlertController(std::string title, std::string message);

    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    void addAction(AlertAction action);
    const std::vector<AlertAction>& actions() const { return m_actions; }
    // The button of the action (in the order added), once the view is loaded.
    Button* buttonForAction(std::size_t index) const;
    View* box() const { return m_box.get(); }

    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    void tapped(std::size_t index);

    std::string m_title, m_message;
    std::vector<AlertAction> m_actions;
    Ref<View> m_box;
    Ref<Label> m_titleLabel, m_messageLabel;
    std::vector<Ref<Button>> m_buttons;
};

} // namespace ui
