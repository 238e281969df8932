// The waveform view's one-finger scrolling with inertia and its two-finger zoom. Touch positions and
// distances arrive in points; the model counts pixel columns, so they are scaled by the screen's scale.
#include "Common/Core/Waveform/WaveformData.h"
#include "Common/Views/Waveform/WaveformPinchGestureRecognizer.h"
#include "Common/Views/Waveform/WaveformView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// A release slower than this leaves the view still.
constexpr float kMinimumFling = 0.01f;
} // namespace

void WaveformView::userInteractionTouchBeganAtPoin(DVUserInteractionView*, ui::Point point)
{
    if (!m_isPinchAction) m_autoScroll->stop();
    m_panLastPos = point.x;
}

void WaveformView::userInteractionTouchMovedToPoin(DVUserInteractionView*, ui::Point point)
{
    if (m_isPinchAction) {
        m_panLastPos = point.x;
        return;
    }
    m_autoScroll->stop();
    scrollView(m_panLastPos - point.x);
    showCurrentView();
    m_panLastPos = point.x;
}

void WaveformView::userInteractionTouchEndedAtPoinWithAcceleration(DVUserInteractionView*, ui::Point point,
                                                                   float acceleration)
{
    if (m_isPinchAction) return;
    m_autoScroll->stop();
    scrollView(m_panLastPos - point.x);
    showCurrentView();
    if (std::fabs(acceleration) > kMinimumFling)
        m_autoScroll->startWithPosition(scaledOffset(), 0, acceleration * static_cast<float>(screenScale()));
}

void WaveformView::autoScrollScrollTo(AutoScroll*, int position)
{
    scrollTo(position);
    showCurrentView();
}

void WaveformView::scrollView(double distancePoints)
{
    if (!m_waveformData) return;
    const double columns = std::trunc(distancePoints * screenScale());
    int offset = 0;
    {
        std::lock_guard lock(m_lock);
        const double wanted = m_waveformData->getScaledOffset() + columns;
        const double highest = m_waveformData->getScaledPointsCount() - m_viewWidth;
        offset = static_cast<int>(std::max(0.0, std::min(wanted, highest)));
    }
    scrollTo(offset);
}

void WaveformView::scrollTo(int offset)
{
    if (!m_waveformData) return;
    {
        std::lock_guard lock(m_lock);
        m_waveformData->setOffset(offset);
    }
    if (m_delegate) m_delegate->waveDidScroll(msWaveOffset());
}

double WaveformView::zoomDistance(ui::GestureRecognizer& recognizer)
{
    double lowest = std::numeric_limits<double>::max(), highest = std::numeric_limits<double>::lowest();
    for (std::size_t i = 0; i < recognizer.numberOfTouches(); ++i) {
        const double x = recognizer.locationOfTouch(i, &view()).x;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
    }
    return recognizer.numberOfTouches() > 0 ? highest - lowest : 0.0;
}

bool WaveformView::touchesNumberChangeCorrection(ui::GestureRecognizer& recognizer)
{
    const int touches = static_cast<int>(recognizer.numberOfTouches());
    const double x = recognizer.locationInView(&view()).x;
    if (touches != m_lastTouchCount) {
        m_pinchLastPos = x;
        m_lastTouchCount = touches;
        return true;
    }
    if (touches >= 2) {
        if (m_zoomStartWidth != 0) return false;
        // The pinch went on with one finger; a second one is back: zoom again from the current zoom.
        m_pinchStartLength = scaledPointsCount();
        m_zoomStartWidth = static_cast<float>(zoomDistance(recognizer));
        m_pinchLastPos = x;
        m_isPinchAction = true;
        return true;
    }
    scrollView(m_pinchLastPos - x);
    showCurrentView();
    m_pinchLastPos = x;
    m_zoomStartWidth = 0;
    return true;
}

void WaveformView::handlePinch(ui::GestureRecognizer& recognizer)
{
    if (!m_waveformData) return;
    m_autoScroll->stop();
    const double x = recognizer.locationInView(&view()).x;
    switch (recognizer.state()) {
    case ui::GestureState::Began:
        m_pinchStartLength = scaledPointsCount();
        m_zoomStartWidth = static_cast<float>(zoomDistance(recognizer));
        m_pinchLastPos = x;
        m_isPinchAction = true;
        // The gesture is recognised only once the fingers have moved: zoom and pan from where they were
        // when the second one landed, so that the first step does not leave the picture behind.
        if (auto* pinch = dynamic_cast<WaveformPinchGestureRecognizer*>(&recognizer);
            pinch && pinch->startSpread() > 0) {
            m_zoomStartWidth = static_cast<float>(pinch->startSpread());
            m_pinchLastPos = view().convertFrom(pinch->startLocation(), nullptr).x;
            zoomStep(x, zoomDistance(recognizer));
        }
        break;
    case ui::GestureState::Changed:
        if (!touchesNumberChangeCorrection(recognizer)) zoomStep(x, zoomDistance(recognizer));
        break;
    case ui::GestureState::Ended:
        m_pinchLastPos = x;
        m_isPinchAction = false;
        break;
    default:
        m_isPinchAction = false;
        break;
    }
    m_lastTouchCount = static_cast<int>(recognizer.numberOfTouches());
}

void WaveformView::zoomStep(double x, double spread)
{
    const double points = spread / m_zoomStartWidth * m_pinchStartLength;
    {
        // Zoomed about where the fingers were, then panned to where they are: the source position under
        // them stays under them also when the fingers' moves arrive one at a time.
        std::lock_guard lock(m_lock);
        m_waveformData->scaleTo(
            static_cast<int>(std::clamp(points, 0.0, static_cast<double>(std::numeric_limits<int>::max()))),
            static_cast<int>(m_pinchLastPos * screenScale()));
    }
    if (m_delegate) m_delegate->waveDidZoom(msWaveOffset(), msWaveScreenDuration());
    scrollView(m_pinchLastPos - x);
    showCurrentView();
    m_pinchLastPos = x;
}
