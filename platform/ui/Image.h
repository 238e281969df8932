#pragma once
// An immutable bitmap at a scale (device pixels per point), with optional cap insets (nine-slice drawing)
// and template rendering. Images come from the resources by name (SVG drawn at the screen's scale, PNG,
// JPEG), from files or bytes, or from an ImageContext. Main thread only.
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Ref.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

enum class ResizingMode { Stretch, Tile };

// How one image masks another or clips a context: by the mask's alpha, or (for opaque grey masks) by its
// inverse luminance, so white hides and black shows.
enum class MaskMode { Alpha, InverseLuminance };

class Image
{
public:
    // Takes one reference to an ARGB32 image surface (premultiplied, as cairo keeps it).
    Image(cairo_surface_t* surface, double scale, bool opaque = false);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // The resources' "images" folder is searched for the name with ".svg", "@<scale>x.png", ".png" and
    // ".jpg" (a ".png" or ".jpg" ending on the name is ignored). SVG is drawn at the main screen's scale. A
    // missing or unreadable name gives nullptr and is recorded in missingNames(). Results, misses included,
    // are cached per name, so a missing name costs one lookup.
    static Ref<Image> named(std::string_view name);
    // Every name named() could not serve since the last clearMissingNames(), sorted. Screen tests and the
    // layout check fail on any.
    static std::vector<std::string> missingNames();
    static void clearMissingNames();
    // True when named() would find a file for the name (no decoding).
    static bool namedExists(std::string_view name);
    static void clearNamedCache();
    // True when named() has already looked the name up (found or not) since the last clearNamedCache().
    static bool namedIsCached(std::string_view name);
    // A PNG, JPEG or SVG file; scale 0 means the main screen's scale for SVG and 1 for bitmaps, unless the
    // file name carries "@2x" or "@3x". nullptr when the file cannot be read.
    static Ref<Image> fromFile(const std::string& path, double scale = 0);
    // PNG or JPEG bytes (recognised by their signature) at the given scale.
    static Ref<Image> fromData(std::span<const std::uint8_t> bytes, double scale = 1);

    Size size() const; // in points
    double scale() const { return m_scale; }
    int pixelWidth() const;
    int pixelHeight() const;
    // True when every pixel is opaque (JPEG, opaque contexts).
    bool isOpaque() const { return m_opaque; }

    EdgeInsets capInsets() const { return m_capInsets; }
    ResizingMode resizingMode() const { return m_resizingMode; }
    bool isResizable() const { return m_capInsets != EdgeInsets{}; }
    // A copy sharing the pixels that draws as nine slices: the caps keep their size, the centre stretches
    // or tiles. When the caps cover the whole image, the row and column where they meet are stretched.
    Ref<Image> resizable(const EdgeInsets& capInsets, ResizingMode mode = ResizingMode::Stretch) const;

    bool isTemplate() const { return m_template; }
    // A copy whose drawing uses only the alpha, painted in the tint colour.
    Ref<Image> withTemplateTint(const Color& tint) const;
    const Color& templateTint() const { return m_tint; }

    // This image with `mask` laid over its bounds (stretched to them) as the mask mode says.
    Ref<Image> masked(const Image& mask, MaskMode mode) const;

    // The unpremultiplied colour of the device pixel (px, py); clear outside the image.
    Color pixel(int px, int py) const;
    // The pixel under a point.
    Color colorAt(Point p) const;

    bool writePng(const std::string& path) const;
    cairo_surface_t* surface() const { return m_surface; }

private:
    Ref<Image> copyAttributes() const;

    cairo_surface_t* m_surface;
    double m_scale;
    bool m_opaque = false;
    EdgeInsets m_capInsets;
    ResizingMode m_resizingMode = ResizingMode::Stretch;
    bool m_template = false;
    Color m_tint;
};

} // namespace ui
