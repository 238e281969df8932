#pragma once
// One group's bar in a scene brick: the pattern number, the first pass in the group's colour and the repeats
// in a darker one, the brightness following selection and focus, and a thin line at each of the scene's bar
// boundaries. A bar's look is a pure function of its fields. Main thread only.
#include "platform/ui/Color.h"
#include "platform/ui/GraphicsContext.h"

class DVSceneTimelinePattern
{
public:
    // The colour index of a muted group's bar.
    static constexpr int kMutedColorEnum = 17;
    // The grey of a bar whose group has no pattern in the scene (also the brick's background).
    static ui::Color emptyColor() { return ui::Color::fromWhite(46.0 / 255.0); }

    DVSceneTimelinePattern();

    void setColorEnum(int colorEnum);
    void setLoopCount(float loopCount, int barLength);
    // NO also clears `focused`. Always re-picks the colours.
    void setSelected(bool selected);
    void setFocused(bool focused);
    void setPatternDisplayIndex(int displayIndex) { m_displayIndex = displayIndex; }
    void setColors(const ui::Color& mainColor, const ui::Color& repeatingColor);

    bool selected() const { return m_selected; }
    bool focused() const { return m_focused; }
    int colorEnum() const { return m_colorEnum; }
    float loopCount() const { return m_loopCount; }
    int barLength() const { return m_barLength; }
    int displayIndex() const { return m_displayIndex; }
    const ui::Color& mainColor() const { return m_mainColor; }
    const ui::Color& repeatingColor() const { return m_repeatingColor; }

    // The width of the first pass in a bar `width` points wide.
    double firstPassWidth(double width) const;

    void drawPattern(double x, double y, double width, double height, ui::GraphicsContext& ctx) const;

private:
    void updateColors();

    bool m_selected = false;
    bool m_focused = false;
    int m_colorEnum = 0;
    float m_loopCount = 0;
    int m_barLength = 0;
    int m_displayIndex = 0;
    ui::Color m_mainColor = ui::Color::black();
    ui::Color m_repeatingColor = ui::Color::black();
};
