#pragma once
// The button of one group (A to D): the group letter, an icon for the group's play mode, and a background in
// the group's colour that differs while the button is selected, while the group is muted or empty, and while
// the group sounds; an outline while selected. The owner drives every state; the button only turns state
// into images. The three coloured backgrounds are drawn only when the owner asks
// (refreshBackgroundImageData) and swapped in between. Main thread only.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ui {
struct DeviceProfile;
}

class DVGroupButton : public ui::Button
{
public:
    enum Type : int { kTypePads = 0, kTypeKeys = 1, kTypeAudio = 2 };
    enum State : int { kGroupNormal = 0, kGroupMuted = 1, kGroupEmpty = 2 };
    static constexpr double kFlashLength = 0.2;
    static constexpr double kSelectedAlpha = 0.95;
    static constexpr double kUnselectedAlpha = 0.6;

    // A button as the group panel's layout makes it for the device of `profile` (its outline's stroke).
    DVGroupButton(const ui::DeviceProfile& profile, ui::Rect frame);

    void setType(int type);
    int type() const { return type_; }
    void setGroupButtonState(int state);
    int groupButtonState() const { return groupButtonState_; }
    // Clears the sounding flag when the selection changes; the control's own selected state stays clear.
    void setSelected(bool selected) override;
    bool groupButtonSelected() const { return groupButtonSelected_; }
    void setGroupButtonSelected(bool selected) { groupButtonSelected_ = selected; }
    void setName(const std::string& name);
    bool isEmptyGroup() const { return groupButtonState_ == kGroupEmpty; }
    // YES marks the group empty without a refresh; NO changes nothing.
    void setIsEmptyGroup(bool empty);
    // The sounding background, as the owner polls it.
    void setOn(bool on);
    // 1 while the sounding background shows.
    int flashState() const { return flashed_ ? 1 : 0; }
    // Shows the sounding background for 0.2 s; a running flash is not prolonged.
    void flash();
    void flashTimer();
    std::int64_t index() const { return index_; }
    void setIndex(std::int64_t index) { index_ = index; }

    // Draws the three coloured backgrounds for the present size and the group's colour again; kept as they
    // are while neither changed since the last drawing (every layout pass asks).
    void refreshBackgroundImageData();
    void refreshBackgroundImage();
    void refreshTypeImage();

    void layoutSubviews() override;

    ui::ImageView& backgroundView() const { return *backgroundView_; }
    ui::ImageView& typeImageView() const { return *typeImageView_; }
    ui::ImageView& selectionImageView() const { return *selectionImageView_; }
    ui::Label& nameLabel() const { return *name_; }
    const ui::Ref<ui::Image>& bgImageSelected() const { return bgImageSelected_; }
    const ui::Ref<ui::Image>& bgImageDim() const { return bgImageDim_; }
    const ui::Ref<ui::Image>& bgImageFlashed() const { return bgImageFlashed_; }

private:
    void prepareGroupButton();
    double selectionAlpha() const { return groupButtonSelected_ ? kSelectedAlpha : kUnselectedAlpha; }

    double outlineStroke_;
    foundation::TimerId flashTimer_ = foundation::kInvalidTimerId;
    int type_ = kTypePads;
    bool flashed_ = false;
    std::int64_t index_ = 0;
    ui::Ref<ui::ImageView> backgroundView_;
    ui::Ref<ui::Image> bgImageSelected_;
    ui::Ref<ui::Image> bgImageDim_;
    ui::Ref<ui::Image> bgImageFlashed_;
    // What the three backgrounds were drawn for.
    ui::Rect bgImageFrame_;
    std::optional<ui::Color> bgImageColor_;
    ui::Ref<ui::ImageView> typeImageView_;
    ui::Ref<ui::ImageView> selectionImageView_;
    ui::Ref<ui::Label> name_;
    bool groupButtonSelected_ = false;
    int groupButtonState_ = kGroupNormal;
};
