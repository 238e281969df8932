#pragma once
// The question that comes before anything replaces a project or a kit with unsaved changes: Cancel,
// Discard or Save. Save stores the project in place when it lives in the user library, else asks for a
// name; the kit variant saves the group's kit without loading it. Its owner pushes it on the dialog
// stack, sets the delegate and the message, and takes it off on every answer. Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Dialogs/DVDialogServices.h"
#include "Common/Views/Dialogs/DVUnsavedWorkDelegate.h"
#include "Common/Views/Projects/DVSaveProjectDialog.h"
#include "Common/Views/UserLibrarySave/DVSaveKitDialog.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class DVUnsavedWorkViewController : public ui::ViewController,
                                    private DVSaveProjectDelegate,
                                    private DVSaveKitDelegate
{
public:
    static constexpr const char* kLayoutName = "DVUnsavedWorkViewController";
    static constexpr const char* kWorkTitle = DVMessageDialogView::kUnsavedWorkTitle;
    static constexpr const char* kKitTitle = DVMessageDialogView::kUnsavedKitTitle;
    // The owners' messages.
    static constexpr const char* kNewProjectMessage =
        "Do you want to save your work before opening a New Project?";
    static constexpr const char* kOpenProjectMessage = "Save your work before opening %@?";
    static constexpr const char* kQuickActionMessage = "Save your work before opening new project?";
    static constexpr const char* kOpenKitMessage = "Save your kit before opening %@?";

    // `shell` (not owned) is the application Save reaches the program through.
    explicit DVUnsavedWorkViewController(DVAppShell& shell);
    ~DVUnsavedWorkViewController() override;

    void setDelegate(DVUnsavedWorkDelegate* delegate) { m_delegate = delegate; } // not owned
    // The label is sized to the text.
    void setMessage(const std::string& message);
    void setKitSaving(bool kitSaving);
    bool kitSaving() const { return m_kitSaving; }

    void clickCancel();
    void clickDiscard();
    void clickSave();

    // Outlets; valid once the view is loaded.
    DVMessageDialogView& box() { return (view(), *m_box); }
    ui::Button& cancelButton() { return *box().button(0); }
    ui::Button& discardButton() { return *box().button(1); }
    ui::Button& saveButton() { return *box().button(2); }
    const std::string& message() { return box().message(); }
    const std::string& title() { return box().title(); }
    // The name or kit step Save opened, while it is open.
    DVSaveProjectDialog* saveProjectDialog() const { return m_saveProject.get(); }
    DVSaveKitDialog* saveKitDialog() const { return m_saveKit.get(); }

    static void registerLayout();

protected:
    void viewWillAppear(bool animated) override;

private:
    explicit DVUnsavedWorkViewController(LayoutOnly);
    DVAppShell* m_shell = nullptr;
    static void build(ui::LayoutContext& ctx, DVUnsavedWorkViewController& owner);
    // A tap on a box that lies under a later dialog does nothing.
    bool isCovered() { return !m_box || m_box->isHidden(); }
    void saveProjectDidSave() override;
    void saveProjectDidCancel() override;
    void didSaveKit() override;

    DVUnsavedWorkDelegate* m_delegate = nullptr;
    bool m_kitSaving = false;
    std::string m_message;
    ui::Ref<DVMessageDialogView> m_box;
    std::shared_ptr<DVSaveProjectDialog> m_saveProject;
    std::shared_ptr<DVSaveKitDialog> m_saveKit;
};
