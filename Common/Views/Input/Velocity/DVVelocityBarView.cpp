/*
 * Draws a vertical velocity bar and converts between a finger's height and a velocity. Both
 * conversions work from the touch area's current height, so their results hold only once
 * `layoutSubviews` has sized it. `setColor` obtains the line image and passes it to the virtual
 * `onUpdatedLineImage`, which records the image's height; line frames are then computed from that
 * height and the velocity. The live bar adds a pool of lines in the same touch area, addressed by
 * index, and shows, moves or fades them through their frame and alpha.
 */
#include "Common/Views/Input/Velocity/DVVelocityBarView.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "Common/Views/Artwork/LivePlayDrawing.h"
#include "platform/ui/Animation.h"

#include <cmath>

namespace {

constexpr double kTitleKern = 0.7;
constexpr double kGridAlpha = 0.35;
constexpr float kGridPlacementMargin = 9;
constexpr float kGridLengthMargin = 2;
constexpr float kGridThickness = 1;
// The line reaches this far beyond each side of the touch area.
constexpr double kLineOverhang = 9;

ui::Ref<ui::Label> makeLabel(const char* text, double size)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::named("HelveticaNeue-Light", size));
    label->setText(text);
    return label;
}

} // namespace

// Subviews are added from back to front: background, grid, labels, then the touch area, so
// velocity lines are drawn over the labels. The grid and labels take no touches themselves.
DVVelocityBarView::DVVelocityBarView(ui::Rect frame) : ui::View(frame)
{
    m_background = ui::make<ui::ImageView>(UIImageDVAdditional::stretchableImageNamed("bg_live_play"));
    m_background->setBackgroundColor(ui::Color::clear());
    addSubview(m_background);

    m_grid = ui::make<DVGridView>();
    m_grid->turnOnHorizontalLines();
    m_grid->setBgColor(ui::Color::from255(92, 92, 92));
    m_grid->setWithMarginForLinePlacement(kGridPlacementMargin, kGridLengthMargin, 0, kGridThickness);
    m_grid->setAlpha(kGridAlpha);
    m_grid->setUserInteractionEnabled(false);
    addSubview(m_grid);

    m_titleLabel = makeLabel("Title", 14);
    m_titleLabel->setUserInteractionEnabled(false);
    addSubview(m_titleLabel);
    // The slots are pointers to the members, so the loop fills `m_minLabel` and `m_maxLabel`
    // themselves.
    for (auto* slot : {&m_minLabel, &m_maxLabel}) {
        *slot = makeLabel(slot == &m_minLabel ? "Min" : "Max", 11);
        (*slot)->setTextAlignment(ui::TextAlignment::Center);
        (*slot)->setBackgroundColor(ui::Color::fromWhite(32 / 255.0));
        (*slot)->setUserInteractionEnabled(false);
        addSubview(*slot);
    }

    m_touchView = ui::make<ui::View>();
    m_touchView->setUserInteractionEnabled(true);
    addSubview(m_touchView);

    m_velocityIndicator = newLineView();
    // Must agree with `m_shouldDisplayVelocity` starting as false, because
    // `setShouldDisplayVelocity` returns early when the value is unchanged and would not correct a
    // mismatch.
    m_velocityIndicator->setHidden(true);
    m_touchView->addSubview(m_velocityIndicator);
}

std::string DVVelocityBarView::title() const
{
    return m_titleLabel->text();
}

void DVVelocityBarView::setTitle(const std::string& title)
{
    m_titleLabel->setText(title, kTitleKern);
}

void DVVelocityBarView::setColor(const ui::Color& color)
{
    m_color = color;
    m_grid->setGridColor(color);
    // The line is drawn once per pad colour and shared; without a song's colours (nothing loaded yet) it is
    // drawn in the bar's own colour.
    ui::Ref<ui::Image> line = DVDrawing::imageOfVelocityLine();
    if (!line) line = LivePlayDrawing::imageOfVelocityLineWithMainColor(color);
    onUpdatedLineImage(UIImageDVAdditional::stretchableImageFromImage(line));
    // Has to follow the image update, since the indicator's frame is centred using the new image's
    // height.
    layoutDisplayedVelocity();
    for (ui::Label* label : {m_titleLabel.get(), m_minLabel.get(), m_maxLabel.get()})
        label->setTextColor(color);
}

void DVVelocityBarView::onUpdatedLineImage(const ui::Ref<ui::Image>& image)
{
    m_velocityIndicator->setImage(image);
    // Cached for `lineFrameForVeclocity`; without an image the height is 0 and lines have no
    // thickness.
    m_velocityIndicatorHeight = image ? image->size().height : 0;
}

void DVVelocityBarView::setNumGridLines(double lines)
{
    if (lines == m_numGridLines) return;
    m_numGridLines = lines;
    updateGridLines();
}

void DVVelocityBarView::setShouldDisplayVelocity(bool display)
{
    if (display == m_shouldDisplayVelocity) return;
    m_shouldDisplayVelocity = display;
    m_velocityIndicator->setHidden(!display);
}

void DVVelocityBarView::setDisplayVelocity(int velocity)
{
    if (velocity == m_displayVelocity) return;
    m_displayVelocity = velocity;
    layoutDisplayedVelocity();
}

// Maps linearly between the two margins, with the top as 127. In a touch area 274 high the span is
// 254, so y = 64 gives offset 54, scaled 27 and velocity 100.
int DVVelocityBarView::velocityForYPos(double y) const
{
    const double offset = y - kMargin;
    if (offset < 0) return 127;
    const double span = m_touchView->bounds().height() - 2 * kMargin;
    if (offset > span) return 0;
    // A touch area with no room between its margins (before layout) has no scale: give the nearer end
    // rather than dividing by zero.
    if (span <= 0) return offset <= span / 2 ? 127 : 0;
    // The earlier returns leave the offset between 0 and the span, so the rounded result stays
    // within 0 to 127.
    const float scaled = 127.0f * static_cast<float>(offset) / static_cast<float>(span);
    return static_cast<int>(std::lround(127.0f - scaled));
}

// The inverse of `velocityForYPos`: in a touch area 274 high, velocity 100 gives 27 * 254 / 127 +
// 10 = 64. A velocity of -1 is placed like 0.
double DVVelocityBarView::yCoordInTouchArea(int velocity) const
{
    const int v = velocity > 126 ? 127 : (velocity < 0 ? 0 : velocity);
    return (127 - v) * (m_touchView->bounds().height() - 2 * kMargin) / 127 + kMargin;
}

ui::Rect DVVelocityBarView::lineFrameForVeclocity(int velocity) const
{
    const double h = m_velocityIndicatorHeight;
    return {-kLineOverhang, std::round(yCoordInTouchArea(velocity) - h / 2),
            m_touchView->bounds().width() + 2 * kLineOverhang, h};
}

ui::Ref<ui::ImageView> DVVelocityBarView::newLineView() const
{
    auto line = ui::make<ui::ImageView>();
    line->setContentMode(ui::ContentMode::ScaleToFill);
    line->setUserInteractionEnabled(false);
    return line;
}

void DVVelocityBarView::layoutSubviews()
{
    const double w = bounds().width();
    const double h = bounds().height();
    m_background->setFrame(bounds());
    // The grid and the touch area share the same top and height, so the grid spans the full height
    // in which fingers are read.
    m_grid->setFrame({2, 27, w - 4, h - 29});
    // Reads the grid's frame, so it must come after the frame is set. For a bar 300 high the grid
    // is 271 high, and 11 lines give a distance of about 24.6.
    updateGridLines();
    m_titleLabel->setFrame({8, 3, w - 16, 21});
    // Centres the 42-point labels on a whole point: a width of 95 gives 26.5, floored to 26.
    const double x = std::floor(w / 2 - 21);
    m_minLabel->setFrame({x, h - 19, 42, 13});
    m_maxLabel->setFrame({x, 30, 42, 13});
    m_touchView->setFrame({0, 27, w, h - 29});
    // Runs last because the indicator's position depends on the touch area's new size.
    layoutDisplayedVelocity();
}

void DVVelocityBarView::updateGridLines()
{
    m_grid->setGridDistance(static_cast<float>(m_grid->frame().height() / m_numGridLines));
    m_grid->setNeedsDisplay();
}

void DVVelocityBarView::layoutDisplayedVelocity()
{
    m_velocityIndicator->setFrame(lineFrameForVeclocity(m_displayVelocity));
}

DVVelocityLiveBarView::DVVelocityLiveBarView(ui::Rect frame) : DVVelocityBarView(frame) {}

// A changed count discards the whole pool, so any `line()` pointer obtained earlier must not be
// kept across this call.
void DVVelocityLiveBarView::setMaxEvents(int count)
{
    if (count == m_maxEvents) return;
    // Clearing the vector alone would leave the old lines in the touch area.
    for (const auto& line : m_lines) line->removeFromSuperview();
    m_lines.clear();
    m_maxEvents = count;
    for (int i = 0; i < count; ++i) {
        auto line = newLineView();
        line->setAlpha(0);
        touchArea().addSubview(line);
        m_lines.push_back(std::move(line));
    }
}

void DVVelocityLiveBarView::onUpdatedLineImage(const ui::Ref<ui::Image>& image)
{
    // The base class goes first to record the image height that the live lines' frames also use.
    DVVelocityBarView::onUpdatedLineImage(image);
    for (const auto& line : m_lines) line->setImage(image);
}

// An index outside the pool, such as -1, gives null, and the methods below then do nothing.
ui::ImageView* DVVelocityLiveBarView::line(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_lines.size())) return nullptr;
    return m_lines[static_cast<std::size_t>(index)].get();
}

void DVVelocityLiveBarView::displayLine(int index, int velocity)
{
    ui::ImageView* l = line(index);
    if (l == nullptr) return;
    l->setFrame(lineFrameForVeclocity(velocity));
    // A held line replaces any fade still running on it.
    l->removeAllAnimations();
    l->setAlpha(1);
}

void DVVelocityLiveBarView::flashLine(int index, int velocity)
{
    ui::ImageView* l = line(index);
    if (l == nullptr) return;
    l->setFrame(lineFrameForVeclocity(velocity));
    hideLineAnimated(index);
}

void DVVelocityLiveBarView::changeLine(int index, int velocity)
{
    // Animations are left alone here, so a line that is fading goes on fading at its new place.
    if (ui::ImageView* l = line(index)) l->setFrame(lineFrameForVeclocity(velocity));
}

void DVVelocityLiveBarView::hideLineAnimated(int index)
{
    ui::ImageView* l = line(index);
    if (l == nullptr) return;
    // The fade always restarts from full strength, also on a line that is still fading.
    l->removeAllAnimations();
    l->setAlpha(1);
    ui::AnimationOptions fade;
    fade.duration = kFadeSeconds;
    fade.curve = ui::Curve::Linear;
    ui::animate(fade, [l] { l->setAlpha(0); });
}
