#pragma once
// The dialog in which the user types a name: a header, a label, a validated name field with a placeholder,
// Cancel and Save, and an inline warning while the name holds characters a name may not hold. It saves
// nothing itself: it asks its delegate whether the name is taken, has the user confirm an overwrite, and
// hands the confirmed, trimmed name to the delegate. The owner creates it, pushes it on the dialog stack
// and removes it after either answer. Two variants preset it: a save dialog with a preset name and the
// create-folder dialog. Main thread only.
#include "Common/Views/Controls/TextField/DVTextField.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class DVInputDialogViewController;

class DVInputDialogDelegate
{
public:
    virtual ~DVInputDialogDelegate() = default;
    virtual void didConfirm(DVInputDialogViewController& dialog, const std::string& text) = 0;
    virtual void didCancel(DVInputDialogViewController& dialog) = 0;
    // Whether the name is taken; nothing when the owner does not check names.
    virtual std::optional<bool> isFileExists(const std::string& name)
    {
        (void)name;
        return std::nullopt;
    }
    // Whether a taken name leads to the overwrite question; nothing means yes.
    virtual std::optional<bool> shouldDisplayOverwriteMessage() { return std::nullopt; }
};

class DVInputDialogViewController : public ui::ViewController,
                                    private DVTextFieldDelegate,
                                    private DVAlertViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVInputDialogViewController";
    static constexpr const char* kWarningIcon = "DialogWarningIcon";
    static constexpr const char* kDefaultOverwriteTitle = "File with this name already exists";
    static constexpr const char* kDefaultOverwriteMessage = "Do you want to overwrite the existing file?";
    // A preset name is cut to this many characters, leaving room to type one more.
    static constexpr std::size_t kPresetLength = DVTextField::kMaxLength - 1;

    DVInputDialogViewController(std::string header, std::string label, std::string placeholder);
    ~DVInputDialogViewController() override;

    void setDelegate(DVInputDialogDelegate* delegate) { m_delegate = delegate; } // not owned
    DVInputDialogDelegate* delegate() const { return m_delegate; }
    void setInputText(const std::string& text);
    const std::string& overwriteTitle() const { return m_overwriteTitle; }
    void setOverwriteTitle(std::string title) { m_overwriteTitle = std::move(title); }
    const std::string& overwriteMessage() const { return m_overwriteMessage; }
    void setOverwriteMessage(std::string message) { m_overwriteMessage = std::move(message); }

    void clickOk();
    void clickCancel();

    // Outlets; valid once the view is loaded.
    ui::Label& header() { return *loaded().m_header; }
    ui::Label& label() { return *loaded().m_label; }
    DVTextField& textField() { return *loaded().m_textField; }
    ui::Button& okButton() { return *loaded().m_okButton; }
    ui::Button& cancelButton() { return *loaded().m_cancelButton; }
    ui::ImageView& alertImage() { return *loaded().m_alertImage; }
    ui::Label& alertLabel() { return *loaded().m_alertLabel; }
    // The overwrite question while it is asked.
    DVAlertView* overwriteAlert() const { return m_overwriteAlert.get(); }
    // Whether the dialog's sheet fills the screen (a phone's) rather than a box; valid once loaded.
    bool fillsScreen() { return loaded().m_fillsScreen; }

    // Registers the layout "DVInputDialogViewController" (done by the constructor).
    static void registerLayout();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    struct Metrics
    {
        ui::Size size; // the box, or the screen (its parts following its width)
        bool styledCancel;
    };
    static constexpr Metrics kPadMetrics{{420, 236}, true};
    static constexpr Metrics kPhoneMetrics{DVDialogSheet::kFillsScreen, false};
    static void build(ui::LayoutContext& ctx, DVInputDialogViewController& owner);
    DVInputDialogViewController& loaded()
    {
        view();
        return *this;
    }

    void textAvailable(DVTextField& field, bool available, int validationError) override;
    void shouldReturn(bool valid) override;
    void alertViewDidOk(DVAlertView& alert) override;
    void alertViewDidCancel(DVAlertView& alert) override;

    DVInputDialogDelegate* m_delegate = nullptr;
    std::string m_headerText, m_labelText, m_placeholderText;
    std::string m_overwriteTitle, m_overwriteMessage;
    std::shared_ptr<DVAlertView> m_overwriteAlert;
    ui::Ref<ui::Label> m_header, m_label, m_alertLabel;
    ui::Ref<DVTextField> m_textField;
    ui::Ref<ui::Button> m_okButton, m_cancelButton;
    ui::Ref<ui::ImageView> m_alertImage;
    bool m_fillsScreen = false;
};

// The name dialog preset with a name to save under.
class DVSaveFileViewController : public DVInputDialogViewController
{
public:
    DVSaveFileViewController(std::string header, std::string label, std::string placeholder,
                             std::string saveFileName = {});
    const std::string& saveFileName() const { return m_saveFileName; }

protected:
    void viewDidLoad() override;

private:
    std::string m_saveFileName;
};

// The name dialog of a new folder: its own texts and a "Create" button.
class DVCreateFolderViewController : public DVInputDialogViewController
{
public:
    DVCreateFolderViewController();
    // Opens the keyboard on the name field.
    bool becomeFirstResponder() override;

protected:
    void viewDidLoad() override;
};
