#pragma once
// A pinch that lives as long as any of its fingers: it begins when two fingers spread or close, then
// reports every move of whatever fingers remain (one finger left over scrolls) and ends only when the last
// finger lifts. The waveform view follows the finger count itself. Main thread only.
#include "platform/ui/GestureRecognizer.h"

class WaveformPinchGestureRecognizer : public ui::GestureRecognizer
{
public:
    // Spread change, in points, before two fingers count as a pinch.
    static constexpr double kSlop = 4;

    // Where the two fingers were when the second one landed: their spread and their centroid (window).
    double startSpread() const { return m_startSpread; }
    ui::Point startLocation() const { return m_startLocation; }

protected:
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void reset() override;

private:
    double spread() const;
    double m_startSpread = 0;
    ui::Point m_startLocation;
};
