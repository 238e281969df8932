/*
 * Shows one hint at a time in a bubble that can be reused. Showing clears what an earlier show
 * left running, measures the text, chooses shape and position, and springs the picture open. The
 * fade then comes from the timer, a tap or a cancel, and all three end in delayedFade. The view
 * carries the position while the inner image view carries the spring, so isShowing needs both to
 * be visible.
 */
#include "Common/Utils/ToolTipManager/DVToolTipView.h"

#include "Common/Additional/NSString+DVAdditional.h"
#include "Common/Additional/UIView+DVAdditional.h"

#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

DVToolTipView::DVToolTipView(ui::Rect frame) : ui::View(frame)
{
    setBackgroundColor(ui::Color::clear());
    setHidden(true);
    setUserInteractionEnabled(true);
    m_background = ui::make<ui::ImageView>(
        ui::Rect(0, 0, std::max(frame.width(), kMinimumWidth), std::max(frame.height(), kMinimumHeight)));
    addSubview(m_background);
    setFrame(m_background->frame());
}

DVToolTipView::~DVToolTipView()
{
    stopFade();
}

// Halves the one-line width and doubles the height so the text can wrap onto two lines, then adds
// room for margins and arrow. Text measured at 200 x 15 gives 100 + 52 = 152 by 30 + 38 = 68.
ui::Size DVToolTipView::sizeForText(const std::string& text)
{
    const ui::Size s =
        NSStringDVAdditional::sizeOfStringForFont(text, ui::Font::named("HelveticaNeue", kFontSize));
    return {double(std::ceil(float(s.width) / 2.0f)) + 52, double(std::ceil(float(s.height) * 2.0f)) + 38};
}

bool DVToolTipView::isShowing() const
{
    return !isHidden() && !m_background->isHidden();
}

// Must run before a reused bubble gets its new hint: a pending timer or a fade still running from
// the last show would otherwise hide the new one.
void DVToolTipView::resetForShow()
{
    stopFade();
    removeAllAnimations();
    m_background->removeAllAnimations();
    // Replaces a running fade of the view (its end no longer hides it).
    UIViewDVAdditional::showViewWithFade(*this, true, 0, 0);
    setHidden(false);
    setAlpha(1);
    setLayerOpacity(1);
    m_background->setHidden(false);
    m_background->setAlpha(1);
    m_background->setLayerOpacity(1);
}

void DVToolTipView::setupFade()
{
    stopFade();
    // The timer holds no strong reference, so a waiting fade does not keep the view alive.
    std::weak_ptr<ui::View> weak = weak_from_this();
    // Common mode: the fade also comes while a list scrolls.
    m_fadeTimer = foundation::RunLoop::main().performAfterDelay(
        kFadeDelay,
        [weak] {
            if (auto v = weak.lock()) {
                auto& self = static_cast<DVToolTipView&>(*v);
                // The timer has fired, so its id is dropped first; stopFade inside delayedFade
                // then has nothing to cancel.
                self.m_fadeTimer = foundation::kInvalidTimerId;
                self.delayedFade();
            }
        },
        foundation::TimerMode::Common);
}

void DVToolTipView::stopFade()
{
    if (m_fadeTimer == foundation::kInvalidTimerId) return;
    foundation::RunLoop::main().cancelPerform(m_fadeTimer);
    m_fadeTimer = foundation::kInvalidTimerId;
}

void DVToolTipView::delayedFade()
{
    stopFade();
    UIViewDVAdditional::showViewWithFade(*this, false, kFadeDuration, 0);
}

void DVToolTipView::cancelToolTip()
{
    if (isShowing()) delayedFade();
}

void DVToolTipView::touchesBegan(const ui::TouchSet&, const ui::Event&)
{
    if (m_item && m_item->cancelsWhenTapped) {
        // The local copy keeps the hint alive while setComplete runs its callback, which could put
        // another hint in this bubble.
        const auto item = m_item;
        item->setComplete();
        cancelToolTip();
    }
    // Otherwise the touch is swallowed.
}

void DVToolTipView::showToolTipAtPoint(ui::Point point, std::shared_ptr<DVToolTipItem> item)
{
    resetForShow();
    m_item = std::move(item);
    const DVToolTipItem empty;
    const DVToolTipItem& it = m_item ? *m_item : empty;
    const ui::Size size = sizeForText(it.bodyText);
    const double w = size.width, h = size.height;
    double x = point.x;
    double e = double(-float(w) / 2.0f);
    // In the shapes with the arrow below, the tip lies 9 above the picture's bottom, so an offset
    // of 8 - h puts it 1 above the point.
    double f = double(8.0f - float(h));
    int orientation = it.preferredOrientation;
    // An unknown orientation would give an invisible bubble that still counts as showing and blocks later
    // shows of its hint: it is placed automatically instead.
    if (orientation < 0 || orientation > 6) orientation = 0;
    ToolTipDrawing::Shape shape = ToolTipDrawing::Shape::Center;
    if (orientation == 0) {
        const double screenWidth = ui::Screen::main().bounds.width;
        // With a screen 1024 wide and w = 152, x = 1000 reaches 1076, past 1020, so the left edge
        // goes to 1020 - 152 = 868. At x = 50 the bubble would start at -26, so it goes to the
        // left margin, 4. The right side is tested first and wins when both sides are too tight.
        if (x + w / 2 >= screenWidth - kScreenMargin) {
            shape = ToolTipDrawing::Shape::Right;
            x = screenWidth - kScreenMargin - w;
            e = 0;
        } else if (x - w / 2 > kScreenMargin) {
            shape = ToolTipDrawing::Shape::Center;
        } else {
            shape = ToolTipDrawing::Shape::Left;
            x = kScreenMargin;
            e = 0;
        }
    } else {
        switch (orientation) {
        case 1:
            shape = ToolTipDrawing::Shape::Center;
            break;
        case 2:
            shape = ToolTipDrawing::Shape::Left;
            // The left shape's tip is 34 from the picture's left edge, so -34.5 brings it within
            // half a point of x. The right shape's tip is at w - 31, and 30.5 - w does the same
            // there.
            e = leftHorzOffset();
            break;
        case 3:
            shape = ToolTipDrawing::Shape::Right;
            e = rightHorzOffset(size);
            break;
        case 4:
            shape = ToolTipDrawing::Shape::TopCenter;
            // The arrow is on top here, so the bubble hangs below the point instead of being
            // lifted by its height.
            f = 0;
            break;
        case 5:
            shape = ToolTipDrawing::Shape::TopLeft;
            e = leftHorzOffset();
            f = 0;
            break;
        default:
            shape = ToolTipDrawing::Shape::TopRight;
            e = rightHorzOffset(size);
            f = 0;
            break;
        }
    }
    const ui::Ref<ui::Image> image = ToolTipDrawing::image(shape, {0, 0, w, h}, it.bodyText, kFontSize);
    const ui::Size is = image ? image->size() : ui::Size{w, h};
    m_background->setImage(image);
    m_background->setFrame({0, 0, is.width, is.height});
    setFrame({x + e + it.xOffset, point.y + f + it.yOffset, is.width, is.height});
    setHidden(false);
    setAlpha(1);
    UIViewDVAdditional::showViewWithSpring(*m_background, true, kSpringDuration, it.springDelay);
    if (it.shouldAutofade) setupFade();
}
