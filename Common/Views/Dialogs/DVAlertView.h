#pragma once
// The application's one modal alert: a message with one button, or a question with OK and Cancel, shown
// on the dialog stack. Creators make one, show it and drop it; the alert holds itself from show() until
// the user answers, tells its delegate and takes itself off the stack. Main thread only.
#include "Common/Views/Dialogs/DVDialogServices.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class DVAlertView;
class DVDialogManager;

// Both answers are optional.
class DVAlertViewDelegate
{
public:
    virtual ~DVAlertViewDelegate() = default;
    virtual void alertViewDidOk(DVAlertView& alert) { (void)alert; }
    virtual void alertViewDidCancel(DVAlertView& alert) { (void)alert; }
};

class DVTwoButtonsDialogViewDelegate
{
public:
    virtual ~DVTwoButtonsDialogViewDelegate() = default;
    virtual void twoButtonsDialogDidOk() = 0;
    virtual void twoButtonsDialogDidCancel() = 0;
};

// The visible alert box: title, message, an icon and either the single OK button or Cancel (left) and OK
// (right). A tap while the box lies hidden under a later dialog does nothing.
class DVTwoButtonsDialogViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVTwoButtonsDialogViewController";

    DVTwoButtonsDialogViewController(std::string okText, std::string message, std::string title);
    DVTwoButtonsDialogViewController(std::string okText, std::string cancelText, std::string message,
                                     std::string title);

    void setDelegate(DVTwoButtonsDialogViewDelegate* delegate) { m_delegate = delegate; } // not owned
    bool isOneButton() const { return m_isOneButton; }
    void setMessage(const std::string& message);
    void setOkButtonColor(const ui::Color& color, unsigned state);

    void clickOk();
    void clickCancel();

    // Outlets; valid once the view is loaded.
    DVMessageDialogView* box() const { return m_box.get(); }
    ui::Button* okButton() const; // the right button of the two-button form, else the single one
    ui::Button* cancelButton() const;
    ui::ImageView* iconImage() const { return m_icon.get(); }

    // Registers the layout "DVTwoButtonsDialogViewController" (done by the constructors).
    static void registerLayout();

private:
    static void build(ui::LayoutContext& ctx, DVTwoButtonsDialogViewController& owner);

    DVTwoButtonsDialogViewDelegate* m_delegate = nullptr;
    ui::Button* m_okOutlet = nullptr;
    std::string m_okText, m_cancelText, m_message, m_title;
    bool m_isOneButton;
    ui::Ref<DVMessageDialogView> m_box;
    ui::Ref<ui::ImageView> m_icon;
};

class DVAlertView : public std::enable_shared_from_this<DVAlertView>, private DVTwoButtonsDialogViewDelegate
{
public:
    static constexpr const char* kDoneIcon = "DialogDoneIcon";
    static constexpr const char* kInfoIcon = "DialogInfoIcon";

    // manager: the dialog stack to show on; the shared one when null.
    static std::shared_ptr<DVAlertView>
    initWithOneButton(const std::string& okText, const std::string& message, const std::string& title,
                      DVAlertViewDelegate* delegate, DVDialogManager* manager = nullptr);
    static std::shared_ptr<DVAlertView>
    initWithTwoButton(const std::string& okText, const std::string& cancelText, const std::string& message,
                      const std::string& title, DVAlertViewDelegate* delegate,
                      DVDialogManager* manager = nullptr);
    ~DVAlertView() override;
    DVAlertView(const DVAlertView&) = delete;
    DVAlertView& operator=(const DVAlertView&) = delete;

    void show();
    void showDone();
    void showInfo();
    // True when the message does not fit the box's message label at its width and height.
    bool textWillTruncate();

    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    void setMessage(const std::string& message);
    void setOkButtonColor(const ui::Color& color, unsigned state);
    DVAlertViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVAlertViewDelegate* delegate) { m_delegate = delegate; } // not owned
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool isOneButton() const { return m_isOneButton; }
    // The box while the alert is built and unanswered.
    DVTwoButtonsDialogViewController* alertView() const { return m_alertView.get(); }

    // The box on top of a dialog stack when it belongs to an alert; nullptr otherwise. For screens that
    // must tell their own alert apart, and for tests.
    static DVAlertView* alertShowing(const ui::View* view);

private:
    DVAlertView(std::string okText, std::string cancelText, std::string message, std::string title,
                bool oneButton, DVAlertViewDelegate* delegate, DVDialogManager* manager);
    void buildDialog();
    void twoButtonsDialogDidOk() override;
    void twoButtonsDialogDidCancel() override;
    void releaseViews();

    DVDialogManager* m_manager;
    DVAlertViewDelegate* m_delegate;
    std::string m_okText, m_cancelText, m_message, m_title;
    bool m_isOneButton;
    int m_tag = 0;
    std::map<unsigned, ui::Color> m_okColors;
    ui::Ref<DVTwoButtonsDialogViewController> m_alertView;
    std::shared_ptr<DVAlertView> m_selfHold;
};
