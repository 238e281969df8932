#pragma once
// Pango behind Text.h and GraphicsContext::drawText (internal to the layer).
#include "platform/ui/Text.h"

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;

namespace ui::text {

// The layer's Pango context on its private font set (the web view lays out its own text on it).
PangoContext* sharedContext();
// The family every font falls back to.
const char* fallbackFamily();

// Draws the text from the top of `rect` into cr in the current user space: wrapped to the rectangle's
// width, aligned in it, cut at its edges. The source colour and stroke come from the style.
void drawText(cairo_t* cr, std::string_view text, const Rect& rect, const TextStyle& style);

} // namespace ui::text
