/*
 * Turns image files into ARGB32 cairo surfaces and derives A8 masks from such surfaces. For
 * bitmaps, readFile can supply the bytes and decodeBitmap picks decodePng or decodeJpeg by the
 * leading ones; both finish in toArgb, so callers see one pixel format. SVG documents skip that
 * path and are rasterised straight from their file by renderSvgFile. A null surface from the
 * decoders means failure.
 */
#include "platform/ui/ImageDecoders.h"

#include "platform/foundation/Log.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace ui::decoders {

namespace {

constexpr std::size_t kMaxImageBytes = 256u << 20;
constexpr int kMaxImageSide = 16384;

struct PngReader
{
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

// Feeds cairo's PNG reader from memory. Since pos never passes the end, the subtraction cannot
// wrap, and a request for more bytes than remain is refused whole instead of being copied in part.
cairo_status_t readPngChunk(void* closure, unsigned char* data, unsigned int length)
{
    auto* r = static_cast<PngReader*>(closure);
    if (r->bytes.size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// Takes over the caller's reference: an ARGB32 surface comes back as is, any other is painted into
// a new one and released, so s must not be used after the call.
cairo_surface_t* toArgb(cairo_surface_t* s)
{
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) return s;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                      cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return out;
}

cairo_surface_t* decodePng(std::span<const std::uint8_t> bytes)
{
    PngReader reader{bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&readPngChunk, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return toArgb(s);
}

struct JpegError
{
    // Must stay the first member, because jpegFail casts libjpeg's pointer to mgr back to the
    // whole JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg expects error_exit not to return, so this jumps back to the setjmp in decodeJpeg.
void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

cairo_surface_t* decodeJpeg(std::span<const std::uint8_t> bytes)
{
    // Everything the error path touches lives outside the setjmp scope.
    jpeg_decompress_struct info{};
    JpegError err{};
    // It is volatile because it is assigned after setjmp and read after longjmp; otherwise its
    // value there would be indeterminate.
    cairo_surface_t* volatile surface = nullptr;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = &jpegFail;
    err.mgr.emit_message = &jpegQuiet;
    // Armed before the first decoder call that can fail. Destroying info is valid even if its
    // creation failed, as it starts zeroed.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX; // matches cairo's RGB24 byte order on little-endian machines
    jpeg_start_decompress(&info);
    if (info.output_width == 0 || info.output_height == 0 || info.output_width > kMaxImageSide ||
        info.output_height > kMaxImageSide) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(info.output_width),
                                         static_cast<int>(info.output_height));
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (info.output_scanline < info.output_height) {
        // Rows decode straight into the surface, stepping by cairo's stride.
        JSAMPROW row = data + static_cast<std::size_t>(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    cairo_surface_mark_dirty(surface);
    return toArgb(surface);
}

} // namespace

bool readFile(const std::string& path, std::vector<std::uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    // Rejects an empty file, a failed tellg (-1) and anything over 256 MiB before out is resized.
    if (size <= 0 || static_cast<std::size_t>(size) > kMaxImageBytes) return false;
    out.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

// The opaque flag is written as soon as a signature matches, even if decoding then fails, and is
// left alone when neither matches. A PNG counts as not opaque, with or without an alpha channel.
cairo_surface_t* decodeBitmap(std::span<const std::uint8_t> bytes, bool& opaque)
{
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0) {
        opaque = false;
        return decodePng(bytes);
    }
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
        opaque = true;
        return decodeJpeg(bytes);
    }
    return nullptr;
}

cairo_surface_t* renderSvgFile(const std::string& path, double scale)
{
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (!handle) {
        foundation::logMessage("Image: cannot read SVG %s: %s", path.c_str(), error ? error->message : "?");
        if (error) g_error_free(error);
        return nullptr;
    }
    rsvg_handle_set_dpi(handle, 72); // physical units: 1 pt = 1 point
    double w = 0, h = 0;
    // Without a fixed pixel size the viewBox supplies the dimensions; with neither, both stay 0
    // and the size check below returns null.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        gboolean hasViewBox = FALSE;
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox,
                                             &viewBox);
        w = hasViewBox ? viewBox.width : 0;
        h = hasViewBox ? viewBox.height : 0;
    }
    // A 24-unit width at scale 1.5 gives 36 pixels, and the small subtraction stops rounding noise
    // from adding a 37th.
    const int pw = static_cast<int>(std::ceil(w * scale - 1e-6));
    const int ph = static_cast<int>(std::ceil(h * scale - 1e-6));
    if (pw <= 0 || ph <= 0 || pw > kMaxImageSide || ph > kMaxImageSide) {
        g_object_unref(handle);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    // The viewport stays in unscaled units because cr already carries the scale.
    const RsvgRectangle viewport{0, 0, w, h};
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!ok) {
        foundation::logMessage("Image: cannot draw SVG %s: %s", path.c_str(), error ? error->message : "?");
        if (error) g_error_free(error);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

cairo_surface_t* maskSurface(cairo_surface_t* mask, MaskMode mode)
{
    const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_surface_flush(mask);
    cairo_surface_flush(out);
    const unsigned char* src = cairo_image_surface_get_data(mask);
    unsigned char* dst = cairo_image_surface_get_data(out);
    const int ss = cairo_image_surface_get_stride(mask), ds = cairo_image_surface_get_stride(out);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t v;
            // Reads a native-endian 32-bit pixel, so alpha is the top byte whatever the machine's
            // byte order; the mask must have 4-byte pixels.
            std::memcpy(&v, src + y * ss + 4 * x, 4);
            const unsigned a = v >> 24;
            unsigned value = a;
            if (mode == MaskMode::InverseLuminance) {
                // Premultiplied grey over black: luminance of the composited pixel.
                const double lum =
                    0.299 * ((v >> 16) & 0xff) + 0.587 * ((v >> 8) & 0xff) + 0.114 * (v & 0xff);
                // Opaque white has luminance 255 and gives coverage 0, black or fully transparent
                // gives 255, and opaque mid-grey 128 gives 127.
                value = 255u - static_cast<unsigned>(std::lround(std::min(lum, 255.0)));
            }
            dst[y * ds + x] = static_cast<unsigned char>(value);
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

} // namespace ui::decoders
