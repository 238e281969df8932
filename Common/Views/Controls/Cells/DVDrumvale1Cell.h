#pragma once
// The project browser's row that invites the user to bring over the first-generation application's data:
// a message and an open button. It never looks touched or selected. The button updates an old
// first-generation install from its store page, or opens the hand-over when that version is installed and
// nothing was brought over yet. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <functional>

class DVDrumvale1Cell : public ui::TableViewCell
{
public:
    static constexpr const char* kIdentifier = "DVDrumvale1Cell";

    // What the button asks and does; unset members use the application's own queries and actions.
    struct Actions
    {
        std::function<bool()> migrateVersionInstalled;
        std::function<bool()> userDataMigrated;
        std::function<void()> openForMigration;
        std::function<void()> openStorePage;
    };

    explicit DVDrumvale1Cell(std::string reuseIdentifier = kIdentifier, ui::Rect frame = {});

    void setMessage(const std::string& message);
    void setButtonText(const std::string& text);
    void buttonPressed();
    void setActions(Actions actions) { m_actions = std::move(actions); }

    void setHighlighted(bool, bool) override {}
    void setSelected(bool, bool) override {}
    void layoutSubviews() override;

    ui::Button& openButton() { return *m_openButton; }
    ui::Label& openButtonLabel() { return *m_openButtonLabel; }
    ui::Label& messageLabel() { return *m_messageLabel; }

private:
    Actions m_actions;
    ui::Ref<ui::Button> m_openButton;
    ui::Ref<ui::Label> m_openButtonLabel;
    ui::Ref<ui::Label> m_messageLabel;
};
