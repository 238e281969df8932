/*
 * Builds the header from per-device numbers, lays its buttons and octave scroller out in one row
 * of cells, and turns taps into requests to the delegate. Building copies the metrics into the
 * controller, loading the view adds the scroller and button images, and each layout pass places
 * the parts from the stored numbers. The two buttons' editing flags are the shared state: a tap
 * changes them first, and fireStateChange then reads them to choose between scale, chord and
 * close.
 */
#include "Common/Views/Input/Keys/DVKeysHeaderViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Views/Input/Pads/DVPadLayoutHelper.h"
#include "platform/ui/Image.h"

#include <cmath>

namespace {

// The ring stands this far outside the button on every side.
constexpr double kRingOutset = 2;
// Sets the line's height at build time; later layout passes read it back from the line's own
// frame.
constexpr double kDividerHeight = 1;

// Each set gives the button height, the header's whole height and the background, in that order.
const DVKeysHeaderViewController::Metrics kHeaderTablet{50, 80, ui::Color::fromWhite(110.0 / 255.0, 1)};
const DVKeysHeaderViewController::Metrics kHeaderPhone{42, 66, ui::Color(0.36, 0.36, 0.36, 1)};
// The short phones close the header up.
const DVKeysHeaderViewController::Metrics kHeaderShortPhone{33, 46, ui::Color(0.36, 0.36, 0.36, 1)};

} // namespace

DVKeysHeaderButton::DVKeysHeaderButton(ui::Rect frame) : ui::Button(frame)
{
    // The ring lies partly outside the button and takes no touches, so a tap on it still counts as
    // a tap on the button beneath.
    _selectionRing = ui::make<ui::ImageView>(getRingOutset());
    _selectionRing->setBackgroundColor(ui::Color::clear());
    _selectionRing->setHidden(true);
    _selectionRing->setUserInteractionEnabled(false);
    addSubview(_selectionRing);
    setHighlighted(false);
    setSelected(false);
}

// In the button's own coordinates: a 60 by 50 button gives a ring at -2, -2 that is 64 by 54.
ui::Rect DVKeysHeaderButton::getRingOutset() const
{
    const ui::Rect b = bounds();
    return {b.origin.x - kRingOutset, b.origin.y - kRingOutset, b.size.width + 2 * kRingOutset,
            b.size.height + 2 * kRingOutset};
}

void DVKeysHeaderButton::layoutSubviews()
{
    ui::Button::layoutSubviews();
    _selectionRing->setFrame(getRingOutset());
    // The image is looked up at the first layout and then kept; if it isn't found, the next layout
    // pass tries again. The 10 point edges keep their size while the middle stretches to fit the
    // button.
    if (_selectionRing->image() == nullptr) {
        if (auto ring = ui::Image::named("scale_chord_highlight"))
            _selectionRing->setImage(ring->resizable({10, 10, 10, 10}));
    }
}

void DVKeysHeaderButton::setModeActive(bool active)
{
    if (active == _modeActive) return;
    _modeActive = active;
    setSelected(active);
}

// Editing only shows or hides the ring. The selected look belongs to setModeActive, so a button
// can be ringed without its setting being on.
void DVKeysHeaderButton::setModeEditing(bool editing)
{
    if (editing == _modeEditing) return;
    _modeEditing = editing;
    _selectionRing->setHidden(!editing);
}

DVKeysHeaderViewController::DVKeysHeaderViewController(std::string layoutName)
    : ui::ViewController(std::move(layoutName))
{
    registerLayout();
}

void DVKeysHeaderViewController::registerLayout()
{
    // The static initialiser runs once however many headers are made. The octave scroller's layout
    // is registered with it because viewDidLoad creates one by name.
    static const bool registered = [] {
        ui::layouts().add<DVKeysHeaderViewController>(kLayoutName, &DVKeysHeaderViewController::build,
                                                      {"scaleButton", "chordButton", "dividerLine"});
        DVOctaveScrollViewController::registerLayout();
        return true;
    }();
    (void)registered;
}

void DVKeysHeaderViewController::build(ui::LayoutContext& ctx, DVKeysHeaderViewController& owner)
{
    // Short phones are tested first, since the general choice below knows only a tablet set and a
    // phone set.
    const Metrics m =
        ctx.profile().isShortPhone()
            ? kHeaderShortPhone
            : ui::variantMetrics<Metrics>(ctx.profile(), ui::tabletAndPhones(kHeaderTablet, kHeaderPhone));
    owner.profile_ = ctx.profile();
    owner.buttonHeight_ = m.buttonHeight;
    owner.preferredHeight_ = m.preferredHeight;
    owner.background_ = m.background;
    ui::View& root = ctx.root();
    const double w = root.bounds().width();
    // The 80 point height and the frames below are only starting values; viewDidLayoutSubviews
    // places everything again from the real bounds.
    root.setFrame({0, 0, w, 80});
    root.setAutoresizingMask(ui::kFlexibleWidth);
    auto self = std::static_pointer_cast<DVKeysHeaderViewController>(owner.shared_from_this());
    auto& scale =
        ctx.outlet("scaleButton", owner.scaleButton_, ui::make<DVKeysHeaderButton>(ui::Rect(13, 13, 60, 50)));
    scale.accessibilityLabel = "Scale";
    scale.addTarget(ui::action(self, &DVKeysHeaderViewController::didTapScaleButton), ui::kTouchUpInside);
    root.addSubview(owner.scaleButton_);
    auto& chord =
        ctx.outlet("chordButton", owner.chordButton_, ui::make<DVKeysHeaderButton>(ui::Rect(83, 13, 60, 50)));
    chord.accessibilityLabel = "Chord";
    chord.addTarget(ui::action(self, &DVKeysHeaderViewController::didTapChordButton), ui::kTouchUpInside);
    root.addSubview(owner.chordButton_);
    auto& line = ctx.outlet("dividerLine", owner._dividerLine,
                            ui::make<ui::ImageView>(ui::Rect(0, 80 - kDividerHeight, w, kDividerHeight)));
    line.setBackgroundColor(ui::Color::fromWhite(0, 0.55));
    line.setUserInteractionEnabled(false);
    root.addSubview(owner._dividerLine);
}

void DVKeysHeaderViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view().setBackgroundColor(background_);
    octaveScrollView_ = ui::make<DVOctaveScrollViewController>(DVOctaveScrollViewController::kLayoutName);
    addChild(octaveScrollView_);
    view().addSubview(octaveScrollView_->viewRef());
    UIButtonDVAdditional::setResizeableImagesForAllStates(*scaleButton_, "icon_scale", "scale_chord_btn");
    UIButtonDVAdditional::setResizeableImagesForAllStates(*chordButton_, "icon_chord", "scale_chord_btn");
}

void DVKeysHeaderViewController::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    // The 4 extra points make room for an inset of 2 above and below the button. The top margin is
    // rounded down to a whole point: on a short phone, 46 high with 33 point buttons, (46 - 37) *
    // 0.5 = 4.5 becomes 4.
    DVPadLayoutHelper helper(profile_, b, std::trunc((b.height() - (buttonHeight_ + 4)) * 0.5));
    helper.setPadHeight(buttonHeight_ + 4);
    helper.setPadInset(2);
    scaleButton_->setFrame(helper.frameForColumn(0, 0));
    chordButton_->setFrame(helper.frameForColumn(1, 0));
    if (octaveScrollView_ != nullptr) octaveScrollView_->view().setFrame(helper.frameForColumn(2, 0, 2));
    // Along the header's bottom edge, over the top of what lies below: the header is all the screen
    // gives it.
    const double line = _dividerLine->frame().height();
    _dividerLine->setFrame({0, b.height() - line, b.width(), line});
}

// Tapping the ringed button again switches editing off, which closes the panel. Switching it on
// clears the other button, so the two are not left ringed together.
void DVKeysHeaderViewController::didTapScaleButton()
{
    scaleButton_->setModeEditing(!scaleButton_->modeEditing());
    if (scaleButton_->modeEditing()) chordButton_->setModeEditing(false);
    fireStateChange();
}

void DVKeysHeaderViewController::didTapChordButton()
{
    chordButton_->setModeEditing(!chordButton_->modeEditing());
    if (chordButton_->modeEditing()) scaleButton_->setModeEditing(false);
    fireStateChange();
}

// With neither button editing this is a close request, and it returns before the divider is
// touched. Otherwise the delegate is told which page to show and the divider is hidden while the
// panel is open.
void DVKeysHeaderViewController::fireStateChange()
{
    if (!scaleButton_->modeEditing() && !chordButton_->modeEditing()) {
        if (delegate_ != nullptr) delegate_->scaleChordViewShouldClose();
        return;
    }
    if (delegate_ != nullptr) {
        if (scaleButton_->modeEditing())
            delegate_->showScaleView();
        else
            delegate_->showChordView();
    }
    _dividerLine->setHidden(true);
}

// Both flags must be cleared before fireStateChange, or it would ask for a page instead of a
// close. The divider is shown here at once, without waiting for the delegate's slide to end.
void DVKeysHeaderViewController::triggerClose()
{
    scaleButton_->setModeEditing(false);
    chordButton_->setModeEditing(false);
    fireStateChange();
    _dividerLine->setHidden(false);
}
