/*
 * Keeps an image turning by chaining one-second animations, each completion starting the next
 * turn. The animating flag says whether turning is wanted and the run counter which chain is
 * current, so a quick stop and start leaves a single chain. Layout stops the turning, resizes the
 * image and starts it again.
 */
#include "Common/Views/Controls/DVSpinnerView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"

#include <numbers>

DVSpinnerView::DVSpinnerView(ui::Rect frame) : ui::View(frame)
{
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    m_imageView = ui::make<ui::ImageView>(ui::Image::named("render_spinner"));
    m_imageView->setContentMode(ui::ContentMode::Center);
    m_imageView->setFrame(bounds());
    addSubview(m_imageView);
    // Last, because turning needs the image view and its frame in place.
    startAnimating();
}

DVSpinnerView::~DVSpinnerView()
{
    m_imageView->removeAllAnimations();
}

void DVSpinnerView::startAnimating()
{
    // Another turn() in mid-turn would snap the image upright.
    if (m_animating) return;
    m_animating = true;
    if (m_hidesWhenStopped) setHidden(false);
    turn();
}

// One turn of four quarter-turn keyframes; the next turn starts when this one completes.
void DVSpinnerView::turn()
{
    const unsigned run = ++m_run;
    m_imageView->setTransform(ui::AffineTransform::identity());
    // The completion may come after the spinner is gone; the token dies with it.
    std::weak_ptr<int> alive = m_alive;
    // Quarter steps are needed because a full rotation equals no rotation as a transform and would
    // show no movement. Step i = 3 starts at 0.5 s and turns to 270 degrees.
    ui::animateKeyframes(
        1, 0,
        [this](ui::Keyframes& k) {
            for (int i = 1; i <= 4; ++i)
                k.add((i - 1) * 0.25, 0.25, [this, i] {
                    // A whole turn ends exactly upright, so frames stay whole.
                    m_imageView->setTransform(i == 4
                                                  ? ui::AffineTransform::identity()
                                                  : ui::AffineTransform::rotation(i * std::numbers::pi / 2));
                });
        },
        [alive, this, run](bool finished) {
            if (!finished || alive.expired() || run != m_run || !m_animating) return;
            turn();
        });
}

void DVSpinnerView::stopAnimating()
{
    if (!m_animating) return;
    m_animating = false;
    // Needed besides the flag: if startAnimating follows at once, m_animating is true again and
    // only the number tells the old completion apart.
    ++m_run;
    if (m_hidesWhenStopped) setHidden(true);
    m_imageView->removeAllAnimations();
    m_imageView->setTransform(ui::AffineTransform::identity());
}

void DVSpinnerView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const bool wasTurning = m_animating;
    if (wasTurning) stopAnimating();
    // The frame is set with the image upright, since a rotation still in force would also affect
    // where it lands.
    m_imageView->setTransform(ui::AffineTransform::identity());
    m_imageView->setFrame(bounds());
    if (wasTurning) startAnimating();
}
