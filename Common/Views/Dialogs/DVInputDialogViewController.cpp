/*
 * Lays out and runs a dialog that asks for a name. build makes the parts and wires the buttons,
 * viewDidLoad fills in the texts and makes the controller the field's delegate, and textAvailable
 * then switches Save and the warning. Save and the Return key both end in clickOk, which asks the
 * delegate about the name and either confirms it or first puts up an alert, answered through
 * alertViewDidOk or alertViewDidCancel. The two subclasses adjust the field or the button once the
 * base's viewDidLoad has run.
 */
#include "Common/Views/Dialogs/DVInputDialogViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "platform/foundation/TextUtils.h"
#include "platform/ui/Image.h"

namespace {

constexpr double kNameInset = 20, kNameHeaderHeight = 46, kNameLabelHeight = 22, kNameFieldHeight = 36,
                 kNameWarningHeight = 22;
constexpr double kNameButtonHeight = 54, kNameIconSize = 18, kNamePhoneButtonInset = 6;

} // namespace

DVInputDialogViewController::DVInputDialogViewController(std::string header, std::string label,
                                                         std::string placeholder)
    : ui::ViewController(kLayoutName), m_headerText(std::move(header)), m_labelText(std::move(label)),
      m_placeholderText(std::move(placeholder))
{
    registerLayout();
}

DVInputDialogViewController::~DVInputDialogViewController()
{
    // Both were given this controller as their delegate and may be held elsewhere for longer, so
    // they must not call back into it once it is gone.
    if (m_overwriteAlert) m_overwriteAlert->setDelegate(nullptr);
    if (m_textField) m_textField->setDelegate(nullptr);
}

void DVInputDialogViewController::registerLayout()
{
    // The constructor calls this for each dialog, but a static local is initialised once, so the
    // layout is added a single time.
    static const bool registered = [] {
        ui::layouts().add<DVInputDialogViewController>(
            kLayoutName, &DVInputDialogViewController::build,
            {"header", "label", "textField", "okButton", "cancelButton", "alertImage", "alertLabel"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::make<DVSaveFileViewController>("Save Kit", "Kit Name", "Enter Kit Name",
                                                          "Drums & Bass (1)");
            });
        return true;
    }();
    (void)registered;
}

void DVInputDialogViewController::build(ui::LayoutContext& ctx, DVInputDialogViewController& owner)
{
    // A box on the tablet; on a phone the screen's width, its parts following it, the box at the top so that
    // the keyboard leaves it free.
    const auto [sheet, m] = DVDialogSheet::build(ctx, ui::tabletAndPhones(kPadMetrics, kPhoneMetrics));
    const double width = sheet.size.width, height = sheet.size.height;
    const ui::Ref<ui::View>& root = sheet.root;
    owner.m_fillsScreen = sheet.fillsScreen;

    auto& head =
        ctx.outlet("header", owner.m_header, ui::make<ui::Label>(ui::Rect(0, 0, width, kNameHeaderHeight)));
    head.setTextAlignment(ui::TextAlignment::Center);
    head.setTextColor(UIColorDVAdditional::textViewHeaderColor());
    head.setFont(ui::Font::named("HelveticaNeue", 18));
    head.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_header);

    // y runs down the column: the label at 46 + 6 = 52, the field at 52 + 22 + 4 = 78, the warning
    // at 78 + 36 + 8 = 122. The buttons then start at 122 + 22 + 12 = 156 on a phone and at 236 -
    // 54 = 182 in the tablet's box.
    double y = kNameHeaderHeight + 6;
    auto& label =
        ctx.outlet("label", owner.m_label,
                   ui::make<ui::Label>(ui::Rect(kNameInset, y, width - 2 * kNameInset, kNameLabelHeight)));
    label.setTextColor(UIColorDVAdditional::buttonGreyTextColor());
    label.setFont(ui::Font::named("HelveticaNeue", 14));
    label.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_label);

    y += kNameLabelHeight + 4;
    auto& field =
        ctx.outlet("textField", owner.m_textField,
                   ui::make<DVTextField>(ui::Rect(kNameInset, y, width - 2 * kNameInset, kNameFieldHeight)));
    field.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_textField);

    y += kNameFieldHeight + 8;
    auto& icon =
        ctx.outlet("alertImage", owner.m_alertImage,
                   ui::make<ui::ImageView>(ui::Rect(kNameInset, y + 2, kNameIconSize, kNameIconSize)));
    icon.setImage(ui::Image::named(kWarningIcon));
    root->addSubview(owner.m_alertImage);
    auto& warning = ctx.outlet(
        "alertLabel", owner.m_alertLabel,
        ui::make<ui::Label>(ui::Rect(kNameInset + kNameIconSize + 8, y,
                                     width - 2 * kNameInset - kNameIconSize - 8, kNameWarningHeight)));
    warning.setTextColor(UIColorDVAdditional::buttonGreyTextColor());
    warning.setFont(ui::Font::named("HelveticaNeue", 13));
    warning.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_alertLabel);

    // On the tablet the buttons close the box; on a phone they sit below the warning.
    const double buttonsY = sheet.fillsScreen ? y + kNameWarningHeight + 12 : height - kNameButtonHeight;
    auto& cancel = ctx.outlet("cancelButton", owner.m_cancelButton,
                              ui::make<ui::Button>(ui::Rect(0, buttonsY, width / 2, kNameButtonHeight)));
    auto& ok = ctx.outlet("okButton", owner.m_okButton,
                          ui::make<ui::Button>(ui::Rect(width / 2, buttonsY, width / 2, kNameButtonHeight)));
    using UIButtonDVAdditional::setDialogStyle;
    if (m.styledCancel) {
        setDialogStyle(cancel, "DialogLeftBtn", "Cancel", 6, "Light");
    } else {
        // The phone's Cancel is a plain title.
        cancel.setTitle("Cancel", ui::kStateNormal);
        cancel.setTitleFont(ui::Font::named("HelveticaNeue", 14));
        cancel.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
        cancel.setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
        // Only Save shrinks, by 6 points on each side: on a screen 320 wide, from 160 by 54 to 148
        // by 42.
        ok.setFrame(ok.frame().insetBy(kNamePhoneButtonInset, kNamePhoneButtonInset));
    }
    setDialogStyle(ok, "DialogRightBtn", "Save", 2, "Bold");
    cancel.accessibilityLabel = "Cancel";
    ok.accessibilityLabel = "Save";
    // The flexible margin is the one on the far side: a phone's buttons keep their distance from
    // the top, the tablet's stay on the box's bottom edge. The flexible widths share a change of
    // width between the two.
    cancel.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleRightMargin |
                               (sheet.fillsScreen ? ui::kFlexibleBottomMargin : ui::kFlexibleTopMargin));
    ok.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleLeftMargin |
                           (sheet.fillsScreen ? ui::kFlexibleBottomMargin : ui::kFlexibleTopMargin));
    cancel.addTarget(ui::action(&owner, &DVInputDialogViewController::clickCancel), ui::kTouchUpInside);
    ok.addTarget(ui::action(&owner, &DVInputDialogViewController::clickOk), ui::kTouchUpInside);
    root->addSubview(owner.m_cancelButton);
    root->addSubview(owner.m_okButton);
    owner.setView(root);
}

void DVInputDialogViewController::viewDidLoad()
{
    m_header->setText(m_headerText);
    m_label->setText(m_labelText);
    // Composed once, for example "The Kit Name contains invalid characters"; after this only the
    // label's visibility changes.
    m_alertLabel->setText("The " + m_labelText + " contains invalid characters");
    m_textField->setReturnKeyType(ui::ReturnKeyType::Done);
    m_textField->setDelegate(this);
    m_textField->setPlaceholder(m_placeholderText);
    // Applies the field's present state by hand, so that Save and the warning are right before the
    // user has typed anything.
    textAvailable(*m_textField, m_textField->isTextAvailable(), m_textField->validationError());
    m_textField->becomeFirstResponder();
}

void DVInputDialogViewController::viewDidLayoutSubviews()
{
    if (m_textField) m_textField->prepareTextField();
}

// textField() loads the view if need be, so a preset can be set before the dialog is shown.
void DVInputDialogViewController::setInputText(const std::string& text)
{
    // A preset leaves room for one more typed character.
    textField().setText(foundation::utf8::prefix(text, kPresetLength));
}

void DVInputDialogViewController::textAvailable(DVTextField&, bool available, int validationError)
{
    // Null until build has made the button; the warning's icon and label come from the same build,
    // so this one test covers them too.
    if (!m_okButton) return;
    m_okButton->setEnabled(available);
    // An empty or too long name only disables Save; refused characters also say why.
    const bool warn = !available && validationError == DVTextField::RefusedValue;
    m_alertImage->setHidden(!warn);
    m_alertLabel->setHidden(!warn);
}

// The flag can be ignored because clickOk asks the field itself whether the name is valid.
void DVInputDialogViewController::shouldReturn(bool)
{
    clickOk();
}

void DVInputDialogViewController::clickOk()
{
    // The Return key gets here even while Save is disabled, hence the test of the name.
    // isViewLoaded comes first because view() would otherwise load the view just to find it
    // unused.
    if (!isViewLoaded() || !m_textField->isTextAvailable() || view().isHidden()) return;
    const std::string name = m_textField->text();
    // The delegate may drop its last hold on us while it answers.
    auto keep = shared_from_this();
    const bool askOverwrite = m_delegate ? m_delegate->shouldDisplayOverwriteMessage().value_or(true) : true;
    // Noted before isFileExists, in which the delegate may already take the dialog down. Comparing
    // the two states tells a dialog removed during that call from one that had no superview to
    // begin with, which still gets its question.
    const bool onStack = view().superview() != nullptr;
    // No answer counts as a free name, so an owner that does not check names goes straight to
    // didConfirm.
    const bool taken = m_delegate && m_delegate->isFileExists(name).value_or(false);
    if (taken) {
        const bool removed = onStack && view().superview() == nullptr;
        // A taken name without the question stops here: didConfirm is not called and the dialog
        // stays as it is, so any message about the name is up to the delegate.
        if (!askOverwrite || removed) return;
        // Kept in the member until it is answered, which is also what overwriteAlert() returns. An
        // empty title or message falls back to the default, each on its own.
        m_overwriteAlert = DVAlertView::initWithTwoButton(
            "Overwrite", "Cancel", m_overwriteMessage.empty() ? kDefaultOverwriteMessage : m_overwriteMessage,
            m_overwriteTitle.empty() ? kDefaultOverwriteTitle : m_overwriteTitle, this);
        m_overwriteAlert->show();
        return;
    }
    if (m_delegate) m_delegate->didConfirm(*this, name);
}

void DVInputDialogViewController::clickCancel()
{
    if (!isViewLoaded() || view().isHidden()) return;
    // As in clickOk, didCancel may release the last outside reference to the dialog.
    auto keep = shared_from_this();
    if (m_delegate) m_delegate->didCancel(*this);
}

void DVInputDialogViewController::alertViewDidOk(DVAlertView&)
{
    // Cleared before the delegate runs, so overwriteAlert() is already null inside didConfirm. The
    // name is read from the field again and isFileExists is not asked a second time: the user has
    // agreed to the overwrite.
    m_overwriteAlert.reset();
    auto keep = shared_from_this();
    if (m_delegate) m_delegate->didConfirm(*this, m_textField->text());
}

void DVInputDialogViewController::alertViewDidCancel(DVAlertView&)
{
    m_overwriteAlert.reset();
    // The dialog stays open with the typed name, and the keyboard returns so that the user can
    // change it.
    m_textField->becomeFirstResponder();
}

// ---- DVSaveFileViewController

DVSaveFileViewController::DVSaveFileViewController(std::string header, std::string label,
                                                   std::string placeholder, std::string saveFileName)
    : DVInputDialogViewController(std::move(header), std::move(label), std::move(placeholder)),
      m_saveFileName(std::move(saveFileName))
{}

void DVSaveFileViewController::viewDidLoad()
{
    DVInputDialogViewController::viewDidLoad();
    // Follows the base, which has made the controller the field's delegate by now. With an empty
    // name the field stays as the base left it, showing the placeholder.
    if (!m_saveFileName.empty()) setInputText(m_saveFileName);
}

// ---- DVCreateFolderViewController

DVCreateFolderViewController::DVCreateFolderViewController()
    : DVInputDialogViewController("Create Folder", "Folder Name", "Folder name")
{}

void DVCreateFolderViewController::viewDidLoad()
{
    DVInputDialogViewController::viewDidLoad();
    // Replaces the "Save" of build in all three states, so that the button reads the same when
    // pressed or disabled.
    for (unsigned state : {ui::kStateNormal, ui::kStateHighlighted, ui::kStateDisabled})
        okButton().setTitle("Create", state);
    okButton().accessibilityLabel = "Create";
}

bool DVCreateFolderViewController::becomeFirstResponder()
{
    // The field takes the keyboard in the controller's place; textField() loads the view first if
    // it is not there yet.
    return textField().becomeFirstResponder();
}
