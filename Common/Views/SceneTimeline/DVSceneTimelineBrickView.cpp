/*
 * Draws four stacked bars on a black rounded plate and shows the scene's status through the layer
 * border and the bars' selected flags. setSelected, setSongMode and setOnDeck(true) each overwrite
 * the border and flags left by the one before, so the order of calls decides what is seen.
 */
#include "Common/Views/SceneTimeline/DVSceneTimelineBrickView.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Path.h"

#include <cmath>

namespace {

constexpr double kOutlineWidth = 2;
constexpr double kPulseDuration = 0.5;
constexpr double kPulseRepeats = 100;

int timelineColor(int group)
{
    return g_sessionMgr ? g_sessionMgr->GetGroupColorForTimeline(group) : 0;
}

} // namespace

DVSceneTimelineBrickView::DVSceneTimelineBrickView(ui::Rect frame) : ui::View(frame)
{
    setBackgroundColor(DVSceneTimelinePattern::emptyColor());
    for (int g = 0; g < kGroupCount; ++g) {
        DVSceneTimelinePattern& bar = m_patterns[static_cast<std::size_t>(g)];
        bar.setColorEnum(timelineColor(g));
        bar.setLoopCount(1.0f, 1);
    }
    setClipsToBounds(true);
    layer().cornerRadius = 6;
    layerChanged();
    setClearsContextBeforeDrawing(true);
}

void DVSceneTimelineBrickView::setOutline(double width, const ui::Color& color)
{
    layer().borderWidth = width;
    layer().borderColor = color;
    layerChanged();
}

// Also ends a running on-deck pulse. Deselecting sets the border width to 0 and keeps the colour,
// which does not show at that width.
void DVSceneTimelineBrickView::setSelected(bool selected)
{
    removeAllAnimations();
    if (selected)
        setOutline(kOutlineWidth, selectedOutlineColor());
    else
        setOutline(0, layer().borderColor);
    for (DVSceneTimelinePattern& bar : m_patterns) bar.setSelected(selected);
    setNeedsDisplay();
}

void DVSceneTimelineBrickView::setOnDeck(bool onDeck)
{
    if (!onDeck) {
        // The outline stays until the next setSelected or setSongMode.
        removeAllAnimations();
        return;
    }
    // Selects all the bars and removes an earlier pulse. It also zeroes the border, so the outline
    // has to be set after it.
    setSongMode(true);
    setOutline(kOutlineWidth, onDeckOutlineColor(0));
    ui::PropertyAnimation pulse;
    pulse.property = ui::AnimProperty::LayerBorderColor;
    pulse.from = ui::animValue(onDeckOutlineColor(0));
    pulse.to = ui::animValue(onDeckOutlineColor(1));
    pulse.duration = kPulseDuration;
    pulse.autoreverses = true;
    pulse.repeatCount = kPulseRepeats;
    // Autoreversed, the pulse ends on the transparent outline the model already holds: it fills forwards.
    ui::addAnimation(*this, kOnDeckAnimationKey, std::move(pulse));
}

void DVSceneTimelineBrickView::setSongMode(bool songMode)
{
    removeAllAnimations();
    setOutline(0, layer().borderColor);
    for (DVSceneTimelinePattern& bar : m_patterns) bar.setSelected(songMode);
    setNeedsDisplay();
}

// An index outside 0 to 3 matches no bar and leaves all of them unfocused.
void DVSceneTimelineBrickView::setFocusedForGroupIndex(int group)
{
    for (int g = 0; g < kGroupCount; ++g) m_patterns[static_cast<std::size_t>(g)].setFocused(g == group);
    setNeedsDisplay();
}

void DVSceneTimelineBrickView::setLoopCountAndPatternForIndex(float loopCount, int pattern, int group,
                                                              int sceneLength)
{
    if (group < 0 || group >= kGroupCount) return;
    DVSceneTimelinePattern& bar = m_patterns[static_cast<std::size_t>(group)];
    bar.setLoopCount(loopCount, sceneLength);
    // Patterns come in counted from 0 and are displayed from 1. No redraw is requested here; the
    // cell's setLoopCounts calls refresh once after the last group.
    bar.setPatternDisplayIndex(pattern + 1);
}

double DVSceneTimelineBrickView::barHeight(double height)
{
    // For a height of 44: 44 - 9 = 35, and 35 / 4 = 8.75 rounds up to 9. draw then starts the bars
    // at 3, 13, 23 and 33, and the last one, 8 high, ends at 41, inside the plate that ends at 42.
    return std::ceil(static_cast<float>(height - 4 - 2 - 3) / 4.0f);
}

void DVSceneTimelineBrickView::draw(ui::GraphicsContext& ctx, const ui::Rect& dirty)
{
    (void)dirty;
    const double w = bounds().width(), h = bounds().height();
    ctx.setFillColor(ui::Color::black());
    // The plate is inset by 2, as wide as the outline, and the bars by 3, which leaves one point
    // of black at their sides.
    ctx.fill(ui::Path::roundedRect({2, 2, w - 4, h - 4}, 4));
    const double b = barHeight(h);
    for (int g = 0; g < kGroupCount; ++g) {
        DVSceneTimelinePattern& bar = m_patterns[static_cast<std::size_t>(g)];
        bar.setColorEnum(timelineColor(g));
        bar.drawPattern(3, 3 + g * (b + 1), w - 6, g == kGroupCount - 1 ? b - 1 : b, ctx);
    }
}
