/*
 * Fills a button's images, title and colours for its control states from base names. There are two
 * naming schemes: suffixes such as "Touch" and "Down", and the on/off set that loadOnOff gathers
 * and applyOnOff assigns. The foreground and background setters share that pair and differ only in
 * the setter they pass in. The layout attributes forward to the same two functions and keep no
 * name.
 */
#include "Common/Additional/UIButton+DVAdditional.h"

#include "Common/Additional/UIColor+DVAdditional.h"

namespace UIButtonDVAdditional {

namespace {

// The result may be null when no such image exists, so callers test it before using it.
ui::Ref<ui::Image> named(std::string_view base, std::string_view suffix)
{
    return ui::Image::named(std::string(base) + std::string(suffix));
}

struct OnOffImages
{
    ui::Ref<ui::Image> off, offPressed, on, onPressed, disabled;
};

OnOffImages loadOnOff(std::string_view name)
{
    OnOffImages i{named(name, "_off"), named(name, "_off_pressed"), named(name, "_on"),
                  named(name, "_on_pressed"), named(name, "_disabled")};
    if (!i.offPressed) i.offPressed = i.off;
    if (!i.onPressed) i.onPressed = i.on;
    return i;
}

// Holds the one mapping from images to states, so icon and background cannot drift apart. Selected
// and highlighted are flags, and their combination is set as a state of its own.
template <class Set> void applyOnOff(const OnOffImages& i, Set set)
{
    set(i.off, ui::kStateNormal);
    set(i.on, ui::kStateSelected);
    set(i.offPressed, ui::kStateHighlighted);
    set(i.onPressed, ui::kStateSelected | ui::kStateHighlighted);
    set(i.disabled, ui::kStateDisabled);
}

} // namespace

void setImagesForAllStates(ui::Button& button, std::string_view name)
{
    button.setImage(named(name, ""), ui::kStateNormal);
    button.setImage(named(name, "Touch"), ui::kStateHighlighted);
    button.setImage(named(name, "Down"), ui::kStateSelected);
    button.setImage(named(name, "DownTouch"), ui::kStateSelected | ui::kStateHighlighted);
    button.setImage(named(name, "Disabled"), ui::kStateDisabled);
}

void setResizeableImagesForAllStatesForeground(ui::Button& button, std::string_view name)
{
    applyOnOff(loadOnOff(name),
               [&](const ui::Ref<ui::Image>& img, unsigned state) { button.setImage(img, state); });
}

void setResizeableImagesForAllStatesBackground(ui::Button& button, std::string_view name)
{
    applyOnOff(loadOnOff(name), [&](const ui::Ref<ui::Image>& img, unsigned state) {
        // A missing image has no resizable form, so null is passed in its place.
        button.setBackgroundImage(img ? img->resizable({10, 10, 10, 10}, ui::ResizingMode::Stretch) : nullptr,
                                  state);
    });
}

// The two names are independent, so one background can serve buttons with different icons.
void setResizeableImagesForAllStates(ui::Button& button, std::string_view foreground,
                                     std::string_view background)
{
    setResizeableImagesForAllStatesForeground(button, foreground);
    setResizeableImagesForAllStatesBackground(button, background);
}

void setIconImageName(ui::Button& button, std::string_view name)
{
    setResizeableImagesForAllStatesForeground(button, name);
}

void setBackgroundImageName(ui::Button& button, std::string_view name)
{
    setResizeableImagesForAllStatesBackground(button, name);
}

// Returns the same fixed marker whatever was set, so it cannot be used to copy or compare buttons.
std::string iconImageName(const ui::Button&)
{
    return std::string(kUnstoredName);
}

std::string backgroundImageName(const ui::Button&)
{
    return std::string(kUnstoredName);
}

void setDialogStyle(ui::Button& button, std::string_view style, const std::string& title, double inset,
                    std::string_view textStyle)
{
    const ui::Ref<ui::Image> normal = named(style, "");
    const ui::Ref<ui::Image> touch = named(style, "Touch");
    // Both take the caps measured on the first image.
    const double right = normal ? normal->size().width - inset - 1 : 0;
    // The right cap leaves a column one point wide to stretch: with a width of 40 and an inset of
    // 12, right is 40 - 12 - 1 = 27, and 12 + 27 = 39. An inset above width - 1 would make it
    // negative. Without a normal image, right is 0.
    const ui::EdgeInsets caps{5, inset, 10, right};
    const auto bgNormal = normal ? normal->resizable(caps) : nullptr;
    const auto bgTouch = touch ? touch->resizable(caps) : nullptr;
    button.setBackgroundImage(bgNormal, ui::kStateNormal);
    button.setBackgroundImage(bgTouch, ui::kStateHighlighted);
    // Disabled shares the pressed background, so the title colours set below are what tells the
    // two states apart.
    button.setBackgroundImage(bgTouch, ui::kStateDisabled);
    button.setTitle(title, ui::kStateNormal);
    button.setTitle(title, ui::kStateHighlighted);
    // textStyle is appended to the family name, so it must be a face name as the font uses it,
    // such as "Bold".
    button.setTitleFont(ui::Font::named("HelveticaNeue-" + std::string(textStyle), 16));
    button.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
    button.setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
    button.setTitleColor(UIColorDVAdditional::buttonGreyTextColorDisabled(), ui::kStateDisabled);
    button.setTitleEdgeInsets({-1, 0, 0, 0});
}

} // namespace UIButtonDVAdditional
