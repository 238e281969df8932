/*
 * Measures the horizontal distance between two touches and begins the gesture once it differs
 * enough from the distance stored when the second finger landed. After that each move reports a
 * change, whatever the number of fingers.
 */
#include "Common/Views/Waveform/WaveformPinchGestureRecognizer.h"

#include "platform/ui/Touch.h"

#include <cmath>

double WaveformPinchGestureRecognizer::spread() const
{
    if (numberOfTouches() < 2) return 0;
    return std::fabs(locationOfTouch(0, nullptr).x - locationOfTouch(1, nullptr).x);
}

void WaveformPinchGestureRecognizer::reset()
{
    m_startSpread = 0;
}

void WaveformPinchGestureRecognizer::touchesBegan(const ui::TouchSet&, const ui::Event&)
{
    if (state() != ui::GestureState::Possible || numberOfTouches() != 2) return;
    m_startSpread = spread();
    m_startLocation = locationInView(nullptr);
}

void WaveformPinchGestureRecognizer::touchesMoved(const ui::TouchSet&, const ui::Event&)
{
    if (state() == ui::GestureState::Possible) {
        // Fingers that land 100 points apart begin the pinch at 105 or 95 but not at 104; vertical
        // distance does not count.
        if (numberOfTouches() < 2 || std::fabs(spread() - m_startSpread) <= kSlop) return;
        setState(ui::GestureState::Began);
        return;
    }
    setState(ui::GestureState::Changed);
}

void WaveformPinchGestureRecognizer::touchesEnded(const ui::TouchSet& touches, const ui::Event&)
{
    const bool active = state() == ui::GestureState::Began || state() == ui::GestureState::Changed;
    if (touches.size() < numberOfTouches()) return; // fingers remain: the gesture goes on with them
    setState(active ? ui::GestureState::Ended : ui::GestureState::Failed);
}
