/*
 * Draws message boxes with a row of buttons and uses them to answer two process-wide services, the
 * unsaved-work question and the plain alert. DVDialogServices registers itself for both while it
 * lives. Each box goes onto the dialog manager's stack, which holds views weakly, so m_questions
 * and m_alerts keep the boxes alive until a button or hideDialog() takes them off. A tap removes
 * the box first and only then reports the answer.
 */
#include "Common/Views/Dialogs/DVDialogServices.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPadding = 20;
constexpr double kButtonHeight = 44;
constexpr double kTitleLineHeight = 24;
// Space kept free above and below a box on the screen.
constexpr double kScreenMargin = 20;

// The tallest message label whose box still fits the screen; a longer text is cut (and a caller that asks
// textWillTruncate first can put in a shorter one).
double maxMessageHeight(double titleBottom)
{
    const double screen = ui::DeviceProfile::current().screen.height;
    // Takes off the margins, the title, the gap of 8 and the button row with its padding: a screen
    // of 480 and a title ending at 44 leave 304. A title that uses up the room gives 0, not a
    // negative height.
    return std::max(0.0, screen - 2 * kScreenMargin - titleBottom - 8 - kPadding - kButtonHeight - kPadding);
}

// The device the services' own boxes show on: they answer the code below the screens, which has no layout
// and so no profile of its own.
const ui::DeviceProfile& servicesDevice()
{
    return ui::DeviceProfile::current();
}

} // namespace

DVMessageDialogView::DVMessageDialogView(const ui::DeviceProfile& profile, const std::string& title,
                                         const std::string& message, const std::vector<std::string>& buttons,
                                         std::function<void(std::size_t)> onButton)
    : m_title(ui::make<ui::Label>()), m_message(ui::make<ui::Label>())
{
    setBackgroundColor(ui::Color::fromWhite(0.15));
    layer().cornerRadius = 8;
    const double boxWidth = width(profile);
    const double inner = boxWidth - 2 * kPadding;
    m_title->setFont(ui::Font::bold(17));
    m_title->setTextColor(ui::Color::white());
    m_title->setTextAlignment(ui::TextAlignment::Center);
    m_title->setText(title);
    // A long title ("File with this name already exists" in a phone's box) takes a second line instead
    // of losing its end.
    m_title->setNumberOfLines(0);
    m_title->setLineBreakMode(ui::LineBreakMode::WordWrap);
    // Measured after font, text and line mode are set, since textStyle() feeds the measurement.
    // The height of 1e6 leaves only the width to force wrapping. An empty title takes no height,
    // so the message then starts at 20 + 8 = 28.
    const double titleHeight =
        title.empty()
            ? 0.0
            : std::max(
                  kTitleLineHeight,
                  std::ceil(ui::boundingRectForText(title, m_title->textStyle(), {inner, 1e6}).height()));
    m_title->setFrame({kPadding, kPadding, inner, titleHeight});
    m_message->setFont(ui::Font::system(15));
    m_message->setTextColor(ui::Color::white());
    m_message->setTextAlignment(ui::TextAlignment::Center);
    m_message->setNumberOfLines(0);
    m_message->setText(message);
    const double textHeight =
        std::ceil(ui::boundingRectForText(message, m_message->textStyle(), {inner, 1e6}).height());
    m_message->setFrame({kPadding, m_title->frame().maxY() + 8, inner,
                         std::min(textHeight, maxMessageHeight(m_title->frame().maxY()))});
    addSubview(m_title);
    addSubview(m_message);
    const double y = m_message->frame().maxY() + kPadding;
    // Buttons share the inner width equally: 240 points and three buttons give 80 each, at x 20,
    // 100 and 180. The maximum with 1 avoids dividing by zero when there are none.
    const double w = inner / double(std::max<std::size_t>(1, buttons.size()));
    // One callback object is shared by the buttons, each adding its own index.
    auto handler = std::make_shared<std::function<void(std::size_t)>>(std::move(onButton));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto b = ui::make<ui::Button>(ui::Rect(kPadding + double(i) * w, y, w, kButtonHeight));
        b->setTitle(buttons[i], ui::kStateNormal);
        b->setTitleColor(ui::Color::white(), ui::kStateNormal);
        b->accessibilityLabel = buttons[i];
        if (*handler)
            b->addTarget([handler, i](ui::Control&, const ui::Event*) { (*handler)(i); }, ui::kTouchUpInside);
        addSubview(b);
        m_buttons.push_back(b);
    }
    setFrame({0, 0, boxWidth, y + kButtonHeight + kPadding});
}

// Replaces the text after layout: measures it again, moves the buttons below it and resizes the
// box around its old vertical centre. A box at y 200 and 180 high that becomes 140 high moves to y
// 220.
void DVMessageDialogView::setMessageToFit(const std::string& message)
{
    m_message->setText(message);
    ui::Rect text = m_message->frame();
    text.size.height = std::min(
        std::ceil(ui::boundingRectForText(message, m_message->textStyle(), {text.width(), 1e6}).height()),
        maxMessageHeight(m_title->frame().maxY()));
    m_message->setFrame(text);
    const double y = text.maxY() + kPadding;
    for (const auto& b : m_buttons) {
        ui::Rect r = b->frame();
        r.origin.y = y;
        b->setFrame(r);
    }
    ui::Rect box = frame();
    const double centreY = box.midY();
    box.size.height = y + kButtonHeight + kPadding;
    box.origin.y = centreY - box.height() / 2;
    setFrame(box);
}

double DVMessageDialogView::width(const ui::DeviceProfile& profile)
{
    return ui::variantSuffix(profile, {"5", "6", "6Plus"}).empty() ? kWidth : kPhoneWidth;
}

void DVMessageDialogView::styleUnsavedWorkButtons()
{
    // The styles go by position, so the buttons have to be in the order Cancel, Discard, Save that
    // showDialog() passes.
    if (m_buttons.size() != 3) return;
    using UIButtonDVAdditional::setDialogStyle;
    namespace colors = UIColorDVAdditional;
    setDialogStyle(*m_buttons[0], "DialogLeftBtn", "Cancel", 6, "Light");
    setDialogStyle(*m_buttons[1], "DialogMiddleBtn", "Discard", 2, "Bold");
    m_buttons[1]->setTitleColor(colors::buttonRedTextColor(), ui::kStateNormal);
    m_buttons[1]->setTitleColor(colors::buttonRedTextColorTouch(), ui::kStateHighlighted);
    setDialogStyle(*m_buttons[2], "DialogRightBtn", "Save", 2, "Bold");
    m_buttons[2]->setTitleColor(colors::buttonGreenTextColor(), ui::kStateNormal);
    m_buttons[2]->setTitleColor(colors::buttonGreenTextColorTouch(), ui::kStateHighlighted);
}

DVDialogServices::DVDialogServices(DVDialogManager& manager) : m_manager(manager)
{
    DVDialogService::setShared(this);
    DVAlertService::setShared(this);
}

DVDialogServices::~DVDialogServices()
{
    *m_alive = false;
    // A later instance may have taken the slot, and its registration has to stay.
    if (DVDialogService::shared() == this) DVDialogService::setShared(nullptr);
    if (DVAlertService::shared() == this) DVAlertService::setShared(nullptr);
    for (auto& [d, v] : m_questions) m_manager.hideDialog(v);
    for (auto& v : m_alerts) m_manager.hideDialog(v);
}

void DVDialogServices::showDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog)
{
    // Questions are keyed by address, so one that is already up is not shown twice.
    if (!dialog || m_questions.count(dialog.get())) return;
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<DVUnsavedWorkDialog> weak = dialog;
    // The program's question, as the screens' own unsaved-work dialog shows it.
    auto view = ui::make<DVMessageDialogView>(
        servicesDevice(),
        dialog->kitSaving ? DVMessageDialogView::kUnsavedKitTitle : DVMessageDialogView::kUnsavedWorkTitle,
        dialog->message, std::vector<std::string>{"Cancel", "Discard", "Save"},
        [this, alive, weak](std::size_t i) {
            // The strong reference keeps the question alive through onAnswer. After hideDialog(d)
            // only the locals d and i are used, because the box that holds this callback may be
            // gone by then.
            auto d = weak.lock();
            if (!alive.lock() || !d) return;
            // Off the stack first: the answer may show the next dialog.
            hideDialog(d);
            // Indexed by button position, so it has to keep the order of the titles above.
            static constexpr DVUnsavedWorkAnswer kAnswers[] = {
                DVUnsavedWorkAnswer::Cancel, DVUnsavedWorkAnswer::Discard, DVUnsavedWorkAnswer::Save};
            if (d->onAnswer) d->onAnswer(kAnswers[i]);
        });
    view->styleUnsavedWorkButtons();
    m_questions[dialog.get()] = view;
    m_manager.showDialog(view, true);
}

void DVDialogServices::hideDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog)
{
    auto it = dialog ? m_questions.find(dialog.get()) : m_questions.end();
    if (it == m_questions.end()) return;
    // Erasing the map's entry may drop the last other reference, so this one keeps the box alive
    // until the manager has removed it. The question's onAnswer is not called here.
    const ui::Ref<DVMessageDialogView> view = it->second;
    m_questions.erase(it);
    m_manager.hideDialog(view);
}

void DVDialogServices::showAlert(const std::string& title, const std::string& message,
                                 const std::string& button)
{
    std::weak_ptr<bool> alive = m_alive;
    // The callback needs the box, which does not exist until make() returns, so it gets a slot
    // filled afterwards. The slot is weak because the box holds the callback, and a strong one
    // would keep both alive for good.
    auto view = std::make_shared<std::weak_ptr<DVMessageDialogView>>();
    auto dialog = ui::make<DVMessageDialogView>(
        servicesDevice(), title, message, std::vector<std::string>{button}, [this, alive, view](std::size_t) {
            auto v = view->lock();
            if (!alive.lock() || !v) return;
            // Several alerts can be up at once; a tap drops only its own, and `v` keeps the box
            // alive for the next call.
            std::erase(m_alerts, v);
            m_manager.hideDialog(v);
        });
    *view = dialog;
    m_alerts.push_back(dialog);
    m_manager.showDialog(dialog, true);
}

// The pointer is borrowed and lasts only while the question is up; nullptr when it is not.
DVMessageDialogView* DVDialogServices::viewFor(const DVUnsavedWorkDialog& dialog) const
{
    auto it = m_questions.find(&dialog);
    return it == m_questions.end() ? nullptr : it->second.get();
}
