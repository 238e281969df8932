/*
 * Keeps the state of one pattern bar and paints it. Each change of colour index, loop count,
 * selection or focus ends in updateColors, which turns that state into two fill colours;
 * drawPattern only reads the fields. It splits the width into first pass and repeats, then lays
 * the bar lines and the number on top.
 */
#include "Common/Views/SceneTimeline/DVSceneTimelinePattern.h"

#include "Common/Consts/DVColorConsts.h"
#include "platform/ui/Path.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <string>

namespace {

constexpr double kCornerRadius = 2.5;
constexpr double kLabelWidth = 8;
constexpr double kLabelHeight = 10;

const ui::Color kBarLineColor = ui::Color::black().withAlpha(0.13);
const ui::Color kNumberColor = ui::Color::black().withAlpha(0.8);

} // namespace

DVSceneTimelinePattern::DVSceneTimelinePattern()
{
    updateColors();
}

void DVSceneTimelinePattern::setColorEnum(int colorEnum)
{
    if (colorEnum == m_colorEnum) return;
    m_colorEnum = colorEnum;
    updateColors();
}

void DVSceneTimelinePattern::setLoopCount(float loopCount, int barLength)
{
    if (loopCount == m_loopCount && barLength == m_barLength) return;
    m_loopCount = loopCount;
    m_barLength = barLength;
    updateColors();
}

void DVSceneTimelinePattern::setSelected(bool selected)
{
    // Deselecting drops the focus, so a bar selected again without a new setFocused call shows
    // levels 2 and 3, not 0 and 1.
    m_selected = selected;
    if (!selected) m_focused = false;
    updateColors();
}

void DVSceneTimelinePattern::setFocused(bool focused)
{
    if (focused == m_focused) return;
    m_focused = focused;
    updateColors();
}

// Colours set here last until the next updateColors, which overwrites both.
void DVSceneTimelinePattern::setColors(const ui::Color& mainColor, const ui::Color& repeatingColor)
{
    m_mainColor = mainColor;
    m_repeatingColor = repeatingColor;
}

void DVSceneTimelinePattern::updateColors()
{
    // Brightness levels of the palette: first pass and repeats, brightest when selected and focused.
    int first = 4, repeats = 5;
    if (m_selected) {
        first = m_focused ? 0 : 2;
        repeats = m_focused ? 1 : 3;
    }
    setColors(DVColorConsts::getColorSaturation(m_colorEnum, first),
              DVColorConsts::getColorSaturation(m_colorEnum, repeats));
}

// A bar 101 wide with 2 loops gives 50.5, so 51 for the first pass and 50 for the repeats. A count
// of 0 or less gives the full width.
double DVSceneTimelinePattern::firstPassWidth(double width) const
{
    // std::round takes halves away from zero, as the first pass must.
    return m_loopCount <= 0 ? std::round(width) : std::round(width / static_cast<double>(m_loopCount));
}

void DVSceneTimelinePattern::drawPattern(double x, double y, double width, double height,
                                         ui::GraphicsContext& ctx) const
{
    const double s = firstPassWidth(width);
    if (m_loopCount > 1) {
        ctx.setFillColor(m_mainColor);
        ctx.fill(ui::Path::roundedRect({x, y, s, height}, kCornerRadius,
                                       ui::kCornerTopLeft | ui::kCornerBottomLeft));
        ctx.setFillColor(m_repeatingColor);
        // Taking the rest of the width, not a rounded share, makes both pieces meet without a gap.
        ctx.fill(ui::Path::roundedRect({x + s, y, width - s, height}, kCornerRadius,
                                       ui::kCornerTopRight | ui::kCornerBottomRight));
    } else {
        ctx.setFillColor(m_loopCount != 0 ? m_mainColor : emptyColor());
        ctx.fill(ui::Path::roundedRect({x, y, s, height}, kCornerRadius));
    }

    if (m_loopCount != 0 && m_barLength >= 2) {
        const double u = width / m_barLength;
        ctx.setFillColor(kBarLineColor);
        // Draws one line fewer than there are bars: 4 bars over 100 points at x 0 give lines at
        // 25, 50 and 75, none at the ends.
        for (int i = 0; i <= m_barLength - 2; ++i) ctx.fillRect({std::floor(u + u * i + x), y, 1, height});
    }

    if (m_displayIndex != 0) {
        ui::TextStyle style;
        style.font = ui::Font::named("HelveticaNeue", 8);
        style.color = kNumberColor;
        style.alignment = ui::TextAlignment::Left;
        const std::string text = std::to_string(m_displayIndex);
        const double t = ui::boundingRectForText(text, style, {kLabelWidth, 1e6}).height();
        const ui::Rect r{x + 3, y, kLabelWidth, kLabelHeight};
        ctx.save();
        ctx.clipToRect(r);
        // Text taller than the 10 point box gets a negative offset, so the clip cuts it evenly: a
        // height of 14 starts 2 points above.
        ctx.drawText(text, {r.x(), r.y() + (kLabelHeight - t) / 2, kLabelWidth, t}, style);
        ctx.restore();
    }
}
