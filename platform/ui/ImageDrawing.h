#pragma once
// Drawing an Image with Cairo (internal to the layer): scaled, as nine slices, tiled, or as a template.
#include "platform/ui/Image.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace ui::drawing {

// Draws the image into `rect` (user space of cr) with cr's operator.
void drawImage(cairo_t* cr, const Image& image, const Rect& rect);

// The source and destination rectangles of the nine slices (row-major from the top left); source in
// device pixels of the image, destination in points. Slices of zero size are left out.
struct Slice
{
    Rect source;
    Rect dest;
};
std::vector<Slice> nineSlices(const Image& image, const Rect& rect);

} // namespace ui::drawing
