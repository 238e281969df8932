/*
 * Draws a round play/pause button from two half images and a ring that is turned by the progress
 * and stacked between or above them. Status, progress and touch changes only update the state and
 * mark the halves or the ring as stale; layoutSubviews() then refreshes the marked parts and
 * restacks all three. The progress has two meanings: a share from 0 to 1 normally, but a
 * free-running spin counter while buffering.
 */
#include "Common/Views/Store/PlayPauseButton.h"

#include "Common/Views/Store/DVStoreControls.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The ring clipped to the short wedge that spins while the demo buffers.
ui::Ref<ui::Image> bufferingRing(const ui::Ref<ui::Image>& ring)
{
    if (!ring) return nullptr;
    const ui::Size size = ring->size();
    ui::ImageContext ic(size, false);
    auto& ctx = ic.context();
    const ui::Point centre{size.width / 2, size.height / 2};
    ui::Path wedge;
    wedge.moveTo(centre);
    wedge.addArc(centre, size.height / 2, 1.3 * std::numbers::pi, 1.5 * std::numbers::pi, false);
    wedge.close();
    // The clip must be set before the image is drawn, as it limits only what is drawn after it.
    ctx.clip(wedge);
    ctx.drawImage(*ring, {0, 0, size.width, size.height});
    return ic.image();
}

} // namespace

PlayPauseButton::PlayPauseButton(ui::Rect frame) : ui::Control(frame)
{
    m_left = ui::make<ui::ImageView>();
    m_right = ui::make<ui::ImageView>();
    m_ring = ui::make<ui::ImageView>();
    for (const auto& part : {m_left, m_right, m_ring}) {
        // The image views let touches through, so the control itself receives them.
        part->setUserInteractionEnabled(false);
        addSubview(part);
    }
    m_ring->setFrame({0, 0, frame.width(), frame.height()});
    setRingImage();
    accessibilityLabel = "Play";
}

std::string PlayPauseButton::halfImageName(bool left) const
{
    // The parts must be joined in the order DVStoreArtwork parses them. Playing and touched at
    // progress 0.6, the right half is "PauseRightWithRingTouch" and the left "PauseLeftTouch".
    std::string name = m_isPlaying ? "Pause" : "Play";
    name += left ? "Left" : "Right";
    // While buffering the progress is only a spin counter, so it must not light the halves' rings.
    if (m_status != DVPrehearPlayerStatusBuffering && m_progress >= (left ? 1.0 : 0.5)) name += "WithRing";
    if (m_isTouched) name += "Touch";
    return name;
}

void PlayPauseButton::setStatus(DVPrehearPlayerStatus status)
{
    // The spin counter means nothing as a position, so it is cleared on leaving the buffering
    // state. This has to read the old status before the next line replaces it.
    if (m_status == DVPrehearPlayerStatusBuffering) m_progress = 0;
    m_status = status;
    setRingImage();
    // setPlaying() returns early when the flag stays the same, as from buffering to playing, yet
    // the halves' ring may change; so they are marked here.
    invalidateHalves();
    invalidateRing();
    switch (status) {
    case DVPrehearPlayerStatusPlaying:
        setPlaying(true);
        break;
    case DVPrehearPlayerStatusBuffering:
        // Above zero from the start, because layoutSubviews() hides the ring at zero.
        m_progress = 0.1;
        setPlaying(true);
        break;
    case DVPrehearPlayerStatusStopped:
        setPlaying(false);
        break;
    }
}

void PlayPauseButton::updateProgress(double progress)
{
    if (m_status == DVPrehearPlayerStatusBuffering) {
        // The argument is ignored here. Each call turns the wedge by 3.6 degrees, and the counter
        // may pass 1, since more than a full turn still gives a valid rotation.
        m_progress += 0.01; // the wedge spins while the stream fills
    } else {
        const double old = m_progress;
        // std::clamp would let NaN through, because its comparisons with NaN are false; it counts
        // as 0 instead.
        m_progress = std::clamp(std::isnan(progress) ? 0.0 : progress, 0.0, 1.0);
        // From 0.49 to 0.51 the right half gains its ring and is redrawn; from 0.51 to 0.6 turning
        // the ring is enough.
        if ((old < 0.5) != (m_progress < 0.5)) invalidateHalves();
    }
    invalidateRing();
}

void PlayPauseButton::setPlaying(bool playing)
{
    if (playing == m_isPlaying) return;
    m_isPlaying = playing;
    accessibilityLabel = playing ? "Pause" : "Play";
    invalidateHalves();
}

void PlayPauseButton::setTouched(bool touched)
{
    if (touched == m_isTouched) return;
    m_isTouched = touched;
    invalidateHalves();
}

void PlayPauseButton::setRingImage()
{
    const auto ring = DVStoreArtwork::image("ProgressRingLeft");
    // The wedge is cut from the shared ring image into a new one, so the stored drawing stays
    // whole.
    m_ring->setImage(m_status == DVPrehearPlayerStatusBuffering ? bufferingRing(ring) : ring);
}

void PlayPauseButton::invalidateHalves()
{
    // Marking only defers the work, so several changes before the next layout pass are drawn
    // together.
    m_halvesNeedLayout = true;
    setNeedsLayout();
}

void PlayPauseButton::invalidateRing()
{
    m_ringNeedsLayout = true;
    setNeedsLayout();
}

void PlayPauseButton::layoutSubviews()
{
    const ui::Rect b = bounds();
    if (m_halvesNeedLayout) {
        m_halvesNeedLayout = false;
        m_left->setImage(DVStoreArtwork::image(halfImageName(true)));
        m_right->setImage(DVStoreArtwork::image(halfImageName(false)));
        // Rounding up keeps the seam on a whole point: a width of 45 gives two halves of 23, which
        // meet without a gap.
        const double half = std::ceil(b.width() / 2);
        m_left->setFrame({0, 0, half, b.height()});
        m_right->setFrame({half, 0, half, b.height()});
        m_left->setBackgroundColor(backgroundColor());
        m_right->setBackgroundColor(backgroundColor());
        m_ring->setAlpha(1);
    }
    if (m_ringNeedsLayout) {
        m_ringNeedsLayout = false;
        // A progress of 1 is a full turn, so 0.25 turns the ring by 90 degrees.
        m_ring->setTransform(ui::AffineTransform::rotation(m_progress * 2 * std::numbers::pi));
        m_ring->setHidden(m_progress <= 0);
    }
    stack();
}

void PlayPauseButton::stack()
{
    if (m_status == DVPrehearPlayerStatusBuffering) {
        // The wedge travels all the way round, so it has to lie above both halves.
        bringSubviewToFront(*m_ring);
        return;
    }
    // Past half way the ring has passed the right half's edge: it draws over the left half, under the right.
    ui::View& back = m_progress >= 0.5 ? *m_left : *m_right;
    ui::View& front = m_progress >= 0.5 ? *m_right : *m_left;
    // Each call puts its view on top, so the last one ends up in front. At 0.3 the order from the
    // back is right half, ring, left half, and only the part of the ring beyond the left half
    // shows.
    bringSubviewToFront(back);
    bringSubviewToFront(*m_ring);
    bringSubviewToFront(front);
}

void PlayPauseButton::touchesBegan(const ui::TouchSet& touches, const ui::Event& event)
{
    // The pressed look is set before the base class handles the touch, so it is in place when the
    // control's actions run.
    setTouched(true);
    ui::Control::touchesBegan(touches, event);
}

void PlayPauseButton::touchesEnded(const ui::TouchSet& touches, const ui::Event& event)
{
    setTouched(false);
    ui::Control::touchesEnded(touches, event);
}

void PlayPauseButton::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event)
{
    // A cancelled touch gets no touchesEnded(), so without this the button would stay in its
    // pressed look.
    setTouched(false);
    ui::Control::touchesCancelled(touches, event);
}
