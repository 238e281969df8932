/*
 * Keeps a button the size of the view and flips it between two states, each with a normal and a
 * pressed picture. A press asks the delegate, steps the state, redraws and then reports the new
 * state. setState redraws too but reports nothing, so the owner can set the switch without being
 * called back. Presses arrive only once the view has been put into a superview.
 */
#include "Common/Views/SceneTimeline/DVSceneTimelineLoopButton.h"

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

DVSceneTimelineLoopButton::DVSceneTimelineLoopButton(ui::Rect frame, std::string imagePrefix)
    : ui::View(frame), m_imagePrefix(std::move(imagePrefix))
{
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    m_button = ui::make<ui::Button>(ui::Rect{0, 0, frame.width(), frame.height()});
    m_button->accessibilityLabel = kAccessibilityLabel;
    addSubview(m_button);
    updateDisplay();
}

void DVSceneTimelineLoopButton::didMoveToSuperview()
{
    ui::View::didMoveToSuperview();
    // The action holds this view weakly, which it can only do once the view is shared (not in the
    // constructor).
    if (m_wired) return;
    // Keeps a later move to another superview from wiring the press again.
    m_wired = true;
    m_button->addTarget(ui::action(this, &DVSceneTimelineLoopButton::buttonPressed), ui::kTouchUpInside);
}

void DVSceneTimelineLoopButton::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_button->setFrame({0, 0, bounds().width(), bounds().height()});
}

void DVSceneTimelineLoopButton::setState(int state)
{
    m_state = state;
    updateDisplay();
}

std::string DVSceneTimelineLoopButton::makeImageName(const std::string& suffix) const
{
    return m_imagePrefix + suffix;
}

void DVSceneTimelineLoopButton::updateDisplay()
{
    const char* normal = nullptr;
    const char* pressed = nullptr;
    if (m_state == kLoopOn) {
        normal = "on.png";
        pressed = "on_pressed.png";
    } else if (m_state == kLoopOff) {
        normal = "off.png";
        pressed = "off_pressed.png";
    } else {
        return; // other states leave the images as they are
    }
    // With the prefix "arranger_loop_", the off state shows "arranger_loop_off.png".
    m_button->setImage(ui::Image::named(makeImageName(normal)), ui::kStateNormal);
    m_button->setImage(ui::Image::named(makeImageName(pressed)), ui::kStateHighlighted);
}

bool DVSceneTimelineLoopButton::canLoopStateChange() const
{
    // Without a delegate the state is free to change.
    return m_delegate ? m_delegate->loopStateCanChange() : true;
}

void DVSceneTimelineLoopButton::buttonPressed()
{
    if (!canLoopStateChange()) return;
    // From 0 the step gives 1; from 1 the sum is 2, past kLoopOff, and wraps to 0.
    m_state = m_state + 1 > kLoopOff ? kLoopOn : m_state + 1;
    updateDisplay();
    if (m_delegate) m_delegate->buttonStateChanged(m_state);
}
