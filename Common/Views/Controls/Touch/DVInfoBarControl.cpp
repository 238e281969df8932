/*
 * Lays out a bar image and a centre knob inside a draggable strip, and turns touches into start,
 * offset and end calls on the delegate. setDelegate reads the images, their sizes and the grab
 * margin; setBarPosition computes the layout from those stored values, so it has to come after
 * setDelegate. The touch handlers move nothing themselves: the strip changes place when
 * setBarPosition is called. The m_interacting flag decides whether a touch event is reported.
 */
#include "Common/Views/Controls/Touch/DVInfoBarControl.h"

DVInfoBarControl::DVInfoBarControl(ui::Rect frame) : ui::View(frame)
{
    prepareInfoBarControl();
}

void DVInfoBarControl::prepareInfoBarControl()
{
    setUserInteractionEnabled(true);
    if (!m_barImageView) {
        m_barImageView = ui::make<ui::ImageView>(ui::Rect());
        addSubview(m_barImageView);
    }
    if (!m_centerImageView) {
        m_centerImageView = ui::make<ui::ImageView>(ui::Rect());
        addSubview(m_centerImageView);
    }
    m_centerImageView->setAlpha(0);
    m_centerShown = false;
}

void DVInfoBarControl::setDelegate(DVInfoBarControlDelegate* delegate)
{
    // Setting the same delegate again does not read its images or margin anew. Setting null leaves
    // the last images and sizes in place.
    if (delegate == m_delegate) return;
    m_delegate = delegate;
    if (!delegate) return;
    m_barImage = delegate->barImage();
    m_barDisabledImage = delegate->barDisabledImage();
    m_centerImage = delegate->centerImage();
    m_centerDisabledImage = delegate->centerDisabledImage();
    m_barImageView->setImage(m_isMaxSize ? m_barDisabledImage : m_barImage);
    const ui::Size centerSize = m_centerImage ? m_centerImage->size() : ui::Size();
    // The knob is centred by the width of the normal image, also while the disabled one is shown.
    m_centerImageWidth = static_cast<std::int64_t>(centerSize.width);
    m_centerImageView->setImage(m_isMaxSize ? m_centerDisabledImage : m_centerImage);
    m_activeZoneArea = delegate->activeZoneArea();
    m_barHeight = m_barImage ? static_cast<std::int64_t>(m_barImage->size().height) : 0;
    ui::Rect bar = m_barImageView->frame();
    bar.size.height = static_cast<double>(m_barHeight);
    m_barImageView->setFrame(bar);
    const auto knobW = static_cast<std::int64_t>(centerSize.width);
    const auto knobH = static_cast<std::int64_t>(centerSize.height);
    // Only the height is settled here: a bar 40 high and a knob 24 high give y = 8. x stays 0
    // until setBarPosition centres the knob.
    m_centerImageView->setFrame(ui::Rect(0, static_cast<double>((m_barHeight - knobH) / 2),
                                         static_cast<double>(knobW), static_cast<double>(knobH)));
}

void DVInfoBarControl::setBarPosition(std::int64_t position, std::int64_t width)
{
    ui::Rect f = frame();
    // With position 100, width 50 and margin 20 the view spans 80 to 170, and the bar starts at 20
    // inside it, which is 100 in the superview again. A knob 10 wide then goes to 20 + (50 - 10) /
    // 2 = 40.
    f.origin.x = static_cast<double>(position - m_activeZoneArea);
    f.size.width = static_cast<double>(width + 2 * m_activeZoneArea);
    setFrame(f);
    ui::Rect bar = m_barImageView->frame();
    bar.origin.x = static_cast<double>(m_activeZoneArea);
    bar.size.width = static_cast<double>(width);
    m_barImageView->setFrame(bar);
    if (width < kMinimumWidthForCenter) {
        if (m_centerShown) {
            m_centerImageView->setAlpha(0);
            m_centerShown = false;
        }
    } else if (!m_centerShown) {
        m_centerImageView->setAlpha(1);
        m_centerShown = true;
    }
    if (m_centerShown) {
        ui::Rect knob = m_centerImageView->frame();
        knob.origin.x = static_cast<double>(m_activeZoneArea + (width - m_centerImageWidth) / 2);
        m_centerImageView->setFrame(knob);
    }
}

void DVInfoBarControl::setIsMaxSize(bool isMaxSize)
{
    if (isMaxSize == m_isMaxSize) return;
    // The flag is kept even with no images yet, and setDelegate picks the matching set by it.
    m_isMaxSize = isMaxSize;
    m_barImageView->setImage(isMaxSize ? m_barDisabledImage : m_barImage);
    m_centerImageView->setImage(isMaxSize ? m_centerDisabledImage : m_centerImage);
}

void DVInfoBarControl::deactivateMoving()
{
    if (!m_interacting) return;
    // Cleared before the call, so a delegate that calls back in here, or the touch end that
    // follows, does not report the end twice.
    m_interacting = false;
    if (m_delegate) m_delegate->movingEnded();
}

double DVInfoBarControl::xInSuperview(const ui::Touch& touch) const
{
    // Measured in the superview because this view itself moves during the drag; a position in its
    // own coordinates would shift with it.
    return touch.locationIn(superview()).x;
}

void DVInfoBarControl::touchesBegan(const ui::TouchSet& touches, const ui::Event& event)
{
    ui::View::touchesBegan(touches, event);
    // A further finger during a drag is ignored, so the start position stays that of the first.
    if (m_interacting || touches.empty()) return;
    m_interacting = true;
    m_startMovePosition = static_cast<std::int64_t>(xInSuperview(*touches.front()));
    if (m_delegate) m_delegate->movingStarted();
}

void DVInfoBarControl::touchesMoved(const ui::TouchSet& touches, const ui::Event& event)
{
    ui::View::touchesMoved(touches, event);
    if (!m_interacting || touches.empty()) return;
    // The offset counts from the start of the drag, not from the previous event. The cast cuts
    // towards zero: from 100 to 105.8 gives 5, and to 99.5 gives 0.
    const auto offset =
        static_cast<std::int64_t>(xInSuperview(*touches.front()) - static_cast<double>(m_startMovePosition));
    if (m_delegate) m_delegate->moveWithOffset(offset);
}

void DVInfoBarControl::endDrag(const ui::TouchSet& touches)
{
    const bool report = m_interacting && !touches.empty();
    m_interacting = false;
    if (report && m_delegate) m_delegate->movingEnded();
}

void DVInfoBarControl::touchesEnded(const ui::TouchSet& touches, const ui::Event& event)
{
    ui::View::touchesEnded(touches, event);
    endDrag(touches);
}

void DVInfoBarControl::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event)
{
    ui::View::touchesCancelled(touches, event);
    endDrag(touches);
}
