/*
 * Stacks four images of equal size and shows a progress value by rotating one of them and choosing
 * which mask covers it. A new value is stored, changes visibility and stacking when it enters
 * another half, and then sets the angle. The view must be loaded before progress is set, since the
 * images are used without a check; the glow setter alone copes with released images.
 */
#include "Common/Views/Input/Streaming/DVStreamProgressViewController.h"

#include "platform/ui/Image.h"

#include <numbers>

namespace {

constexpr double kRingSide = 182;

} // namespace

DVStreamProgressViewController::DVStreamProgressViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

void DVStreamProgressViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVStreamProgressViewController>(
            kLayoutName, &DVStreamProgressViewController::build,
            {"shadowImageView", "m_imgvMask1", "m_imgvMask2", "m_imgvTurn"});
        return true;
    }();
    (void)registered;
}

void DVStreamProgressViewController::build(ui::LayoutContext& ctx, DVStreamProgressViewController& owner)
{
    ui::View& root = ctx.root();
    root.setFrame({0, 0, kRingSide, kRingSide});
    root.setBackgroundColor(ui::Color::clear());
    root.setUserInteractionEnabled(false);
    const ui::Rect full{0, 0, kRingSide, kRingSide};
    const auto image = [&](const char* outlet, ui::Ref<ui::ImageView>& slot, const char* name) {
        auto& view = ctx.outlet(outlet, slot, ui::make<ui::ImageView>(ui::Image::named(name)));
        view.setFrame(full);
        root.addSubview(slot);
    };
    // The order of these calls is the first stacking, from the turning half at the bottom to the
    // shadow on top; empty() and setProgress() keep the shadow frontmost too.
    image("m_imgvTurn", owner.m_imgvTurn, "StreamProgressTurn");
    image("m_imgvMask1", owner.m_imgvMask1, "StreamProgressMask1");
    image("m_imgvMask2", owner.m_imgvMask2, "StreamProgressMask2");
    image("shadowImageView", owner.shadowImageView_, "StreamProgressShadow");
    owner.m_imgvTurn->setAlpha(0.9);
}

void DVStreamProgressViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    m_iCurrentLayering = kNotDrawn;
    // Lies outside 0 to 1 so that setProgress(0) gets past its equality test; kNotDrawn does the
    // same for the test in empty(), which then hides the masks and the turning half.
    progress_ = -1;
    // Reads back the 0.9 set in build, replacing a glow value given before the view loaded.
    glowAlpha_ = m_imgvTurn->alpha();
    setProgress(0);
}

void DVStreamProgressViewController::empty()
{
    if (m_iCurrentLayering == kEmpty) return;
    m_iCurrentLayering = kEmpty;
    m_imgvMask1->setHidden(true);
    m_imgvMask2->setHidden(true);
    m_imgvTurn->setHidden(true);
    view().bringSubviewToFront(*m_imgvMask1);
    view().bringSubviewToFront(*shadowImageView_);
}

void DVStreamProgressViewController::setProgress(double p)
{
    if (p == progress_) return;
    if (p <= 0) {
        progress_ = 0;
        empty();
        return;
    }
    if (p <= 0.5) {
        progress_ = p;
        // Values such as 0.1, 0.2 and 0.3 in a row change the angle alone; the views are reordered
        // just on entering the half.
        if (m_iCurrentLayering != kFirstHalf) {
            m_iCurrentLayering = kFirstHalf;
            m_imgvMask1->setHidden(false);
            m_imgvMask2->setHidden(true);
            m_imgvTurn->setHidden(false);
            view().bringSubviewToFront(*m_imgvTurn);
            view().bringSubviewToFront(*m_imgvMask1);
            view().bringSubviewToFront(*shadowImageView_);
        }
    } else if (p <= 1) {
        progress_ = p;
        if (m_iCurrentLayering != kSecondHalf) {
            m_iCurrentLayering = kSecondHalf;
            m_imgvMask1->setHidden(true);
            m_imgvMask2->setHidden(false);
            m_imgvTurn->setHidden(false);
            view().bringSubviewToFront(*m_imgvTurn);
            view().bringSubviewToFront(*m_imgvMask2);
            view().bringSubviewToFront(*shadowImageView_);
        }
    } else {
        progress_ = 1;
    }
    // One full circle per unit: 0.25 is a quarter turn and 0.5 a half turn, beyond which the
    // second mask takes over.
    m_imgvTurn->setTransform(ui::AffineTransform::rotation(2 * std::numbers::pi * progress_));
}

void DVStreamProgressViewController::setGlowAlpha(double alpha)
{
    glowAlpha_ = alpha;
    if (m_imgvTurn != nullptr) m_imgvTurn->setAlpha(alpha);
}

void DVStreamProgressViewController::releaseUI()
{
    shadowImageView_.reset();
    m_imgvMask1.reset();
    m_imgvMask2.reset();
    m_imgvTurn.reset();
}
