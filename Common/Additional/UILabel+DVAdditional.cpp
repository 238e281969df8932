/*
 * Sets kerned text and switches outlined labels between their selected and unselected looks. The
 * shorter setSelectedStyle overloads only fill in arguments for the full one.
 */
#include "Common/Additional/UILabel+DVAdditional.h"

#include "platform/ui/Application.h"

namespace UILabelDVAdditional {

void setTextWithKern(ui::Label& label, const std::optional<std::string>& text, double kern)
{
    if (!text) return;
    label.setText(*text, kern);
}

bool textWillTruncate(const ui::Label& label)
{
    return label.textWillTruncate();
}

void setSelectedStyle(ui::OutlinedLabel& label, bool selected, const ui::Color& color, bool useBevel,
                      bool useBlur)
{
    // Both branches below set the same text, shadow and stroke properties, so a label can be
    // switched back and forth without keeping traces of the other look. A property added to one
    // branch needs its counterpart in the other.
    label.setStrokePosition(ui::StrokePosition::Outside);
    if (selected) {
        label.setTextColor(color);
        label.setShadowColor(color);
        label.setShadowOffset({0, 0});
        label.setShadowBlur(useBlur ? 17 : 0);
        // The stroke is the colour at a fifth of its brightness: a red of 1 becomes 0.2. The bevel
        // flag has no effect while selected, nor the blur flag while unselected.
        label.setStrokeColor({color.red * 0.2, color.green * 0.2, color.blue * 0.2, 0.85});
        label.setStrokeSize(1);
        return;
    }
    const bool pad = ui::Application::shared().idiom() == ui::Idiom::Pad;
    label.setTextColor(pad ? ui::Color::fromWhite(1, 0.6) : ui::Color::from255(193, 193, 193));
    if (useBevel) {
        label.setShadowColor(ui::Color::black().withAlpha(0.5));
        label.setShadowOffset({0, -1});
    } else {
        label.setShadowColor(std::nullopt);
        label.setShadowOffset({0, 0});
    }
    label.setShadowBlur(0);
    label.setStrokeColor(ui::Color::clear());
    label.setStrokeSize(0);
}

void setSelectedStyle(ui::OutlinedLabel& label, bool selected)
{
    setSelectedStyle(label, selected, ui::Color::white(), true, true);
}

void setSelectedStyle(ui::OutlinedLabel& label, bool selected, const ui::Color& color)
{
    setSelectedStyle(label, selected, color, false, false);
}

} // namespace UILabelDVAdditional
