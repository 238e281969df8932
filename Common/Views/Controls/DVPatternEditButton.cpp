/*
 * Builds a row button in code and turns raw button events into one delegate call. create sets the
 * spacing and offset and then runs awakeFromNib, which builds the views, wires the events and
 * records the title's place; the setters that touch the views need that done first. configure then
 * gives the row its texts and images, fitTitle works out the title's room, and refresh applies the
 * enabled state. During a press the background's highlight doubles as the pressed flag: touch down
 * sets it, leaving the row clears it, and the release is reported only if it is still set.
 */
#include "Common/Views/Controls/DVPatternEditButton.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIImage+DVAdditional.h"
#include "platform/ui/Layouts.h"

#include <algorithm>

namespace {

constexpr double kButtonWidth = 280, kButtonHeight = 44;
// Where the title starts after the icon, and when the row has no icon.
constexpr double kTitleX = 44;
constexpr double kTitleXWithoutIcon = 14;
constexpr double kTitleRightInset = 8;
// A spacing of 0 makes showText call setText without a kern argument.
constexpr double kTabletTextKern = 0, kPhoneTextKern = 0.32;

// Replaces the first match only. With ".png" and "Selected.png", "Foo.png" becomes
// "FooSelected.png"; a name without ".png" comes back unchanged, so both looks then use the same
// image.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

} // namespace

// A frame without a positive width is replaced whole, its origin and height included. No contents
// exist yet: the accessors that return references dereference null pointers until awakeFromNib has
// run.
DVPatternEditButton::DVPatternEditButton(ui::Rect frame)
    : ui::View(frame.size.width > 0 ? frame : ui::Rect(0, 0, kButtonWidth, kButtonHeight))
{}

ui::Ref<DVPatternEditButton> DVPatternEditButton::create(const ui::DeviceProfile& profile, ui::Rect frame,
                                                         double leftOffset)
{
    auto button = ui::make<DVPatternEditButton>(frame);
    // The spacing and the offset go in before awakeFromNib, which applies the offset to the
    // container that one time; a later setLeftOffset changes only the stored number.
    button->m_textKern = textKern(profile);
    button->setLeftOffset(static_cast<float>(leftOffset));
    button->awakeFromNib();
    return button;
}

double DVPatternEditButton::textKern(const ui::DeviceProfile& profile)
{
    return ui::variantMetrics<double>(profile, ui::tabletAndPhones(kTabletTextKern, kPhoneTextKern));
}

void DVPatternEditButton::registerLayout()
{
    // The static's initializer runs once, so repeated calls do not add the layout again.
    static const bool registered = [] {
        ui::layouts().addCell<DVPatternEditButton>(
            kLayoutName,
            [](ui::LayoutContext& ctx) {
                auto button = create(ctx.profile(), {0, 0, kButtonWidth, kButtonHeight});
                ctx.outlet("bkgImage", button->m_bkgImage, button->m_bkgImage);
                ctx.outlet("icon", button->m_icon, button->m_icon);
                ctx.outlet("titleLabel", button->m_titleLabel, button->m_titleLabel);
                ctx.outlet("sufixLabel", button->m_sufixLabel, button->m_sufixLabel);
                ctx.outlet("arrowImage", button->m_arrowImage, button->m_arrowImage);
                ctx.outlet("overlayImage", button->m_overlayImage, button->m_overlayImage);
                ctx.outlet("bkgButton", button->m_bkgButton, button->m_bkgButton);
                ctx.weakOutlet("containerView", button->m_containerView, button->m_containerView);
                return button;
            },
            {"bkgImage", "icon", "titleLabel", "sufixLabel", "arrowImage", "overlayImage", "bkgButton",
             "containerView"});
        return true;
    }();
    (void)registered;
}

// The row's contents: background, overlay, icon, title, suffix and arrow in a container, and a clear button
// over all of it that takes the touches.
void DVPatternEditButton::buildContents()
{
    // The frames below are worked out from the size at this moment; later changes of size are left
    // to the autoresizing masks.
    const double w = bounds().width(), h = bounds().height();
    auto root = ui::make<ui::View>(ui::Rect(0, 0, w, h));
    root->setBackgroundColor(ui::Color::clear());
    root->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_bkgImage = ui::make<ui::ImageView>(ui::Rect(0, 0, w, h));
    m_bkgImage->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(m_bkgImage);
    auto container = ui::make<ui::View>(ui::Rect(0, 0, w, h));
    container->setBackgroundColor(ui::Color::clear());
    container->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(container);
    // A plain pointer without ownership: it stays valid because the container remains among the
    // root's subviews.
    m_containerView = container.get();
    m_overlayImage = ui::make<ui::ImageView>(ui::Rect(0, 0, w, h));
    m_overlayImage->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_overlayImage->setAlpha(0);
    container->addSubview(m_overlayImage);
    m_icon = ui::make<ui::ImageView>(ui::Rect(8, (h - 28) / 2, 28, 28));
    m_icon->setContentMode(ui::ContentMode::Center);
    m_icon->setAutoresizingMask(ui::kFlexibleTopMargin | ui::kFlexibleBottomMargin);
    container->addSubview(m_icon);
    // The title starts after the icon whatever the row's width: a width below the length's and the arrow's
    // room would be a negative one, which a frame turns into a title over the icon.
    m_titleLabel = ui::make<ui::Label>(ui::Rect(kTitleX, (h - 22) / 2, std::max(0.0, w - 130), 22));
    // In a row 280 wide the title spans 44 to 194, the suffix 194 to 246 and the arrow 250 to 270,
    // so the three do not overlap.
    m_sufixLabel = ui::make<ui::Label>(ui::Rect(w - 86, (h - 22) / 2, 52, 22));
    for (const auto& label : {m_titleLabel, m_sufixLabel}) {
        label->setBackgroundColor(ui::Color::clear());
        label->setOpaque(false);
        label->setFont(ui::Font::named("HelveticaNeue", 16));
        label->setTextColor(UIColorDVAdditional::textEnabledColor());
        container->addSubview(label);
    }
    m_titleLabel->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleTopMargin |
                                      ui::kFlexibleBottomMargin);
    m_sufixLabel->setTextAlignment(ui::TextAlignment::Right);
    m_sufixLabel->setTextColor(ui::Color::fromWhite(0.6));
    m_sufixLabel->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleTopMargin |
                                      ui::kFlexibleBottomMargin);
    m_arrowImage = ui::make<ui::ImageView>(ui::Rect(w - 30, (h - 24) / 2, 20, 24));
    m_arrowImage->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleTopMargin |
                                      ui::kFlexibleBottomMargin);
    container->addSubview(m_arrowImage);
    m_bkgButton = ui::make<ui::Button>(ui::Rect(0, 0, w, h));
    m_bkgButton->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(m_bkgButton);
    addSubview(root);
}

void DVPatternEditButton::awakeFromNib()
{
    // A second run would stack another set of views on the first and lose the recorded title
    // place.
    if (m_awake) return;
    m_awake = true;
    setBackgroundColor(ui::Color::clear());
    buildContents();
    // Leaving the row counts as a cancel, so a release outside it finds the highlight off and
    // reports nothing.
    m_bkgButton->addTarget(ui::action(this, &DVPatternEditButton::buttonCancel),
                           ui::kTouchCancel | ui::kTouchUpOutside | ui::kTouchDragExit |
                               ui::kTouchDragOutside);
    // Sliding back in lights the row again, so a release after that counts as a press.
    m_bkgButton->addTarget(ui::action(this, &DVPatternEditButton::buttonTouchDown),
                           ui::kTouchDown | ui::kTouchDragEnter);
    m_bkgButton->addTarget(ui::action(this, &DVPatternEditButton::buttonPressed), ui::kTouchUpInside);
    m_enabled = true;
    const ui::Rect c = m_containerView->frame();
    // The offset moves the left edge and leaves the right edge in place: with width 280 and offset
    // 10 the container runs from 10 to 280, 270 wide.
    m_containerView->setFrame({m_leftOffset, c.y(), c.width() - m_leftOffset, c.height()});
    m_arrowImage->setContentMode(ui::ContentMode::Center);
    // Read after the container has taken its final width, since the title's flexible width can
    // change with it. fitTitle measures from these two values, not from the title's current frame,
    // so repeated calls do not drift.
    m_titleOriginalX = m_titleLabel->frame().x();
    m_titleOriginalWidth = m_titleLabel->frame().width();
}

void DVPatternEditButton::configure(const std::string& title, const std::optional<std::string>& icon,
                                    const std::string& background, bool arrow)
{
    // Stored first because fitTitle and refresh, both called below, decide by this path whether
    // the row has an icon.
    m_iconImagePath = icon.value_or("");
    setTitle(title);
    m_bkgImage->setImage(UIImageDVAdditional::stretchableImageNamed(background));
    // The lit background is found by adding "Selected" to the name as given, so `background` has
    // to come without an extension, unlike the icon's name.
    m_bkgImage->setHighlightedImage(UIImageDVAdditional::stretchableImageNamed(background + "Selected"));
    if (icon && !icon->empty()) {
        m_icon->setImage(ui::Image::named(*icon));
        m_icon->setHighlightedImage(ui::Image::named(replaced(*icon, ".png", "Selected.png")));
    } else {
        m_icon->setImage(nullptr);
        m_icon->setHighlightedImage(nullptr);
    }
    // fitTitle reads this flag, so it is set before the call. setArrow afterwards only refreshes
    // the images and colours; it does not fit the title again.
    m_arrow = arrow;
    fitTitle();
    setArrow(arrow);
}

void DVPatternEditButton::fitTitle()
{
    // The title starts after the icon (or at the left inset without one) and keeps clear of the length
    // and the arrow only on a button that shows them: a half-width button without them has room for its
    // whole title.
    if (!m_containerView || !m_titleLabel) return;
    const bool icon = !m_iconImagePath.empty();
    const double x = icon ? m_titleOriginalX : kTitleXWithoutIcon;
    // In a container 280 wide with the title recorded at 44 to 194, an arrow or a suffix ends the
    // title at 194: 150 wide with an icon, 180 without. With neither, it ends at 272: 228 wide
    // with an icon, 258 without.
    const double right = m_arrow || !m_sufix.empty() ? m_titleOriginalX + m_titleOriginalWidth
                                                     : m_containerView->bounds().width() - kTitleRightInset;
    const ui::Rect t = m_titleLabel->frame();
    m_titleLabel->setFrame({x, t.y(), std::max(0.0, right - x), t.height()});
}

void DVPatternEditButton::showText(ui::Label& label, const std::string& text)
{
    if (m_textKern > 0)
        label.setText(text, m_textKern);
    else
        label.setText(text);
}

void DVPatternEditButton::setTitle(const std::string& title)
{
    m_title = title;
    showText(*m_titleLabel, title);
}

// The title is fitted again because a suffix that appears or goes away changes how far right the
// title may reach.
void DVPatternEditButton::setSufix(const std::string& sufix)
{
    m_sufix = sufix;
    showText(*m_sufixLabel, sufix);
    if (m_awake) fitTitle();
}

void DVPatternEditButton::setArrow(bool arrow)
{
    m_arrow = arrow;
    refresh();
}

void DVPatternEditButton::setEnabled(bool enabled)
{
    m_enabled = enabled;
    refresh();
}

// Puts the enabled state on the arrow, the title and the icon. It reads only stored state, so it
// can be repeated freely once the views exist.
void DVPatternEditButton::refresh()
{
    m_arrowImage->setImage(
        m_arrow ? ui::Image::named(m_enabled ? "NavigationMarkArrow" : "NavigationMarkArrowDisabled")
                : nullptr);
    m_titleLabel->setTextColor(m_enabled ? UIColorDVAdditional::textEnabledColor()
                                         : UIColorDVAdditional::textDisabledColor());
    // A row without an icon stops here, as there is no name to derive a disabled look from.
    // Otherwise "Foo.png" turns into "FooDisabled.png" while the row is disabled; the highlighted
    // image stays as configure set it.
    if (m_iconImagePath.empty()) return;
    m_icon->setImage(
        ui::Image::named(m_enabled ? m_iconImagePath : replaced(m_iconImagePath, ".png", "Disabled.png")));
}

// Lights the background directly, whether or not the row is enabled; buttonPressed reads
// m_selected to leave that light on.
void DVPatternEditButton::setSelected(bool selected)
{
    m_selected = selected;
    m_bkgImage->setHighlighted(selected);
    m_icon->setHighlighted(selected);
}

void DVPatternEditButton::setOverlay(bool overlay)
{
    m_overlay = overlay;
    m_overlayImage->setAlpha(overlay ? 1 : 0);
}

// The left edge stays put, so the icon grows to the right; the title does not move to make room.
void DVPatternEditButton::extendIconWidthTo(double width)
{
    const ui::Rect f = m_icon->frame();
    m_icon->setFrame({f.origin, {width, f.height()}});
}

void DVPatternEditButton::buttonTouchDown()
{
    // A disabled row does not light up.
    m_bkgImage->setHighlighted(m_enabled);
}

void DVPatternEditButton::buttonCancel()
{
    m_bkgImage->setHighlighted(false);
}

void DVPatternEditButton::buttonPressed()
{
    // The highlight tells whether the press is still alive: buttonTouchDown sets it on an enabled
    // row and buttonCancel clears it. m_enabled is checked too, since the row may have been
    // disabled during the press.
    if (!m_bkgImage->isHighlighted() || !m_enabled) return;
    if (m_delegate) m_delegate->patternEditButtonTouchEnd(tag);
    // m_selected is read after the delegate call, so a row that the delegate selects in response
    // stays lit. The button therefore has to outlive that call.
    if (!m_selected) m_bkgImage->setHighlighted(false);
}
