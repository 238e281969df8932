#pragma once
// The velocity bars of the velocity page: a vertical bar that maps a finger's height to a velocity from 0
// (bottom) to 127 (top), drawn in the selected pad's colour over a grid of horizontal lines. The plain bar
// marks one velocity with its indicator line (the "Default" bar); the live bar (`DVVelocityLiveBarView`)
// shows one line per live event, held while a finger or a note lasts or flashed and faded. Main thread only.
#include "Common/Views/Mixer/DVGridView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <string>
#include <vector>

class DVVelocityBarView : public ui::View
{
public:
    // The strip at the top and the bottom of the touch area that maps to no velocity.
    static constexpr double kMargin = 10;
    static constexpr double kDefaultGridLines = 11;

    explicit DVVelocityBarView(ui::Rect frame = {});

    std::string title() const;
    void setTitle(const std::string& title);
    const ui::Color& color() const { return m_color; }
    void setColor(const ui::Color& color);
    virtual void onUpdatedLineImage(const ui::Ref<ui::Image>& image);
    double numGridLines() const { return m_numGridLines; }
    void setNumGridLines(double lines);
    bool shouldDisplayVelocity() const { return m_shouldDisplayVelocity; }
    void setShouldDisplayVelocity(bool display);
    int displayVelocity() const { return m_displayVelocity; }
    void setDisplayVelocity(int velocity);

    // y in the touch area's coordinates to a velocity; the margins give the nearer end, and so does a touch
    // area too short to hold them (before layout).
    int velocityForYPos(double y) const;
    // A velocity (clamped to 0..127) to y in the touch area.
    double yCoordInTouchArea(int velocity) const;
    // A line for that velocity, reaching 9 points beyond each side of the touch area.
    ui::Rect lineFrameForVeclocity(int velocity) const;
    ui::View& touchArea() const { return *m_touchView; }
    ui::Ref<ui::ImageView> newLineView() const;

    ui::ImageView& velocityIndicator() const { return *m_velocityIndicator; }
    DVGridView& grid() const { return *m_grid; }
    ui::Label& titleLabel() const { return *m_titleLabel; }

    void layoutSubviews() override;

protected:
    double lineImageHeight() const { return m_velocityIndicatorHeight; }

private:
    void updateGridLines();
    void layoutDisplayedVelocity();

    ui::Ref<ui::ImageView> m_background;
    ui::Ref<DVGridView> m_grid;
    ui::Ref<ui::Label> m_titleLabel;
    ui::Ref<ui::Label> m_minLabel;
    ui::Ref<ui::Label> m_maxLabel;
    ui::Ref<ui::View> m_touchView;
    ui::Ref<ui::ImageView> m_velocityIndicator;
    double m_velocityIndicatorHeight = 0;
    bool m_shouldDisplayVelocity = false;
    int m_displayVelocity = 0;
    ui::Color m_color = ui::Color::white();
    double m_numGridLines = kDefaultGridLines;
};

class DVVelocityLiveBarView : public DVVelocityBarView
{
public:
    static constexpr double kFadeSeconds = 0.6;

    explicit DVVelocityLiveBarView(ui::Rect frame = {});

    int maxEvents() const { return m_maxEvents; }
    // Makes that many lines up front (at alpha 0, in the touch area); the same count keeps the lines.
    void setMaxEvents(int count);
    void onUpdatedLineImage(const ui::Ref<ui::Image>& image) override;

    // Shows the line at the velocity until told otherwise.
    void displayLine(int line, int velocity);
    // Moves the line to the velocity and fades it from alpha 1.
    void flashLine(int line, int velocity);
    // Moves the line, keeping its alpha.
    void changeLine(int line, int velocity);
    // Alpha 1 at once, then 0 over 0.6 s.
    void hideLineAnimated(int line);

    ui::ImageView* line(int index) const;

private:
    std::vector<ui::Ref<ui::ImageView>> m_lines;
    ui::Ref<ui::Image> m_lineImage;
    int m_maxEvents = 0;
};
