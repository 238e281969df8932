/*
 * Builds a slider from a track view and a thumb view and turns touches on the thumb into proposed
 * values. prepareSlider rebuilds when the frame differs from that of the last build; buildSlider
 * then resolves type and orientation, picks the artwork, lays out the track and derives
 * m_maxLength, the thumb's travel in points. setValue maps 0 to 1 onto that travel through
 * positionForValue and moveSlider. The touch handlers do the reverse and hand the result to the
 * delegate, so the thumb follows a finger once the owner calls setValue. Until the first build
 * there is no thumb to move or touch.
 */
#include "Common/Views/Controls/Slider/DVSlider.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "Common/Views/Controls/Slider/DVLevelMeter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layouts.h"

#include <algorithm>
#include <cmath>

using namespace ui;

namespace {

constexpr double kMoveDuration = 0.1;

void animated(bool animate, const std::function<void()>& changes)
{
    if (!animate) {
        changes();
        return;
    }
    AnimationOptions options;
    options.duration = kMoveDuration;
    options.curve = Curve::Linear;
    ui::animate(options, changes);
}

// A horizontal slider of type 2 is not a fader: it gets the plain horizontal track and none of the
// per-device metrics.
bool isFaderVertical(int type, bool vertical)
{
    return vertical && type == 2;
}

using Track = DVSlider::FaderMetrics::Track;
// Fields left out of these entries keep their defaults; faderMetricsFor fills in the screen width
// and the clip light's position from the profile.
constexpr DVSlider::FaderMetrics kTabletFader{.track = Track::Stretched, .travelsWholeControl = true};
constexpr DVSlider::FaderMetrics kLargeTabletFader{.track = Track::LargeTablet, .travelsWholeControl = false};
constexpr DVSlider::FaderMetrics kPhoneFader{
    .track = Track::TallPhone, .travelsWholeControl = false, .phoneLevelLine = true};

} // namespace

DVSlider::FaderMetrics DVSlider::faderMetricsFor(const ui::DeviceProfile& profile)
{
    FaderMetrics m = ui::variantMetrics<FaderMetrics>(profile, {{"", kTabletFader},
                                                                {"Pro", kLargeTabletFader},
                                                                {"5", kPhoneFader},
                                                                {"6", kPhoneFader},
                                                                {"6Plus", kPhoneFader}});
    // The short phone stretches the regular artwork over its short track.
    if (profile.isShortPhone()) m.track = Track::Stretched;
    m.screenWidth = profile.screen.width;
    m.peakIndicatorY = DVLevelMeter::peakIndicatorY(profile);
    return m;
}

// Trims or extends the track so that its height less 30 is a multiple of 13. A height of 400
// leaves 370 % 13 = 6, so the track becomes 394 (28 steps plus 30) and moves down by 3.
FaderTrackSnap faderTrackOnTallPhone(double trackHeight, double screenWidth)
{
    const auto r0 = static_cast<std::int64_t>(trackHeight - 30) % 13; // the sign of the dividend
    // Remainders of 11 and 12 round up instead: 405 leaves 11, m becomes -2, the height 407 and
    // the y offset -1.
    const std::int64_t m = r0 > 10 ? r0 - 13 : r0;
    FaderTrackSnap snap;
    snap.height = static_cast<std::int64_t>(trackHeight - static_cast<double>(m));
    if (screenWidth != 375 && screenWidth < 414) ++snap.height;
    snap.yOffset = std::floor(static_cast<double>(m) / 2);
    return snap;
}

// Snaps to 395 plus a multiple of 22, with small corrections for long tracks. For 700, k is 305, q
// 13 and r 19; r passes 11, so it becomes -3 and q 14. Two bounds are exceeded, which makes m -5,
// the height 705 and both offsets -3.
FaderTrackSnap faderTrackOnLargeTablet(double trackHeight)
{
    const auto k = static_cast<std::int64_t>(trackHeight - 395);
    std::int64_t q = k / 22;
    std::int64_t r = k - 22 * q;
    if (r > 11) r -= 22;
    // A negative remainder means the height was rounded up, so the step count has to follow before
    // it is compared with the bounds below.
    if (r < 0) ++q;
    std::int64_t m = r;
    // Each bound that the step count exceeds adds one point to the final height, because m is
    // subtracted from it.
    for (std::int64_t bound : {6, 9, 16})
        if (q > bound) --m;
    FaderTrackSnap snap;
    snap.height = static_cast<std::int64_t>(trackHeight - static_cast<double>(m));
    snap.yOffset = std::floor(static_cast<double>(m) / 2);
    snap.thumbYOffset = snap.yOffset;
    return snap;
}

DVSlider::DVSlider(Rect frame) : ImageView(frame) {}

DVSlider::~DVSlider() = default;

// Owners can force the next build with setInitFrame, by storing a frame that differs from the
// current one.
bool DVSlider::shouldRelayout() const
{
    return frame() != m_initFrame;
}

void DVSlider::prepareSlider()
{
    if (shouldRelayout()) buildSlider();
}

void DVSlider::resolveTypeAndOrientation()
{
    if (m_delegate) {
        if (auto type = m_delegate->typeForSlider(*this)) m_type = *type;
        m_isVertical = m_delegate->isVerticalSlider(*this);
    } else {
        m_isVertical = false;
    }
}

void DVSlider::buildSlider()
{
    // The recognizer belongs to the slider and not to the built views, so it is added once and
    // outlives rebuilds.
    if (!m_tapGestureRecognizer) {
        auto tap = make<TapGestureRecognizer>();
        tap->numberOfTapsRequired = 2;
        tap->addAction([this](GestureRecognizer& g) {
            if (g.state() == GestureState::Ended) doubleTap();
        });
        m_tapGestureRecognizer = tap;
        addGestureRecognizer(tap);
    }
    // Recorded here so that later layout passes with the same frame leave the views alone.
    m_initFrame = frame();
    const double remembered = m_value;
    // No thumb view means a first build or one after releaseUI, and the slider then starts
    // enabled, whatever was set before. A rebuild with the views in place keeps m_enabled.
    if (!m_sliderImageView) {
        m_enabled = true;
        setUserInteractionEnabled(true);
        setEnabled(true);
    }
    // This is a virtual call, so skins drop their own views here too. Type and orientation must be
    // resolved next, since the choice of artwork depends on both.
    releaseUI();
    resolveTypeAndOrientation();

    const double w = bounds().width();
    const double h = bounds().height();
    const bool fader = isFaderVertical(m_type, m_isVertical);
    const bool tallPhone = fader && m_faderMetrics.track == Track::TallPhone;
    const bool padPro = fader && m_faderMetrics.track == Track::LargeTablet;

    m_sliderImage = imageForSlider();
    if (fader && (tallPhone || padPro)) {
        auto track = Image::named(tallPhone ? "FaderBkgLong" : "FaderBkg");
        const double cap = tallPhone ? 55 : 64;
        if (track) {
            const double tw = track->size().width;
            // The side insets add up to the whole artwork width (41 gives 20 and 21), so the
            // pattern repeats along the height alone, between two fixed caps.
            track = track->resizable({cap, std::floor(tw / 2), cap, std::ceil(tw / 2)}, ResizingMode::Tile);
        }
        m_backgroundStretchableImage = track;
    } else if (fader) {
        m_backgroundStretchableImage = UIImageDVAdditional::stretchableImageNamed("FaderBkg");
    } else {
        m_backgroundStretchableImage = UIImageDVAdditional::stretchableImageNamed(
            m_isVertical ? "VerticalLevelBkg" : "HorizontalPadSliderBkg");
    }

    const Size thumb = m_sliderImage ? m_sliderImage->size() : Size{};
    const Size track = m_backgroundStretchableImage ? m_backgroundStretchableImage->size() : Size{};
    // The thumb's size along the axis. A missing image gives 0, and the thumb can then travel the
    // full control.
    m_sliderLength = static_cast<std::int64_t>(m_isVertical ? thumb.height : thumb.width);
    // Cleared on each build, because an earlier one may have left the large tablet's offset
    // behind.
    m_sliderYOffset = 0;

    if (needsScale()) {
        Rect scale;
        if (!m_isVertical) {
            // Covers the path of the thumb's centre plus one point at each end: with a width of
            // 300 and a thumb of 30 the track runs from 14 to 286, the centre from 15 to 285.
            scale = {thumb.width / 2 - 1, std::round((h - track.height) / 2), w - thumb.width + 2,
                     track.height};
        } else {
            // The track is inset by about a third of the thumb at both ends. A fader with a
            // 60-point thumb in a height of 400 gets t = 14 and a height of 373; the tall phone
            // snaps that to 368 and shifts y from 14 to 16.
            const double t = std::floor(thumb.height / 3) - (fader ? 6 : 9);
            double height = h - 2 * t + (fader ? 1 : 0);
            double y = t;
            if (tallPhone) {
                const FaderTrackSnap snap = faderTrackOnTallPhone(height, m_faderMetrics.screenWidth);
                height = static_cast<double>(snap.height);
                y += snap.yOffset;
            } else if (padPro) {
                const FaderTrackSnap snap = faderTrackOnLargeTablet(height);
                height = static_cast<double>(snap.height);
                y += snap.yOffset;
                m_sliderYOffset = snap.thumbYOffset;
            }
            scale = {w - track.width, y, track.width, height};
        }
        m_scaleImageView = make<ImageView>(scale);
        m_scaleImageView->setImage(m_backgroundStretchableImage);
        m_scaleImageView->setUserInteractionEnabled(false);
        // Index 0 keeps the track behind the thumb and any other subviews.
        insertSubview(m_scaleImageView, 0);
    }

    Rect thumbFrame;
    if (!m_isVertical) {
        thumbFrame = {0, (h - static_cast<double>(m_sliderLength)) / 2, thumb.width, thumb.height};
    } else {
        const double trackX = w - track.width;
        const double x = trackX + std::floor((track.width - thumb.width) / 2);
        // Flooring x can leave unequal gaps beside the thumb, so its frame is widened by the
        // difference. A 30-point thumb on a 41-point track has gaps of 5 and 6; at 31 points wide
        // both are 5.
        const double left = std::trunc(x - trackX);
        const double right = std::trunc((trackX + track.width) - (x + thumb.width));
        thumbFrame = {x, 0, thumb.width + (right - left), thumb.height};
    }
    m_sliderImageView = make<ImageView>(thumbFrame);
    m_sliderImageView->setImage(m_sliderImage);
    m_sliderImageView->setUserInteractionEnabled(false);
    addSubview(m_sliderImageView);
    // moveSlider takes the cross-axis position and the size from this frame, so it has to be set
    // before the first move.
    m_sliderStartFrame = thumbFrame;
    moveSlider(0);

    m_controlLength = static_cast<std::int64_t>(m_isVertical ? h : w);
    m_maxLength = m_controlLength - m_sliderLength;
    // A snapped fader travels along its track and not along the control: the 368-point track above
    // gives 338, which is 26 steps of 13. The value is restored after this, since positionForValue
    // depends on m_maxLength.
    if (fader) {
        const double trackHeight = m_scaleImageView ? m_scaleImageView->frame().height() : h;
        if (tallPhone)
            m_maxLength = static_cast<std::int64_t>(trackHeight - 30);
        else if (padPro)
            m_maxLength = static_cast<std::int64_t>(trackHeight - 38);
        else if (m_faderMetrics.travelsWholeControl)
            m_maxLength = m_controlLength + 2 - m_sliderLength;
    }
    // The new thumb carries the normal image, so a disabled slider has to apply its disabled look
    // again.
    if (!m_enabled) setEnabled(false);
    m_value = -1;
    setValue(static_cast<double>(static_cast<float>(remembered)));
}

void DVSlider::releaseUI()
{
    for (auto* view : {&m_scaleImageView, &m_sliderImageView, &m_lineImageView, &m_activeLineImageView}) {
        if (*view) (*view)->removeFromSuperview();
        view->reset();
    }
}

// Types 1 and 2 have a thumb when vertical and type 3 when horizontal; the opposite orientation
// yields null, which buildSlider treats as a thumb of zero size.
Ref<Image> DVSlider::imageForSlider()
{
    switch (m_type) {
    case 1:
        return m_isVertical ? Image::named("VerticalLevelSlider") : nullptr;
    case 2: {
        if (!m_isVertical) return nullptr;
        auto image = Image::named("FaderSlider");
        if (!image) return nullptr;
        const Size s = image->size();
        return image->resizable({std::floor(s.height / 2), std::floor(s.width / 2), std::ceil(s.height / 2),
                                 std::ceil(s.width / 2)});
    }
    case 3:
        if (m_isVertical) return nullptr;
        return m_isTintable ? DVDrawing::imageOfHorizontalPadSlider()
                            : DVDrawing::imageOfHorizontalPadSliderDefault();
    default:
        return m_delegate ? m_delegate->sliderImage(*this) : nullptr;
    }
}

// Vertical positions count down from the top: with a travel of 200, value 0.25 lies at 150,
// against 50 on a horizontal slider. Fractions of a point are cut off.
std::int64_t DVSlider::positionForValue(double value) const
{
    const auto l = static_cast<double>(m_maxLength);
    return static_cast<std::int64_t>(m_isVertical ? l - l * value : l * value);
}

void DVSlider::setValue(double value, bool animate)
{
    m_value = std::clamp(value, 0.0, 1.0);
    moveSlider(static_cast<float>(positionForValue(m_value)), animate);
    setActiveLineLevel(static_cast<float>(m_value), animate);
}

void DVSlider::refresh()
{
    setValue(m_value, false);
}

void DVSlider::moveSlider(float position, bool animate)
{
    if (!m_sliderImageView) return;
    Rect frame = m_sliderStartFrame;
    if (m_isVertical)
        frame.origin.y = position + m_sliderYOffset;
    else
        frame.origin.x = position;
    auto view = m_sliderImageView;
    animated(animate, [view, frame] { view->setFrame(frame); });
}

// Has an effect on horizontal sliders with an active line view; the line's width is the same
// distance that the thumb has travelled.
void DVSlider::setActiveLineLevel(float value, bool animate)
{
    if (!m_activeLineImageView || m_isVertical) return;
    Rect frame = m_activeLineImageView->frame();
    frame.size.width = std::trunc(static_cast<double>(m_maxLength) * value);
    auto view = m_activeLineImageView;
    animated(animate, [view, frame] { view->setFrame(frame); });
}

// Ends a running drag first, so a slider disabled under the finger ignores the rest of that touch.
void DVSlider::setEnabled(bool enabled)
{
    m_enabled = enabled;
    endDrag();
    updateImages(!enabled);
}

void DVSlider::updateImages(bool disabled)
{
    if (m_type != 3 || !m_sliderImageView) return;
    m_sliderImageView->setImage(disabled ? Image::named("HorizontalPadSliderDisabled") : imageForSlider());
}

// A disabled slider keeps its disabled image; setEnabled asks imageForSlider again when a type 3
// slider is switched back on.
void DVSlider::updateColors()
{
    if (m_enabled) updateSliderImage(imageForSlider());
}

void DVSlider::updateSliderImage(Ref<Image> image)
{
    m_sliderImage = std::move(image);
    if (m_sliderImageView) m_sliderImageView->setImage(m_sliderImage);
}

// std::clamp needs an upper bound no lower than the lower one, and the travel is negative when the
// thumb is longer than the control.
std::int64_t DVSlider::correctPosition(std::int64_t position) const
{
    return std::clamp<std::int64_t>(position, 0, std::max<std::int64_t>(m_maxLength, 0));
}

// The point is in the thumb's coordinates. Across the axis there is no upper limit, so a touch
// beyond the thumb's far side still grabs it.
bool DVSlider::isTouchInsideSlider(Point point) const
{
    const double along = m_isVertical ? point.y : point.x;
    return point.x >= 0 && point.y >= 0 && along <= static_cast<double>(m_sliderLength);
}

void DVSlider::doubleTap()
{
    if (m_useResetToDefault && m_delegate)
        m_delegate->sliderValueChangedShouldAnimate(*this, m_resetValue, true);
}

void DVSlider::endDrag()
{
    if (m_isMovingSlider && m_activeSliderImage && m_sliderImageView)
        m_sliderImageView->setImage(m_sliderImage);
    m_isMovingSlider = false;
}

void DVSlider::touchesBegan(const TouchSet& touches, const Event&)
{
    // A second finger cannot restart a running drag, which would replace its start point and
    // anchor.
    if (m_isMovingSlider || !m_enabled || touches.empty() || !m_sliderImageView) return;
    const Touch& touch = *touches.front();
    if (!isTouchInsideSlider(touch.locationIn(m_sliderImageView.get()))) return;
    m_startPoint = touch.locationIn(this);
    // Start and current point are shifted alike, so the offset cancels out in the distance moved.
    if (m_isVertical) m_startPoint.y += m_sliderYOffset;
    m_sliderStartFrame = m_sliderImageView->frame();
    m_anchorValue = m_prevAbsValue = m_value;
    m_prevOffsetMult = 1;
    m_isMovingSlider = true;
    if (m_activeSliderImage) m_sliderImageView->setImage(m_activeSliderImage);
}

void DVSlider::touchesMoved(const TouchSet& touches, const Event&)
{
    if (!m_isMovingSlider || touches.empty()) return;
    Point p = touches.front()->locationIn(this);
    if (m_isVertical) p.y += m_sliderYOffset;
    const double startPos = m_isVertical ? m_sliderStartFrame.y() - m_sliderYOffset : m_sliderStartFrame.x();
    const double moved = std::trunc(m_isVertical ? p.y - m_startPoint.y : p.x - m_startPoint.x);
    const auto raw = static_cast<std::int64_t>(startPos + moved);
    const auto l = static_cast<double>(m_maxLength);
    auto valueAt = [&](double pos) {
        // Without travel a position says nothing about the value, and dividing by it must be
        // avoided.
        if (l <= 0) return m_value;
        return m_isVertical ? 1 - pos / l : pos / l;
    };

    double proposal = valueAt(static_cast<double>(correctPosition(raw)));
    // Moving the finger sideways off the axis slows the drag. The factor h is 1 up to 20 points
    // away, 0.5 at 100 and stays at 0.1 from 164 on.
    if (m_useOffsetFineTune) {
        const double e = valueAt(static_cast<double>(raw));
        const double d = m_isVertical ? p.x - m_startPoint.x : p.y - m_startPoint.y;
        const double h = std::clamp(1 - (std::abs(d) - 20) / 160, 0.1, 1.0);
        // While h falls, the value advances from where it is by the scaled finger step, so slowing
        // down causes no jump. From 0.5, a finger now at 0.6 with h = 0.5 proposes 0.55. The
        // anchor is solved so that the formula below gives the same result; h is under 1 here, so
        // the division holds.
        if (h < m_prevOffsetMult) {
            proposal = m_value + h * (e - m_prevAbsValue);
            m_anchorValue = (proposal - h * e) / (1 - h);
        } else {
            // With h steady or rising, the value closes in on the finger and meets it exactly at h
            // = 1.
            proposal = m_anchorValue + h * (e - m_anchorValue);
        }
        m_prevAbsValue = e;
        m_prevOffsetMult = h;
        // The fine-tune path works with the unclamped finger position, so its result needs its own
        // limit.
        proposal = std::clamp(proposal, 0.0, 1.0);
    }
    if (m_delegate) m_delegate->sliderValueChangedShouldAnimate(*this, proposal, false);
}

void DVSlider::touchesEnded(const TouchSet&, const Event&)
{
    endDrag();
}

void DVSlider::touchesCancelled(const TouchSet&, const Event&)
{
    endDrag();
}
