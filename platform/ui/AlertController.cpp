/*
 * Builds an alert box from a title, a message and a list of actions, and sizes it to its text.
 * Actions have to be added before the view loads, because loadView creates the buttons from the
 * list as it stands then. viewWillLayoutSubviews later measures the message and places everything,
 * and a touch on a button reaches tapped with the index of its action. That index ties m_buttons
 * to m_actions, so the two lists must keep the same order.
 */
#include "platform/ui/AlertController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/UiConstants.h"

#include <cmath>

namespace ui {

AlertController::AlertController(std::string title, std::string message)
    : m_title(std::move(title)), m_message(std::move(message))
{}

void AlertController::addAction(AlertAction action)
{
    m_actions.push_back(std::move(action));
}

Button* AlertController::buttonForAction(std::size_t index) const
{
    return index < m_buttons.size() ? m_buttons[index].get() : nullptr;
}

void AlertController::loadView()
{
    auto root = make<View>(Rect{{0, 0}, Screen::main().bounds});
    root->setBackgroundColor(Color::black().withAlpha(kFormSheetDimming));
    // The height stays zero until layout, which knows how tall the message is.
    m_box = make<View>(Rect(0, 0, kAlertWidth, 0));
    m_box->setBackgroundColor(Color::fromWhite(0.97));
    m_box->layer().cornerRadius = 13;
    m_box->setClipsToBounds(true);
    m_titleLabel = make<Label>();
    m_titleLabel->setFont(Font::bold(17));
    m_titleLabel->setText(m_title);
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_messageLabel = make<Label>();
    m_messageLabel->setFont(Font::system(13));
    m_messageLabel->setText(m_message);
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setTextAlignment(TextAlignment::Center);
    m_box->addSubview(m_titleLabel);
    m_box->addSubview(m_messageLabel);
    // The buttons belong to this controller, so a strong reference in their targets would form a
    // cycle and keep the alert alive for good.
    std::weak_ptr<ViewController> weak = weak_from_this();
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        auto b = make<Button>();
        const AlertAction& a = m_actions[i];
        b->setTitle(a.title, kStateNormal);
        b->setTitleFont(a.style == AlertActionStyle::Cancel ? Font::bold(17) : Font::system(17));
        b->setTitleColor(a.style == AlertActionStyle::Destructive ? Color::from255(255, 59, 48)
                                                                  : Color::from255(0, 122, 255),
                         kStateNormal);
        b->accessibilityLabel = a.title;
        b->addTarget(
            [weak, i](Control&, const Event*) {
                if (auto self = weak.lock()) static_cast<AlertController&>(*self).tapped(i);
            },
            kTouchUpInside);
        m_box->addSubview(b);
        m_buttons.push_back(b);
    }
    root->addSubview(m_box);
    setView(root);
}

void AlertController::viewWillLayoutSubviews()
{
    if (!m_box) return;
    const double w = kAlertWidth, pad = 16;
    // The huge height leaves only the width as a limit, so the result is the full height of the
    // wrapped message.
    const Rect text = m_messageLabel->textStyle().font.size > 0
                          ? boundingRectForText(m_message, m_messageLabel->textStyle(), {w - 2 * pad, 1e6})
                          : Rect{};
    double y = pad;
    m_titleLabel->setFrame({pad, y, w - 2 * pad, 22});
    y += 24;
    // Rounded up so a fractional height does not cut the last line: a text height of 31.2 gives
    // 32, and the buttons then start at 16 + 24 + 32 + 16 = 88.
    m_messageLabel->setFrame({pad, y, w - 2 * pad, std::ceil(text.height())});
    y += std::ceil(text.height()) + pad;
    // Two buttons side by side, more in a column.
    const bool row = m_buttons.size() == 2;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (row)
            m_buttons[i]->setFrame({i * w / 2, y, w / 2, kAlertButtonHeight});
        else
            m_buttons[i]->setFrame({0, y + double(i) * kAlertButtonHeight, w, kAlertButtonHeight});
    }
    // Side by side, two buttons take one button height; three take three, and none leaves the box
    // ending below the message.
    y += (row ? 1 : double(m_buttons.size())) * kAlertButtonHeight;
    const Rect b = view().bounds();
    m_box->setFrame({std::floor(b.midX() - w / 2), std::floor(b.midY() - y / 2), w, y});
}

void AlertController::tapped(std::size_t index)
{
    if (index >= m_actions.size()) return;
    auto handler = m_actions[index].handler;
    // Dismissing may release the last other reference, so the closure holds the controller until
    // the handler has run.
    auto keep = shared_from_this();
    dismiss(true, [keep, handler] {
        if (handler) handler();
    });
}

} // namespace ui
