#pragma once
// The linked look of the Link indicator: a bar in the Link colour that fills from left to right over every
// four beats of the engine's beat position, redrawn on every display frame while the meter runs (also while
// the user scrolls). Main thread only.
#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

class DVPhaseMeter : public ui::View
{
public:
    explicit DVPhaseMeter(ui::Rect frame = {});
    ~DVPhaseMeter() override;

    void start();
    void stop();
    bool isStarted() const { return m_started; }

    // The part of the bar filled at a beat position: its place in a four-beat bar, counted from the next
    // downbeat during the count-in (negative positions).
    static double filledFraction(double beats);

    void draw(ui::GraphicsContext& ctx, const ui::Rect& dirty) override;

private:
    ui::Color m_barColor;
    bool m_started = false;
    ui::Ref<ui::DisplayLink> m_displayLink;
};
