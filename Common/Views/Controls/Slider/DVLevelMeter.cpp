/*
 * Turns level values into the frame of a stretchable bar image, plus a clip light that is held for
 * a while after a loud value. Values come in through setValue, either from the owner or from
 * runLoop on a repeating timer; setValue blends them and hands them to drawSmoothed or drawGlow.
 * The bar image dictates the view's width, while calculateSizes caches the length that a level of
 * 1 fills, so that cache must be renewed when the size or orientation changes.
 */
#include "Common/Views/Controls/Slider/DVLevelMeter.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "platform/ui/Layouts.h"

#include <algorithm>
#include <cmath>

using namespace ui;

DVLevelMeter::DVLevelMeter(Rect frame) : View(frame)
{
    // The sizes are taken second because prepareLevelMeter changes the view's width to that of the
    // bar image.
    prepareLevelMeter();
    calculateSizes();
}

DVLevelMeter::~DVLevelMeter()
{
    if (m_timer != foundation::kInvalidTimerId) foundation::RunLoop::main().invalidateTimer(m_timer);
}

void DVLevelMeter::prepareLevelMeter()
{
    m_oldLevelSmooth = 0;
    m_groupIndex = 0;
    // -1 means the clip light is off; from 0 up, the counter holds the updates since the last loud
    // value.
    m_clipCounter = -1;
    m_smoothFactor = 0.9f;
    m_smoothFactorFast = 0.3f;
    if (!m_levelBkgImage) {
        m_levelBkgImage = make<ImageView>(bounds());
        m_levelBkgImage->setUserInteractionEnabled(false);
        addSubview(m_levelBkgImage);
        setLevelBackground();
    }
    if (!m_levelImage) {
        // Marks that no value has arrived yet. value() returns -1 until the first setValue, and
        // setDelegate raises it to 0 before passing it on.
        m_value = -1;
        m_levelImage = make<ImageView>();
        m_levelImage->setUserInteractionEnabled(false);
        addSubview(m_levelImage);
        setLevelImage();
    }
    if (!m_peakIndicator) {
        m_peakIndicator = make<ImageView>(Image::named("FaderLevelPeakIndicator"));
        m_peakIndicator->setUserInteractionEnabled(false);
        addSubview(m_peakIndicator);
        m_peakIndicator->setHidden(true);
    }
}

void DVLevelMeter::setFrame(Rect frame)
{
    View::setFrame(frame);
    calculateSizes();
}

void DVLevelMeter::calculateSizes()
{
    m_viewHeight = static_cast<float>(bounds().height());
    m_viewWidth = static_cast<float>(bounds().width());
    m_highValueWithoutClip = m_isVertical ? m_viewHeight : m_viewWidth;
    // Parks the bar at the bottom with no height; the next visible draw replaces the whole frame.
    if (m_isVertical && m_levelImage) m_levelImage->setFrame({0, m_viewHeight - 10.0, 10, 0});
}

Ref<Image> DVLevelMeter::lineImage()
{
    if (m_delegate)
        if (auto image = m_delegate->imageForLine(*this)) return image;
    return UIImageDVAdditional::stretchableImageFromImage(
        m_isVertical ? DVDrawing::imageOfMicrophoneLevelVertical()
                     : DVDrawing::imageOfMicrophoneLevelHorizontal());
}

double DVLevelMeter::peakIndicatorY(const ui::DeviceProfile& profile)
{
    return ui::variantMetrics<double>(profile, ui::tabletAndPhones(-3.0, 2.0));
}

void DVLevelMeter::setPeakIndicatorY(double y)
{
    m_peakIndicatorY = y;
    if (!m_peakIndicator) return;
    Rect p = m_peakIndicator->frame();
    p.origin.y = y;
    m_peakIndicator->setFrame(p);
}

// Fits the view to the bar image's width and centres the background and clip light on it. A null
// image gives a width of 0.
void DVLevelMeter::setLevelImage()
{
    if (!m_levelImage) return;
    auto image = lineImage();
    m_levelImage->setImage(image);
    const Size size = image ? image->size() : Size{};
    m_levelWidth = size.width;
    m_levelHeight = size.height;
    Rect f = frame();
    f.size.width = m_levelWidth;
    // The base version is called on purpose: the override would also run calculateSizes, which
    // resets a vertical bar's frame and the cached full length.
    View::setFrame(f);
    if (m_levelBkgImage) {
        Rect b = m_levelBkgImage->frame();
        b.origin = {std::round((m_levelWidth - b.width()) / 2), 0};
        m_levelBkgImage->setFrame(b);
    }
    if (m_peakIndicator) {
        Rect p = m_peakIndicator->frame();
        p.origin = {std::round((m_levelWidth - p.width()) / 2), m_peakIndicatorY};
        m_peakIndicator->setFrame(p);
    }
}

// Without an image the background keeps the view's height but gets a width of 0, so nothing shows.
void DVLevelMeter::setLevelBackground()
{
    if (!m_levelBkgImage) return;
    auto image = m_delegate ? m_delegate->imageForBackground(*this) : nullptr;
    m_levelBkgImage->setImage(image);
    Rect b = m_levelBkgImage->frame();
    b.size = {image ? image->size().width : 0, bounds().height()};
    m_levelBkgImage->setFrame(b);
}

void DVLevelMeter::setIsVertical(bool vertical)
{
    if (vertical == m_isVertical) return;
    m_isVertical = vertical;
    setLevelImage();
    // A view that has no area yet is measured later, when setFrame gives it one.
    if (bounds().width() > 0 && bounds().height() > 0) calculateSizes();
}

// The delegate is held as a raw pointer, so it must outlive the meter or be cleared first. Both
// images are fetched again, and the final setValue redraws the bar at the new image's size.
void DVLevelMeter::setDelegate(DVLevelMeterDelegate* delegate)
{
    if (delegate == m_delegate) return;
    m_delegate = delegate;
    setLevelImage();
    setLevelBackground();
    setValue(std::max(m_value, 0.0));
}

void DVLevelMeter::updateColors()
{
    if (m_levelImage) m_levelImage->setImage(lineImage());
}

void DVLevelMeter::releaseUI()
{
    for (auto* view : {&m_levelBkgImage, &m_levelImage, &m_peakIndicator}) {
        if (*view) (*view)->removeFromSuperview();
        view->reset();
    }
}

void DVLevelMeter::setValue(double value)
{
    double v = std::clamp(value, 0.0, 1.0);
    // The smoothing flag controls only this fourth root, which lifts quiet levels: 0.0625 becomes
    // 0.5. The blending below runs whether the flag is set or not.
    if (m_isSmoothingEnabled) v = std::sqrt(std::sqrt(v));
    m_value = v;
    const float old = m_oldLevelSmooth;
    const float in = static_cast<float>(v);
    // The factor is the weight of the old level, so the smaller one reacts faster. From 0, an
    // input of 1 gives 0.7 and then 0.91; a following input of 0 falls only to 0.819.
    const float f = in < old ? m_smoothFactor : m_smoothFactorFast;
    const float s = old * f + in * (1 - f);
    // Glow mode draws the unblended value, but the blended one is still stored for the next
    // update.
    if (m_glow != 0)
        drawGlow(v);
    else
        drawSmoothed(s);
    m_oldLevelSmooth = s;

    // The threshold is compared with the value after the fourth root, so with smoothing on the
    // light comes on at an input of about 0.85. The hold is counted in calls, not time: a loud
    // value sets the counter to 0 and the eleventh quiet call after it hides the light, about 0.55
    // s at the poll's rate.
    if (m_isClipIndicatorEnabled && m_peakIndicator) {
        if (m_clipCounter != -1) ++m_clipCounter;
        if (m_value > static_cast<double>(kClipThreshold)) {
            m_clipCounter = 0;
            m_peakIndicator->setHidden(false);
        } else if (m_clipCounter > kClipHoldUpdates) {
            m_clipCounter = -1;
            m_peakIndicator->setHidden(true);
        }
    }
}

void DVLevelMeter::drawSmoothed(float level)
{
    if (!m_levelImage) return;
    const double full = m_highValueWithoutClip;
    const double l = full * static_cast<double>(level);
    if (l <= 0.01) {
        m_levelImage->setHidden(true);
        return;
    }
    m_levelImage->setHidden(false);
    const double h = m_levelHeight;
    // The bar never gets shorter than half the image's height while it is visible.
    const double len = std::max(std::trunc(std::max(l, 0.0)), h / 2);
    if (m_isVertical) {
        // Lifts a bar shorter than its image slightly off the bottom. With a full length of 100,
        // an image height of 10 and a level of 0.0625, len is 6, k is 1 and the bar's top is at
        // 93.
        const double k = len < h ? (h - len) / 4 : 0;
        m_levelImage->setFrame({0, full - len - k, m_levelWidth, len});
    } else {
        m_levelImage->setFrame({0, std::round((bounds().height() - h) / 2), len, h});
    }
}

void DVLevelMeter::drawGlow(double level)
{
    if (!m_levelImage) return;
    const double full = m_highValueWithoutClip;
    if (full * level <= 0.01) {
        m_levelImage->setHidden(true);
        return;
    }
    m_levelImage->setHidden(false);
    if (m_isVertical) {
        const double n = std::trunc(full * level);
        const auto g = static_cast<double>(m_glow);
        // The glow extends past both ends of the level. For a full length of 100, level 0.5 and
        // glow 4, the top is 46 and the height 58, so the bar ends 4 points below the view. The
        // horizontal branch does not use the glow.
        m_levelImage->setFrame({0, std::trunc(full - n) - g, m_levelWidth, 2 * g + n});
    } else {
        const double h = m_levelHeight;
        const double len = std::max(std::trunc(full * level), h / 2);
        m_levelImage->setFrame({0, std::round((bounds().height() - h) / 2), len, h});
    }
}

void DVLevelMeter::startWithGroup(int group)
{
    if (m_timer == foundation::kInvalidTimerId) {
        // The timer dies with the meter (destructor), so it may hold the raw pointer.
        m_timer = foundation::RunLoop::main().scheduleTimer(
            kPollInterval, true, [this] { runLoop(); }, foundation::TimerMode::Default,
            foundation::TimerPace::WhileActive);
    }
    m_groupIndex = group;
}

void DVLevelMeter::stop()
{
    if (m_timer != foundation::kInvalidTimerId) foundation::RunLoop::main().invalidateTimer(m_timer);
    m_timer = foundation::kInvalidTimerId;
    // Hides the bar in either mode. The stored value and blended level stay, so the next setValue
    // blends from the old level.
    drawSmoothed(0);
}

void DVLevelMeter::runLoop()
{
    const GroupInfo* group = ProjectInfo::get().getGroup(m_groupIndex);
    // If the group is not found, the meter keeps its last picture and the timer goes on.
    if (!group) return;
    // A full-scale peak of 32767 * 409.6, about 13421363, comes out at about 1; setValue clamps
    // anything above.
    setValue(static_cast<double>(static_cast<float>(group->getOutputPeak()) * kPeakScale));
}

DVScaleView::DVScaleView(Rect frame) : View(frame)
{
    setBackgroundColor(std::nullopt);
}

void DVScaleView::setLevelFrameBorderOffsetLevelOffsetLineCountLineThick(Rect levelFrame,
                                                                         std::int64_t borderOffset,
                                                                         std::int64_t levelOffset,
                                                                         std::int64_t lineCount,
                                                                         std::int64_t lineThick)
{
    m_levelFrame = levelFrame;
    m_borderOffset = borderOffset;
    m_levelOffset = levelOffset;
    m_lineCount = lineCount;
    m_lineThick = static_cast<double>(lineThick);
    setNeedsDisplay();
}

void DVScaleView::draw(GraphicsContext& ctx, const Rect& dirty)
{
    ctx.clearRect(dirty);
    // Returns after the clear, so old ticks disappear, and before the division by the line count.
    if (m_lineCount <= 0) return;
    ctx.setStrokeColor(Color{1, 0, 0, 1});
    ctx.setLineWidth(m_lineThick);
    // Whole-number division keeps the ticks evenly spaced. A height of 105, thickness 1 and 10
    // lines give 104 / 10 = 10, so the last tick lies 90 below the first, not at the bottom edge.
    const auto step = static_cast<std::int64_t>(m_levelFrame.height() - m_lineThick) / m_lineCount;
    double y = std::trunc(m_levelFrame.y() + m_lineThick / 2);
    const double w = bounds().width();
    Path path;
    for (std::int64_t i = 0; i < m_lineCount; ++i) {
        // Each pass adds two segments at the same height, one on either side of the level frame,
        // with levelOffset as the gap to the frame and borderOffset as the gap to the view's edge.
        path.moveTo({static_cast<double>(m_borderOffset), y});
        path.lineTo({std::trunc(m_levelFrame.x() - static_cast<double>(m_levelOffset)), y});
        path.moveTo({m_levelFrame.maxX() + static_cast<double>(m_levelOffset), y});
        path.lineTo({w - static_cast<double>(m_borderOffset), y});
        y += static_cast<double>(step);
    }
    ctx.stroke(path);
}
