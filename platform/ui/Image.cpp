/*
 * Finds, decodes, caches and derives bitmaps held in cairo surfaces. A name goes through
 * findNamedFile to fromFile, which draws an SVG or hands a bitmap's bytes to fromData, and the
 * result is kept in one shared cache that is valid for a single screen scale. The resizable and
 * tinted variants are new objects over the same surface, each with its own reference, while
 * masked() draws a new surface.
 */
#include "platform/ui/Image.h"

#include "platform/foundation/Sandbox.h"
#include "platform/ui/ImageDecoders.h"
#include "platform/ui/Screen.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace ui {

namespace {

// The scale of 0 makes the first named() call adopt the screen's scale. The failed names are kept
// apart from the images, so emptying the cache does not lose them. The std::less<> comparators
// allow lookups by string_view without building a string.
struct NamedCache
{
    double scale = 0;
    std::map<std::string, Ref<Image>, std::less<>> images; // a null entry is a remembered miss
    std::set<std::string, std::less<>> missing;
};

NamedCache& namedCache()
{
    static NamedCache cache;
    return cache;
}

std::string_view stripExtension(std::string_view name)
{
    for (std::string_view ext : {".png", ".jpg", ".jpeg", ".svg"})
        if (name.size() > ext.size() && name.ends_with(ext)) return name.substr(0, name.size() - ext.size());
    return name;
}

// The file serving a name at a scale, or an empty string.
std::string findNamedFile(std::string_view name, double scale)
{
    // Refusing a leading slash and ".." anywhere in the name keeps the lookup under the images
    // folder; names with subfolders still work.
    if (name.empty() || name.find("..") != std::string_view::npos || name.front() == '/') return {};
    const std::string base = foundation::resourcesPath() + "/images/" + std::string(stripExtension(name));
    const int whole = static_cast<int>(std::lround(scale));
    std::vector<std::string> candidates{base + ".svg"};
    // Sharp enough versions come before those that need enlarging or shrinking. At scale 2 the
    // order is .svg, @2x.png, .png, @3x.png, .jpg; at scale 3 it is .svg, @3x.png, @2x.png, .png,
    // .jpg.
    for (int s = std::max(whole, 1); s >= 2; --s)
        candidates.push_back(base + "@" + std::to_string(s) + "x.png");
    candidates.push_back(base + ".png");
    for (int s = whole + 1; s <= 3; ++s) candidates.push_back(base + "@" + std::to_string(s) + "x.png");
    candidates.push_back(base + ".jpg");
    std::error_code ec;
    // With the error code overload, a path that cannot be examined counts as no file instead of
    // throwing.
    for (const std::string& c : candidates)
        if (std::filesystem::is_regular_file(c, ec)) return c;
    return {};
}

double scaleFromFileName(const std::string& path)
{
    const std::string stem = std::filesystem::path(path).stem().string();
    if (stem.ends_with("@3x")) return 3;
    if (stem.ends_with("@2x")) return 2;
    return 1;
}

} // namespace

// A scale of zero or less becomes 1, because size() divides by it.
Image::Image(cairo_surface_t* surface, double scale, bool opaque)
    : m_surface(surface), m_scale(scale > 0 ? scale : 1), m_opaque(opaque)
{}

Image::~Image()
{
    cairo_surface_destroy(m_surface);
}

Ref<Image> Image::named(std::string_view name)
{
    NamedCache& cache = namedCache();
    const double scale = Screen::main().scale;
    if (cache.scale != scale) {
        cache.images.clear();
        cache.scale = scale;
    }
    if (auto it = cache.images.find(name); it != cache.images.end()) return it->second;
    const std::string file = findNamedFile(name, scale);
    // Passing 0 for a bitmap lets fromFile take the scale from the file name: a 90 pixel wide
    // "@3x" file is 30 points wide even on a screen of scale 2.
    Ref<Image> img = file.empty() ? nullptr : fromFile(file, file.ends_with(".svg") ? scale : 0);
    // This covers both a name without a file and a file that does not decode. The null is cached
    // below too, so the next call returns before searching the disk.
    if (!img) cache.missing.emplace(name);
    cache.images.emplace(std::string(name), img);
    return img;
}

std::vector<std::string> Image::missingNames()
{
    const auto& missing = namedCache().missing;
    return {missing.begin(), missing.end()};
}

void Image::clearMissingNames()
{
    namedCache().missing.clear();
}

bool Image::namedExists(std::string_view name)
{
    return !findNamedFile(name, Screen::main().scale).empty();
}

void Image::clearNamedCache()
{
    namedCache().images.clear();
}

bool Image::namedIsCached(std::string_view name)
{
    const NamedCache& cache = namedCache();
    // Entries made at another scale do not count, since named() would drop them.
    return cache.scale == Screen::main().scale && cache.images.find(name) != cache.images.end();
}

Ref<Image> Image::fromFile(const std::string& path, double scale)
{
    if (path.ends_with(".svg")) {
        const double s = scale > 0 ? scale : Screen::main().scale;
        cairo_surface_t* surface = decoders::renderSvgFile(path, s);
        return surface ? std::make_shared<Image>(surface, s) : nullptr;
    }
    std::vector<std::uint8_t> bytes;
    if (!decoders::readFile(path, bytes)) return nullptr;
    return fromData(bytes, scale > 0 ? scale : scaleFromFileName(path));
}

Ref<Image> Image::fromData(std::span<const std::uint8_t> bytes, double scale)
{
    bool opaque = false;
    cairo_surface_t* surface = decoders::decodeBitmap(bytes, opaque);
    if (!surface) return nullptr;
    return std::make_shared<Image>(surface, scale, opaque);
}

Size Image::size() const
{
    return {pixelWidth() / m_scale, pixelHeight() / m_scale};
}

int Image::pixelWidth() const
{
    return cairo_image_surface_get_width(m_surface);
}

int Image::pixelHeight() const
{
    return cairo_image_surface_get_height(m_surface);
}

Ref<Image> Image::copyAttributes() const
{
    // The copy needs a reference of its own because each Image releases one when destroyed. A new
    // attribute must be copied here too, or the derived images lose it.
    auto out = std::make_shared<Image>(cairo_surface_reference(m_surface), m_scale);
    out->m_opaque = m_opaque;
    out->m_capInsets = m_capInsets;
    out->m_resizingMode = m_resizingMode;
    out->m_template = m_template;
    out->m_tint = m_tint;
    return out;
}

Ref<Image> Image::resizable(const EdgeInsets& capInsets, ResizingMode mode) const
{
    auto out = copyAttributes();
    out->m_capInsets = capInsets;
    out->m_resizingMode = mode;
    return out;
}

Ref<Image> Image::withTemplateTint(const Color& tint) const
{
    auto out = copyAttributes();
    out->m_template = true;
    out->m_tint = tint;
    return out;
}

Ref<Image> Image::masked(const Image& mask, MaskMode mode) const
{
    const int w = pixelWidth(), h = pixelHeight();
    cairo_surface_t* result = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_t* alpha = decoders::maskSurface(mask.m_surface, mode);
    cairo_t* cr = cairo_create(result);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    // The source is set before the scaling, so cairo keeps the image at one pixel to one while
    // only the mask is stretched. A 50 pixel wide mask over a 100 pixel wide image is scaled by 2.
    cairo_scale(cr, static_cast<double>(w) / mask.pixelWidth(), static_cast<double>(h) / mask.pixelHeight());
    cairo_mask_surface(cr, alpha, 0, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(alpha);
    // The result is not marked opaque, since the mask can make pixels transparent. The caps stay
    // valid because the pixel size and scale are unchanged.
    auto out = std::make_shared<Image>(result, m_scale);
    out->m_capInsets = m_capInsets;
    out->m_resizingMode = m_resizingMode;
    return out;
}

Color Image::pixel(int px, int py) const
{
    if (px < 0 || py < 0 || px >= pixelWidth() || py >= pixelHeight()) return Color::clear();
    // Cairo must finish pending drawing before the pixels are read directly.
    cairo_surface_flush(m_surface);
    const unsigned char* row =
        cairo_image_surface_get_data(m_surface) + py * cairo_image_surface_get_stride(m_surface);
    std::uint32_t v;
    // An ARGB32 pixel is one 32-bit value in native byte order with alpha in the top byte, so it
    // is read whole and then shifted.
    std::memcpy(&v, row + 4 * px, 4);
    const double a = ((v >> 24) & 0xff) / 255.0;
    if (a == 0) return Color::clear();
    // Dividing by alpha undoes the premultiplication: 0x80800000 has alpha and red of 128/255,
    // which gives full red at about half alpha. Alpha 0 has returned above, so the division is
    // defined.
    return {((v >> 16) & 0xff) / 255.0 / a, ((v >> 8) & 0xff) / 255.0 / a, (v & 0xff) / 255.0 / a, a};
}

Color Image::colorAt(Point p) const
{
    // Rounding down with floor matters just outside the image: -0.2 becomes -1 and reads as clear,
    // where a plain cast would give pixel 0. At scale 2, x = 10.4 reads pixel 20.
    return pixel(static_cast<int>(std::floor(p.x * m_scale)), static_cast<int>(std::floor(p.y * m_scale)));
}

bool Image::writePng(const std::string& path) const
{
    // Only the surface is passed on, so cap insets, tint and scale are not saved with the pixels.
    return cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace ui
