/*
 * Composes a group's button from a background, a type icon, a name and a selection outline.
 * Setters change a field and then call the refresh methods, which pick images and colours from
 * state, selection and the flash flag. Backgrounds in the group's colour are cached and redrawn
 * only when frame or colour changes. The flash look overrides the rest, so a change of state or
 * selection clears it before refreshing.
 */
#include "Common/Views/Controls/GroupButton/DVGroupButton.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "platform/ui/Image.h"

#include <cmath>

namespace {

const char* typeImageName(int type)
{
    switch (type) {
    case DVGroupButton::kTypePads:
        return "GroupButtonPadsMuted";
    case DVGroupButton::kTypeKeys:
        return "GroupButtonKeysMuted";
    case DVGroupButton::kTypeAudio:
        return "GroupButtonMicMuted";
    // An unknown type has no artwork, and refreshTypeImage then clears the icon.
    default:
        return nullptr;
    }
}

} // namespace

DVGroupButton::DVGroupButton(const ui::DeviceProfile& profile, ui::Rect frame)
    : ui::Button(frame), outlineStroke_(DVDrawing::outlineStroke(profile))
{
    prepareGroupButton();
}

// Each view is made only if it is still missing, so existing ones are kept on another call. All of
// them must exist before the refreshes at the end, which use the outline and the name without a
// check.
void DVGroupButton::prepareGroupButton()
{
    refreshBackgroundImageData();
    const double w = bounds().width(), h = bounds().height();
    if (selectionImageView_ == nullptr) {
        // The outline is inset by 2 points on each side: a 100 x 60 button gets one of 96 x 56.
        selectionImageView_ =
            ui::make<ui::ImageView>(DVDrawing::imageOfOutlineWithFrame({0, 0, w - 4, h - 4}, outlineStroke_));
        selectionImageView_->setFrame({2, 2, w - 4, h - 4});
        selectionImageView_->setUserInteractionEnabled(false);
    }
    if (backgroundView_ == nullptr) {
        backgroundView_ = ui::make<ui::ImageView>(ui::Rect{0, 0, w, h});
        backgroundView_->setUserInteractionEnabled(false);
        addSubview(backgroundView_);
    }
    if (typeImageView_ == nullptr) {
        typeImageView_ = ui::make<ui::ImageView>(ui::Rect{});
        typeImageView_->setUserInteractionEnabled(false);
        addSubview(typeImageView_);
    }
    if (name_ == nullptr) {
        name_ = ui::make<ui::Label>(ui::Rect{});
        name_->setFont(ui::Font::named("HelveticaNeue-Medium", 21));
        name_->setBackgroundColor(ui::Color::clear());
        name_->setTextAlignment(ui::TextAlignment::Left);
        name_->setUserInteractionEnabled(false);
        addSubview(name_);
    }
    // Added after the other views so that the outline lies on top of them.
    addSubview(selectionImageView_);
    refreshBackgroundImage();
    refreshTypeImage();
}

void DVGroupButton::setType(int type)
{
    if (type == type_) return;
    type_ = type;
    refreshTypeImage();
}

void DVGroupButton::setGroupButtonState(int state)
{
    if (state == groupButtonState_) return;
    groupButtonState_ = state;
    // While the flag is set, refreshBackgroundImage shows the flash image and stops there, so the
    // new state would not appear.
    flashed_ = false;
    refreshBackgroundImage();
    refreshTypeImage();
}

// The selection is kept in this class's own field and not passed to ui::Button; the drawing here
// reads only that field.
void DVGroupButton::setSelected(bool selected)
{
    if (selected == groupButtonSelected_) return;
    groupButtonSelected_ = selected;
    flashed_ = false;
    refreshBackgroundImage();
    refreshTypeImage();
}

void DVGroupButton::setName(const std::string& name)
{
    name_->setText(name);
    accessibilityLabel = name;
}

void DVGroupButton::setIsEmptyGroup(bool empty)
{
    // Passing false changes nothing, and leaving the empty state goes through setGroupButtonState.
    // No refresh happens here, so the look follows with the next one.
    if (empty) groupButtonState_ = kGroupEmpty;
}

// Holds the flash look until it is switched off. It shares its flag with flash(), which therefore
// does nothing while the button is held on.
void DVGroupButton::setOn(bool on)
{
    if (on == flashed_) return;
    flashed_ = on;
    refreshBackgroundImage();
}

// Lights the button for kFlashLength; a call while it is lit is ignored and does not prolong the
// flash. The button must be owned by a shared pointer, as shared_from_this needs one.
void DVGroupButton::flash()
{
    if (flashed_) return;
    flashed_ = true;
    refreshBackgroundImage();
    // The run loop holds the timer and the timer the button, so a button with a flash pending lives until
    // the flash ends.
    auto self = std::static_pointer_cast<DVGroupButton>(shared_from_this());
    // Common mode lets the timer fire while the user is dragging or scrolling too, so the flash
    // does not get stuck.
    flashTimer_ = foundation::RunLoop::main().scheduleTimer(
        kFlashLength, false, [self] { self->flashTimer(); }, foundation::TimerMode::Common);
}

void DVGroupButton::flashTimer()
{
    foundation::RunLoop::main().invalidateTimer(flashTimer_);
    flashTimer_ = foundation::kInvalidTimerId;
    // Cleared before the refresh, which would otherwise put the flash image up again.
    flashed_ = false;
    refreshBackgroundImage();
}

void DVGroupButton::refreshBackgroundImageData()
{
    const ui::Rect frame = bounds();
    const int group = static_cast<int>(index_);
    const ui::Color color = DVDrawing::getGroupColor(group);
    // Comparing the colour as well as the frame means a group whose colour has changed is redrawn
    // even though its index is the same.
    if (bgImageSelected_ && bgImageColor_ && *bgImageColor_ == color && frame == bgImageFrame_) return;
    bgImageFrame_ = frame;
    bgImageColor_ = color;
    bgImageSelected_ = DVDrawing::imageOfGroupButtonActiveWithPadFrame(frame, group);
    bgImageDim_ = DVDrawing::imageOfGroupButtonInactiveWithPadFrame(frame, group);
    bgImageFlashed_ = DVDrawing::imageOfGroupButtonInactivePlayingWithPadFrame(frame, group);
    // On the first call the outline view does not exist yet; prepareGroupButton then makes it with
    // an image of its own.
    if (selectionImageView_ != nullptr)
        selectionImageView_->setImage(DVDrawing::imageOfOutlineGroupWithFrame(
            {0, 0, frame.width() - 4, frame.height() - 4}, outlineStroke_));
}

void DVGroupButton::refreshBackgroundImage()
{
    if (backgroundView_ == nullptr) return;
    // Only the background changes during a flash; outline, name colour and alpha stay as the last
    // full refresh left them.
    if (flashed_) {
        backgroundView_->setImage(bgImageFlashed_);
        return;
    }
    selectionImageView_->setHidden(!groupButtonSelected_);
    const ui::Rect frame{0, 0, bounds().width(), bounds().height()};
    switch (groupButtonState_) {
    case kGroupNormal:
        backgroundView_->setImage(groupButtonSelected_ ? bgImageSelected_ : bgImageDim_);
        name_->setTextColor(UIColorDVAdditional::groupButtonTextColorMuted());
        name_->setAlpha(selectionAlpha());
        break;
    case kGroupMuted:
        // The mute backgrounds carry no group colour and are drawn afresh on each refresh.
        backgroundView_->setImage(groupButtonSelected_
                                      ? DVDrawing::imageOfGroupButtonMuteActiveWithPadFrame(frame)
                                      : DVDrawing::imageOfGroupButtonMuteInactiveWithPadFrame(frame));
        name_->setTextColor(UIColorDVAdditional::groupButtonTextColorMuted());
        name_->setAlpha(selectionAlpha());
        break;
    case kGroupEmpty:
        // An empty group has no background image at all, just the name in the normal text colour.
        backgroundView_->setImage(nullptr);
        name_->setTextColor(UIColorDVAdditional::groupButtonTextColor());
        break;
    // Any other state leaves the current background in place and only resets the name's colour.
    default:
        name_->setTextColor(UIColorDVAdditional::groupButtonTextColor());
        break;
    }
}

void DVGroupButton::refreshTypeImage()
{
    if (typeImageView_ == nullptr) return;
    const char* name = typeImageName(type_);
    typeImageView_->setImage(name != nullptr ? ui::Image::named(name) : nullptr);
    typeImageView_->setAlpha(selectionAlpha());
    // The icon's frame is computed from its image's size in layoutSubviews, so a new image needs a
    // new layout.
    setNeedsLayout();
}

void DVGroupButton::layoutSubviews()
{
    ui::Button::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    backgroundView_->setFrame({0, 0, w, h});
    // Icon and name are placed from the middle: at 100 x 60, x = 50, a 20-point-high icon sits at
    // (50, 20) and the name starts at 27, 60 wide and 58 high.
    const double x = std::floor(w / 2);
    const ui::Size icon = typeImageView_->image() != nullptr ? typeImageView_->image()->size() : ui::Size{};
    typeImageView_->setFrame({x, std::floor((h - icon.height) / 2), icon.width, icon.height});
    name_->setFrame({x - 23, 0, h, h - 2});
    selectionImageView_->setFrame(bounds());
}
