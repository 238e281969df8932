/*
 * Shows one pattern slot as a stack of child views and switches it between a filled and an empty
 * look. setEmpty swaps the views, setSelected styles the filled look and setHighlighted picks the
 * background, all going by the same empty flag. Colour, group mode and notes are passed on to the
 * miniature, which does its own drawing. The tag has to be set before a slot is filled, because
 * the number shown is read from it at that moment.
 */
#include "Common/Views/Controls/DVPatternSelectButton.h"

#include "Common/Additional/UILabel+DVAdditional.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"

#include <cmath>
#include <string>

namespace {

// Each grey is darker than the one before, so a press shows on a filled and on an empty slot
// alike.
const ui::Color kFilled = ui::Color::fromWhite(35.0 / 255.0);
const ui::Color kEmpty = ui::Color::fromWhite(26.0 / 255.0);
const ui::Color kPressed = ui::Color::fromWhite(18.0 / 255.0);
// The slot number's type size and the miniature's side, larger on the largest tablet.
constexpr DVPatternSelectButton::Metrics kTabletSlot{.fontSize = 17, .iconSide = 27};
constexpr DVPatternSelectButton::Metrics kLargeTabletSlot{.fontSize = 17, .iconSide = 41};
constexpr DVPatternSelectButton::Metrics kPhoneSlot{.fontSize = 15, .iconSide = 27};

} // namespace

DVPatternSelectButton::DVPatternSelectButton(const ui::DeviceProfile& profile, ui::Rect frame)
    : ui::Button(frame), m_metrics(ui::variantMetrics<Metrics>(profile, {{"", kTabletSlot},
                                                                         {"Pro", kLargeTabletSlot},
                                                                         {"5", kPhoneSlot},
                                                                         {"6", kPhoneSlot},
                                                                         {"6Plus", kPhoneSlot}}))
{
    // Runs once m_metrics is initialised, since the label's font and the miniature's frame are
    // taken from it.
    setupLayout(profile);
}

void DVPatternSelectButton::setupLayout(const ui::DeviceProfile& profile)
{
    setBackgroundColor(kFilled);
    m_selectedBar = ui::make<ui::View>();
    m_selectedBar->setBackgroundColor(ui::Color::black());
    m_selectedBarHighlight = ui::make<ui::View>();
    m_selectedBarHighlight->setBackgroundColor(m_patternLabelColor);
    m_selectedBar->addSubview(m_selectedBarHighlight);
    addSubview(m_selectedBar);
    m_patternLabel = ui::make<ui::OutlinedLabel>(ui::Rect(4, -1, bounds().width(), 21));
    m_patternLabel->setTextAlignment(ui::TextAlignment::Left);
    m_patternLabel->setFont(ui::Font::named("HelveticaNeue-Light", m_metrics.fontSize));
    m_patternLabel->setTextColor(ui::Color::white().withAlpha(0.8));
    m_patternLabel->setUserInteractionEnabled(false);
    addSubview(m_patternLabel);
    m_emptyImage = ui::make<ui::ImageView>(ui::Image::named("duplicate_icon.png"));
    m_emptyImage->setUserInteractionEnabled(false);
    addSubview(m_emptyImage);
    m_icon = ui::make<DVPatternSelectIcon>(profile);
    addSubview(m_icon);
    // Needs the bar, the empty image and the miniature to exist already, as it dereferences them
    // without a check.
    refreshLayout();
    m_icon->setColor(m_patternLabelColor);
    // The slot starts out as not empty, so this call runs through and sets the unselected font,
    // label style and hidden bar.
    setSelected(false);
}

void DVPatternSelectButton::refreshLayout()
{
    const double w = bounds().width(), h = bounds().height();
    // With h = 60 the bar covers y 57 to 60 and the highlight y 58 to 60, which leaves a one-point
    // black line above the colour.
    m_selectedBar->setFrame({0, h - 3, w, 3});
    m_selectedBarHighlight->setFrame({0, 1, w, 2});
    // Without an image the size is zero and the view collapses to a point at the centre.
    const ui::Size e = m_emptyImage->image() ? m_emptyImage->image()->size() : ui::Size{};
    m_emptyImage->setFrame(
        {std::floor(w / 2 - e.width / 2), std::floor(h / 2 - e.height / 2), e.width, e.height});
    const double k = m_metrics.iconSide;
    // Rounding keeps the miniature on whole coordinates: w = 80 and k = 27 give 26.5, which
    // becomes 27.
    m_icon->setFrame({std::round(w / 2 - k / 2), std::round(h / 2 - k / 2), k, k});
}

void DVPatternSelectButton::setHighlighted(bool highlighted)
{
    ui::Button::setHighlighted(highlighted);
    setBackgroundColor(highlighted ? kPressed : m_isEmpty ? kEmpty : kFilled);
}

void DVPatternSelectButton::setSelected(bool selected)
{
    ui::Button::setSelected(selected);
    // While empty, only the base class takes the new state; setEmpty(false) applies it later
    // through isSelected().
    if (m_isEmpty) return;
    UILabelDVAdditional::setSelectedStyle(*m_patternLabel, selected, m_patternLabelColor);
    m_icon->setActive(selected);
    m_patternLabel->setFont(
        ui::Font::named(selected ? "HelveticaNeue-Medium" : "HelveticaNeue-Light", m_metrics.fontSize));
    m_selectedBar->setHidden(!selected);
}

void DVPatternSelectButton::setEmpty(bool empty, bool noPatternSelected)
{
    m_isEmpty = empty;
    if (empty) {
        setBackgroundColor(kEmpty);
        m_selectedBar->setHidden(true);
        m_patternLabel->setHidden(true);
        m_icon->setHidden(true);
        m_emptyImage->setImage(ui::Image::named(noPatternSelected ? "add_icon.png" : "duplicate_icon.png"));
        m_emptyImage->setHidden(false);
        // The image has just been changed and its frame follows the image's size, so it is centred
        // again.
        refreshLayout();
        return;
    }
    setBackgroundColor(kFilled);
    // Must follow the change of m_isEmpty, or setSelected would return early and the bar hidden by
    // the empty look would not come back.
    setSelected(isSelected());
    m_patternLabel->setHidden(false);
    m_icon->setHidden(false);
    m_emptyImage->setHidden(true);
    m_patternLabel->setText(std::to_string(tag + 1));
}

void DVPatternSelectButton::setActive(bool active)
{
    setEnabled(active);
    // Only the empty slot's icon is dimmed here. The miniature's own setActive means selected and
    // is driven by setSelected.
    m_emptyImage->setAlpha(active ? 1 : 0.5);
}

void DVPatternSelectButton::setColor(const ui::Color& color)
{
    m_patternLabelColor = color;
    UILabelDVAdditional::setSelectedStyle(*m_patternLabel, isSelected(), color);
    m_selectedBarHighlight->setBackgroundColor(color);
    m_icon->setColor(color);
}

void DVPatternSelectButton::setGroupMode(std::int32_t mode)
{
    // Set the mode before the notes: the recording badge takes its fill from the flags that arrive
    // while audio mode is on.
    m_icon->setGroupMode(mode);
}

void DVPatternSelectButton::setActiveNotes(std::vector<bool> notes)
{
    m_icon->updateWithBools(std::move(notes));
}
