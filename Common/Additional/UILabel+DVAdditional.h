#pragma once
// Label additions: kerned text, the truncation test, and the selected and unselected looks of outlined
// labels.
#include "platform/ui/Label.h"

#include <optional>
#include <string>

namespace UILabelDVAdditional {

// The text with the kern over the whole string; nullopt leaves the label as it is.
void setTextWithKern(ui::Label& label, const std::optional<std::string>& text, double kern);
// True when the text, wrapped with the label's font and line-break mode at its bounds width, needs more
// height than its bounds.
bool textWillTruncate(const ui::Label& label);

// Selected: text and glow in `color` (blur 17 when `useBlur`), a dark stroke outside; unselected: grey text
// (grey 193 on phones, white at 0.6 on tablets), a bevel shadow when `useBevel`, no stroke.
void setSelectedStyle(ui::OutlinedLabel& label, bool selected, const ui::Color& color, bool useBevel,
                      bool useBlur);
// White, bevel and blur on.
void setSelectedStyle(ui::OutlinedLabel& label, bool selected);
// The colour, bevel and blur off.
void setSelectedStyle(ui::OutlinedLabel& label, bool selected, const ui::Color& color);

} // namespace UILabelDVAdditional
