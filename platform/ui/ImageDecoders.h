#pragma once
// Decoders behind Image (internal to the layer): PNG through cairo, JPEG through libjpeg-turbo, SVG through
// librsvg. Every surface returned is a new ARGB32 image surface owned by the caller.
#include "platform/ui/Image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ui::decoders {

bool readFile(const std::string& path, std::vector<std::uint8_t>& out);
// PNG or JPEG by signature; nullptr for anything else or a damaged file. `opaque` is set for JPEG.
cairo_surface_t* decodeBitmap(std::span<const std::uint8_t> bytes, bool& opaque);
// The document at its intrinsic size (1 SVG pixel = 1 point) drawn at `scale`; nullptr on failure.
cairo_surface_t* renderSvgFile(const std::string& path, double scale);
// An A8 surface of the same pixel size holding the mask's coverage in the given mode.
cairo_surface_t* maskSurface(cairo_surface_t* mask, MaskMode mode);

} // namespace ui::decoders
