/*
 * Shows progress by resizing a track image, or runs an endless sweep made of single animations
 * that each start the next. Both modes set the same track frame, so updateProgress is held back
 * while the sweep runs and called when it ends. A run counter, raised at every start and stop,
 * tells a completion whether its sweep is still the current one.
 */
#include "Common/Views/Controls/DVProgressView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace {

ui::Ref<ui::Image> stretchable(const char* name)
{
    auto image = ui::Image::named(name);
    if (!image) return image;
    const ui::Size s = image->size();
    // Half the size on each side leaves at most the middle point to stretch: a 9 x 9 image gets
    // insets of 4, so its ends keep their shape.
    const double h = std::floor(s.width / 2), v = std::floor(s.height / 2);
    return image->resizable({v, h, v, h});
}

} // namespace

DVProgressView::DVProgressView(ui::Rect frame) : ui::Control(frame)
{
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    m_background = ui::make<ui::ImageView>(stretchable("ProgressBkg"));
    m_track = ui::make<ui::ImageView>(stretchable("ProgressTrack"));
    setClipsToBounds(true);
    // The frame image is drawn over the track.
    addSubview(m_track);
    addSubview(m_background);
    // Stays 0 without an image, which removes the minimum width in updateProgress.
    m_trackWidth = m_track->image() ? m_track->image()->size().width : 0;
    m_background->setFrame(bounds());
    updateProgress();
}

DVProgressView::~DVProgressView()
{
    stopIndeterminate();
}

void DVProgressView::setProgress(double progress)
{
    if (progress == m_progress) return;
    // NaN is replaced first because it fails every comparison and std::clamp would hand it back.
    m_progress = std::clamp(std::isnan(progress) ? 0.0 : progress, 0.0, 1.0);
    // During a sweep the value is only stored; it shows once the sweep is switched off.
    if (!m_indeterminate) updateProgress();
}

void DVProgressView::setProgressIsIndeterminate(bool indeterminate)
{
    if (indeterminate == m_indeterminate) return;
    m_indeterminate = indeterminate;
    if (indeterminate) {
        startIndeterminate();
    } else {
        stopIndeterminate();
        updateProgress();
    }
}

void DVProgressView::layoutSubviews()
{
    ui::Control::layoutSubviews();
    // The sweep's keyframes hold the old width and height, so it is stopped and started again with
    // the new bounds.
    if (m_indeterminate) stopIndeterminate();
    m_background->setFrame(bounds());
    m_track->setFrame(bounds());
    if (m_indeterminate)
        startIndeterminate();
    else
        updateProgress();
}

void DVProgressView::updateProgress()
{
    const double w = bounds().width() * m_progress;
    // With a 20-point image in a 200-point bar, 0.05 gives 10 and the track is hidden, while 0.5
    // gives 100.
    m_track->setFrame({0, 0, w < m_trackWidth ? 0 : w, bounds().height()});
}

// One sweep: the track grows to the full width, then its left edge runs to the right edge; the next sweep
// starts when this one completes.
void DVProgressView::startIndeterminate()
{
    const unsigned run = ++m_run;
    const double width = bounds().width(), height = bounds().height();
    m_track->setFrame({0, 0, 0, height});
    std::weak_ptr<int> alive = m_alive;
    ui::animateKeyframes(
        1.5, 0,
        [this, width, height](ui::Keyframes& k) {
            k.add(0, 0.5, [this, width, height] { m_track->setFrame({0, 0, width, height}); });
            k.add(0.5, 0.49, [this, width, height] { m_track->setFrame({width, 0, 0, height}); });
            k.add(0.99, 0.01, [this, width, height] { m_track->setFrame({width, 0, 0, height}); });
        },
        [alive, this, run](bool finished) {
            // The token is tested before any member is read, as the view may be gone by then. The
            // run number rejects a sweep that was replaced while the mode stayed indeterminate, as
            // layoutSubviews does.
            if (!finished || alive.expired() || run != m_run || !m_indeterminate) return;
            startIndeterminate();
        });
}

void DVProgressView::stopIndeterminate()
{
    // Raised before the animations are removed, so a completion triggered by the removal finds its
    // run outdated.
    ++m_run;
    m_track->removeAllAnimations();
}
