#pragma once
// One scene on the timeline: a dark rounded brick holding four group bars (A to D, top to bottom), with a
// steady light outline when selected and a pulsing one when queued. The bars take their colours from the
// session at every draw, so a muted group shows at once. Main thread only.
#include "Common/Views/SceneTimeline/DVSceneTimelinePattern.h"
#include "platform/ui/View.h"

#include <array>

class DVSceneTimelineBrickView : public ui::View
{
public:
    static constexpr int kGroupCount = 4;
    // The key of the queued outline's pulse.
    static constexpr const char* kOnDeckAnimationKey = "borderColor";
    static ui::Color selectedOutlineColor() { return ui::Color::fromWhite(193.0 / 255.0); }
    static ui::Color onDeckOutlineColor(double alpha) { return ui::Color::fromWhite(193.0 / 255.0, alpha); }

    explicit DVSceneTimelineBrickView(ui::Rect frame = {});

    void setSelected(bool selected);
    void setOnDeck(bool onDeck);
    void setSongMode(bool songMode);
    void setFocusedForGroupIndex(int group);
    // Group indexes outside 0..3 are ignored.
    void setLoopCountAndPatternForIndex(float loopCount, int pattern, int group, int sceneLength);
    void refresh() { setNeedsDisplay(); }

    const std::array<DVSceneTimelinePattern, kGroupCount>& patternArray() const { return m_patterns; }

    // The height of each bar in a brick `height` points high (the last bar is one point lower).
    static double barHeight(double height);

    void draw(ui::GraphicsContext& ctx, const ui::Rect& dirty) override;

private:
    void setOutline(double width, const ui::Color& color);

    std::array<DVSceneTimelinePattern, kGroupCount> m_patterns;
};
