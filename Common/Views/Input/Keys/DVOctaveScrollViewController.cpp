/*
 * Builds a row of two buttons and a slider, and turns taps and drags on it into octave numbers and
 * delegate calls. build creates the views and wires their actions, then viewDidLoad gives them
 * images, range and starting octave, so build has to come first. currentOctave_ is the octave in
 * force and lastOctave_ the one a drag is measured from. Taps go through moveOctave, while a drag
 * runs through the begin, change and leave handlers in that order. Each delegate call is skipped
 * when no delegate is set.
 */
#include "Common/Views/Input/Keys/DVOctaveScrollViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "platform/ui/Image.h"

#include <algorithm>

namespace {

// The octave number a musician reads: octave 5 (notes 60 to 71) holds middle C, which they call C3.
constexpr int kDisplayedOctaveOffset = 2;

// The scroller's height and the suffix of its images on one kind of device.
struct OctaveScrollMetrics
{
    double height;
    // Appended to the end of an image name by getAssetName, so "OctaveSliderBkg" becomes
    // "OctaveSliderBkg4s" with the short phones' suffix.
    const char* assetSuffix;
};

constexpr OctaveScrollMetrics kOctaveScroll{40, ""};
// The short phones close the header up, with images of their own.
constexpr OctaveScrollMetrics kOctaveScrollShortPhone{30, "4s"};

} // namespace

DVOctaveScrollViewController::DVOctaveScrollViewController(std::string layoutName)
    : ui::ViewController(std::move(layoutName))
{
    registerLayout();
}

void DVOctaveScrollViewController::registerLayout()
{
    // A local static is initialised once, so the layout is added by the first controller
    // constructed and later calls do nothing.
    static const bool registered = [] {
        ui::layouts().add<DVOctaveScrollViewController>(kLayoutName, &DVOctaveScrollViewController::build,
                                                        {"octaveSlider", "leftButton", "rightButton"});
        return true;
    }();
    (void)registered;
}

void DVOctaveScrollViewController::build(ui::LayoutContext& ctx, DVOctaveScrollViewController& owner)
{
    // Square buttons at both ends, the slider between them; the header frames the view into its cell.
    ui::View& root = ctx.root();
    const OctaveScrollMetrics m = ctx.profile().isShortPhone() ? kOctaveScrollShortPhone : kOctaveScroll;
    // Kept on the owner because viewDidLoad and updateLabel build image names from it after this
    // function has returned.
    owner._assetSuffix = m.assetSuffix;
    const double h = m.height;
    // The floor of four heights leaves the slider room on a narrow root: with h = 40, w is at
    // least 160 and the slider at least 160 - 80 - 8 = 72 wide.
    const double w = std::max(root.bounds().width() * 0.5, 4 * h);
    root.setFrame({0, 0, w, h});
    root.setBackgroundColor(ui::Color::clear());
    // shared_from_this needs a controller that is already held by a shared pointer, so one on the
    // stack cannot be laid out.
    auto self = std::static_pointer_cast<DVOctaveScrollViewController>(owner.shared_from_this());
    auto& left = ctx.outlet("leftButton", owner.leftButton_, ui::make<ui::Button>(ui::Rect(0, 0, h, h)));
    left.accessibilityLabel = "Octave Down";
    left.setAutoresizingMask(ui::kFlexibleRightMargin);
    UIButtonDVAdditional::setImagesForAllStates(left, "OctaveSliderLeftButton");
    left.addTarget(ui::action(self, &DVOctaveScrollViewController::clickLeft), ui::kTouchUpInside);
    root.addSubview(owner.leftButton_);
    auto& right =
        ctx.outlet("rightButton", owner.rightButton_, ui::make<ui::Button>(ui::Rect(w - h, 0, h, h)));
    right.accessibilityLabel = "Octave Up";
    right.setAutoresizingMask(ui::kFlexibleLeftMargin);
    UIButtonDVAdditional::setImagesForAllStates(right, "OctaveSliderRightButton");
    right.addTarget(ui::action(self, &DVOctaveScrollViewController::clickRight), ui::kTouchUpInside);
    root.addSubview(owner.rightButton_);
    // A gap of 4 points stays free on each side: with h = 40 and w = 160 the slider runs from 44
    // to 116 and the right button starts at 120.
    auto& slider = ctx.outlet("octaveSlider", owner.octaveSlider_,
                              ui::make<ui::Slider>(ui::Rect(h + 4, 0, w - 2 * h - 8, h)));
    slider.accessibilityLabel = "Octave";
    slider.setAutoresizingMask(ui::kFlexibleWidth);
    slider.addTarget(ui::action(self, &DVOctaveScrollViewController::beginChangeOktaveSlider),
                     ui::kTouchDown);
    slider.addTarget(ui::action(self, &DVOctaveScrollViewController::changeOktaveSlider), ui::kValueChanged);
    slider.addTarget(ui::action(self, &DVOctaveScrollViewController::leaveOktaveSlider),
                     ui::kTouchUpInside | ui::kTouchUpOutside);
    root.addSubview(owner.octaveSlider_);
}

void DVOctaveScrollViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    // build has set the images without a suffix; a device kind with its own images replaces them
    // here.
    if (!_assetSuffix.empty()) {
        UIButtonDVAdditional::setImagesForAllStates(*leftButton_, getAssetName("OctaveSliderLeftButton"));
        UIButtonDVAdditional::setImagesForAllStates(*rightButton_, getAssetName("OctaveSliderRightButton"));
    }
    currentOctave_ = lastOctave_ = kDefaultOctave;
    // If the track image is not found, the slider keeps the track it had.
    if (auto track = ui::Image::named(getAssetName("OctaveSliderBkg"))) {
        auto resizable = track->resizable({0, 10, 0, 10});
        octaveSlider_->setMinimumTrackImage(resizable);
        octaveSlider_->setMaximumTrackImage(resizable);
    }
    octaveSlider_->setMinimumValue(kMinOctave);
    octaveSlider_->setMaximumValue(kMaxOctave);
    octaveSlider_->setValue(currentOctave_);
    updateLabel();
    updateOctaveScrollButtonState();
}

std::string DVOctaveScrollViewController::getAssetName(std::string_view name) const
{
    return std::string(name) + _assetSuffix;
}

// At the lowest octave nothing is reported, but the slider is still put back on the current
// octave.
void DVOctaveScrollViewController::clickLeft()
{
    if (currentOctave_ > kMinOctave) moveOctave(-1);
    updateSlider();
}

void DVOctaveScrollViewController::clickRight()
{
    if (currentOctave_ + 1 <= kMaxOctave) moveOctave(1);
    updateSlider();
}

// Expects the caller to have checked the range and to update the slider afterwards. didScroll goes
// out before currentOctave_ changes, so a delegate that reads it there still gets the old octave.
// A tap to the right from 5 sends didScroll(1), didOctaveChange(6) and didFinishOctaveChange(1).
void DVOctaveScrollViewController::moveOctave(int change)
{
    if (delegate_ != nullptr) delegate_->didScroll(change);
    currentOctave_ += change;
    lastOctave_ = currentOctave_;
    if (delegate_ != nullptr) delegate_->didOctaveChange(currentOctave_);
    updateOctaveScrollButtonState();
    if (delegate_ != nullptr) delegate_->didFinishOctaveChange(change);
}

// The cast drops the fraction, so 5.49 gives 5 and 5.5 gives 6.
int DVOctaveScrollViewController::sliderOctave() const
{
    // The nearer octave: half a step rounds up.
    return std::clamp(static_cast<int>(octaveSlider_->value() + 0.5), kMinOctave, kMaxOctave);
}

void DVOctaveScrollViewController::beginChangeOktaveSlider()
{
    lastOctave_ = currentOctave_;
}

// Compares the rounded slider with the current octave, so movement within one octave reports
// nothing. A quick drag from 5 to 7.2 is one step, didScroll(2). lastOctave_ stays untouched, as
// leaveOktaveSlider needs the octave the drag began on.
void DVOctaveScrollViewController::changeOktaveSlider()
{
    const int n = sliderOctave();
    if (n == currentOctave_) {
        updateLabel();
        return;
    }
    if (delegate_ != nullptr) delegate_->didScroll(n - currentOctave_);
    currentOctave_ = n;
    if (delegate_ != nullptr) delegate_->didOctaveChange(n);
    updateOctaveScrollButtonState();
    updateLabel();
}

void DVOctaveScrollViewController::leaveOktaveSlider()
{
    const int n = sliderOctave();
    // Taken before lastOctave_ is overwritten. A drag from 5 up to 7 and back to 6 gives 1, and
    // one that ends where it began still reports 0.
    const int change = n - lastOctave_;
    lastOctave_ = n;
    // Snaps the thumb to the whole octave, for example from 6.3 to 6.
    octaveSlider_->setValue(n, true);
    updateLabel();
    if (delegate_ != nullptr) delegate_->didFinishOctaveChange(change);
}

void DVOctaveScrollViewController::setCurrentOctave(int octave)
{
    // Both are set, so the next drag total does not include this jump.
    currentOctave_ = lastOctave_ = octave;
    octaveSlider_->setValue(octave, false);
    updateLabel();
    updateOctaveScrollButtonState();
    if (delegate_ != nullptr) delegate_->didOctaveChange(octave);
}

void DVOctaveScrollViewController::updateOctaveScrollButtonState()
{
    leftButton_->setEnabled(currentOctave_ > kMinOctave);
    rightButton_->setEnabled(currentOctave_ < kMaxOctave);
}

void DVOctaveScrollViewController::updateSlider()
{
    octaveSlider_->setValue(currentOctave_, true);
    updateLabel();
}

void DVOctaveScrollViewController::updateLabel()
{
    // The clamp keeps the number in the image name between -2 and 6. Octave 5 shows 3, giving
    // "OctaveSliderTrack3", or "OctaveSliderTrack34s" with the short phones' suffix.
    const int shown = std::clamp(currentOctave_, kMinOctave, kMaxOctave) - kDisplayedOctaveOffset;
    octaveSlider_->setThumbImage(ui::Image::named(getAssetName("OctaveSliderTrack" + std::to_string(shown))),
                                 ui::kStateNormal);
}
