/*
 * Builds a message box with one or two buttons, shows it through a dialog manager and carries the
 * answer back to a delegate. DVAlertView keeps the texts and colours and creates the view
 * controller when it is first needed; the controller builds the box from its layout and sends taps
 * back through the alert's private delegate interface. show() makes the alert hold itself and
 * enter g_shownAlerts. An answer first reaches the alert's delegate, then releaseViews takes the
 * box down and drops that hold.
 */
#include "Common/Views/Dialogs/DVAlertView.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/Additional/UIView+DVAdditional.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"

#include <vector>

namespace {

constexpr double kIconSize = 24;
constexpr double kIconInset = 12;
// The alerts between show() and their answer (main thread).
std::vector<DVAlertView*> g_shownAlerts;

} // namespace

// ---- DVTwoButtonsDialogViewController

DVTwoButtonsDialogViewController::DVTwoButtonsDialogViewController(std::string okText, std::string message,
                                                                   std::string title)
    : ui::ViewController(kLayoutName), m_okText(std::move(okText)), m_message(std::move(message)),
      m_title(std::move(title)), m_isOneButton(true)
{
    registerLayout();
}

DVTwoButtonsDialogViewController::DVTwoButtonsDialogViewController(std::string okText, std::string cancelText,
                                                                   std::string message, std::string title)
    : ui::ViewController(kLayoutName), m_okText(std::move(okText)), m_cancelText(std::move(cancelText)),
      m_message(std::move(message)), m_title(std::move(title)), m_isOneButton(false)
{
    registerLayout();
}

void DVTwoButtonsDialogViewController::build(ui::LayoutContext& ctx, DVTwoButtonsDialogViewController& owner)
{
    // The box's own buttons run left to right: Cancel then OK, or the single OK.
    const bool one = owner.m_isOneButton;
    // The order of the titles fixes the button indexes used below and in okButton() and
    // cancelButton(): with two buttons Cancel is 0 and OK is 1, with one OK is 0.
    std::vector<std::string> titles = one ? std::vector<std::string>{owner.m_okText}
                                          : std::vector<std::string>{owner.m_cancelText, owner.m_okText};
    auto& box = ctx.outlet("box", owner.m_box,
                           ui::make<DVMessageDialogView>(ctx.profile(), owner.m_title, owner.m_message,
                                                         titles, std::function<void(std::size_t)>()));
    auto& icon = ctx.outlet("iconImage", owner.m_icon,
                            ui::make<ui::ImageView>(ui::Rect(kIconInset, kIconInset, kIconSize, kIconSize)));
    box.addSubview(owner.m_icon);
    (void)icon;
    using UIButtonDVAdditional::setDialogStyle;
    if (one) {
        setDialogStyle(*box.button(0), "DialogSingleBtn", owner.m_okText, 6, "Bold");
    } else {
        setDialogStyle(*box.button(0), "DialogLeftBtn", owner.m_cancelText, 6, "Light");
        setDialogStyle(*box.button(1), "DialogRightBtn", owner.m_okText, 2, "Bold");
        box.button(0)->addTarget(ui::action(&owner, &DVTwoButtonsDialogViewController::clickCancel),
                                 ui::kTouchUpInside);
    }
    ui::Button* ok = box.button(one ? 0 : 1);
    ok->addTarget(ui::action(&owner, &DVTwoButtonsDialogViewController::clickOk), ui::kTouchUpInside);
    ctx.weakOutlet("okButton", owner.m_okOutlet, ok);
    // The box serves as the controller's whole view, so hiding that view hides the box, which the
    // click handlers check.
    owner.setView(owner.m_box);
}

void DVTwoButtonsDialogViewController::registerLayout()
{
    // The static initialiser runs once per process, so the layout is added a single time however
    // many dialogs are constructed.
    static const bool registered = [] {
        ui::layouts().add<DVTwoButtonsDialogViewController>(
            kLayoutName, &DVTwoButtonsDialogViewController::build, {"box", "iconImage", "okButton"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::make<DVTwoButtonsDialogViewController>(
                    "OK", "Cancel", "The project has unsaved changes. Save them before opening another one?",
                    "Unsaved changes");
            });
        return true;
    }();
    (void)registered;
}

ui::Button* DVTwoButtonsDialogViewController::okButton() const
{
    // Null until the layout has been built, as the box does not exist before that.
    return m_box ? m_box->button(m_isOneButton ? 0 : 1) : nullptr;
}

ui::Button* DVTwoButtonsDialogViewController::cancelButton() const
{
    return m_box && !m_isOneButton ? m_box->button(0) : nullptr;
}

void DVTwoButtonsDialogViewController::setMessage(const std::string& message)
{
    // Kept even without a box, since build() takes its text from here when the view loads later.
    m_message = message;
    // A shorter text put in after the truncation check gets a box of its own size.
    if (m_box) m_box->setMessageToFit(message);
}

void DVTwoButtonsDialogViewController::setOkButtonColor(const ui::Color& color, unsigned state)
{
    // Asking for the view loads it, so okButton() below has a box to look in. A single button
    // keeps the colour of its style.
    view();
    if (!m_isOneButton) okButton()->setTitleColor(color, state);
}

void DVTwoButtonsDialogViewController::clickOk()
{
    // Under a later dialog the box is hidden and must not answer.
    if (!m_box || m_box->isHidden()) return;
    // The call comes last because the alert drops its reference to this controller while
    // answering; no member is touched after it returns.
    if (m_delegate) m_delegate->twoButtonsDialogDidOk();
}

void DVTwoButtonsDialogViewController::clickCancel()
{
    if (!m_box || m_box->isHidden()) return;
    if (m_delegate) m_delegate->twoButtonsDialogDidCancel();
}

// ---- DVAlertView

DVAlertView::DVAlertView(std::string okText, std::string cancelText, std::string message, std::string title,
                         bool oneButton, DVAlertViewDelegate* delegate, DVDialogManager* manager)
    : m_manager(manager), m_delegate(delegate), m_okText(std::move(okText)),
      m_cancelText(std::move(cancelText)), m_message(std::move(message)), m_title(std::move(title)),
      m_isOneButton(oneButton)
{}

DVAlertView::~DVAlertView()
{
    // The list holds plain pointers, so an alert must leave it before it is destroyed.
    std::erase(g_shownAlerts, this);
    // The controller may still be referenced elsewhere and must not call back into a destroyed
    // alert.
    if (m_alertView) m_alertView->setDelegate(nullptr);
}

std::shared_ptr<DVAlertView> DVAlertView::initWithOneButton(const std::string& okText,
                                                            const std::string& message,
                                                            const std::string& title,
                                                            DVAlertViewDelegate* delegate,
                                                            DVDialogManager* manager)
{
    // The constructor is private, so an alert is created under a shared_ptr, which
    // shared_from_this() in show() requires. std::make_shared could not reach that constructor.
    return std::shared_ptr<DVAlertView>(new DVAlertView(okText, {}, message, title, true, delegate, manager));
}

std::shared_ptr<DVAlertView>
DVAlertView::initWithTwoButton(const std::string& okText, const std::string& cancelText,
                               const std::string& message, const std::string& title,
                               DVAlertViewDelegate* delegate, DVDialogManager* manager)
{
    return std::shared_ptr<DVAlertView>(
        new DVAlertView(okText, cancelText, message, title, false, delegate, manager));
}

void DVAlertView::buildDialog()
{
    // textWillTruncate() may have built the box before show() does; both then work on the same
    // one.
    if (m_alertView) return;
    m_alertView = m_isOneButton ? ui::make<DVTwoButtonsDialogViewController>(m_okText, m_message, m_title)
                                : ui::make<DVTwoButtonsDialogViewController>(m_okText, m_cancelText,
                                                                             m_message, m_title);
    // Loads the view now, so that the box, label and icon outlets exist for the callers.
    m_alertView->view();
}

void DVAlertView::show()
{
    buildDialog();
    m_alertView->setDelegate(this);
    // Ends text editing under the alert. An owner that wants its field active again has to restore
    // that after the answer.
    if (ui::View* root = UIApplicationDVAdditional::rootView()) root->endEditing(true);
    DVDialogManager* manager = m_manager ? m_manager : DVDialogManager::shared();
    if (manager) manager->showDialog(*m_alertView, true);
    ui::View& box = m_alertView->view();
    // Centring needs the superview, which the box gets from being shown; with no manager there may
    // be none.
    if (box.superview()) UIViewDVAdditional::alignToCenterOf(box, *box.superview());
    // m_selfHold doubles as the mark of being shown: a second show() before the answer adds no
    // duplicate entry. The test must come before the assignment below.
    if (!m_selfHold) g_shownAlerts.push_back(this);
    m_selfHold = shared_from_this();
    // After the button style, so these win over its grey.
    for (const auto& [state, color] : m_okColors) m_alertView->setOkButtonColor(color, state);
}

void DVAlertView::showDone()
{
    show();
    // The icon is set after show(), which makes sure the box and its image view exist.
    m_alertView->iconImage()->setImage(ui::Image::named(kDoneIcon));
}

void DVAlertView::showInfo()
{
    show();
    m_alertView->iconImage()->setImage(ui::Image::named(kInfoIcon));
}

bool DVAlertView::textWillTruncate()
{
    // Works before show(), so a creator can measure the message, replace it with setMessage() and
    // then show the same box. Measuring does not make the alert hold itself.
    buildDialog();
    return UILabelDVAdditional::textWillTruncate(m_alertView->box()->messageLabel());
}

void DVAlertView::setMessage(const std::string& message)
{
    m_message = message;
    if (m_alertView) m_alertView->setMessage(message);
}

void DVAlertView::setOkButtonColor(const ui::Color& color, unsigned state)
{
    // One colour is kept for each state, and a later one replaces it. Before show() it is only
    // stored, and show() applies it.
    m_okColors.insert_or_assign(state, color);
    if (m_alertView && m_selfHold) m_alertView->setOkButtonColor(color, state);
}

DVAlertView* DVAlertView::alertShowing(const ui::View* view)
{
    // Compares addresses with the boxes of shown alerts and does not look at the stack, so the
    // caller passes the view it found on top. The isViewLoaded() test keeps view() from loading a
    // box just for the comparison. A null view matches nothing.
    for (DVAlertView* alert : g_shownAlerts)
        if (view && alert->m_alertView && alert->m_alertView->isViewLoaded() &&
            &alert->m_alertView->view() == view)
            return alert;
    return nullptr;
}

void DVAlertView::twoButtonsDialogDidOk()
{
    // The answer may free the delegate's last hold on us: keep alive until the views are gone.
    auto keep = m_selfHold;
    if (m_delegate) m_delegate->alertViewDidOk(*this);
    // The delegate has been told by now, with the box still up; the box comes down only after the
    // callback returns.
    releaseViews();
}

void DVAlertView::twoButtonsDialogDidCancel()
{
    auto keep = m_selfHold;
    if (m_delegate) m_delegate->alertViewDidCancel(*this);
    releaseViews();
}

void DVAlertView::releaseViews()
{
    if (m_alertView) {
        DVDialogManager* manager = m_manager ? m_manager : DVDialogManager::shared();
        // Hidden first, while the controller is still referenced, because the manager is handed
        // the controller itself.
        if (manager) manager->hideDialog(*m_alertView);
        m_alertView->setDelegate(nullptr);
        m_alertView.reset();
    }
    m_delegate = nullptr;
    std::erase(g_shownAlerts, this);
    // Dropping this hold could destroy the alert in the middle of the method, but both callers
    // keep a copy until they return.
    m_selfHold.reset();
}
