/*
 * Answers litehtml's requests for fonts, text sizes, images, stylesheets and painting. Fonts
 * travel through litehtml as opaque handles to a heap-allocated Font, from create_font until
 * delete_font. Text is measured and drawn through layouts from the same Pango context, so that
 * layout and painting agree. Painting callbacks get a GraphicsContext as their handle and wrap
 * their work in a cairo save and restore, so that no colour or clip reaches the next call.
 * References are resolved by the view, which reads m_base back from here; image and import_css
 * rely on this when they swap m_base for one lookup.
 */
#include "platform/ui/WebViewContainer.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Url.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEngine.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

// What a litehtml font handle points to. It owns desc; ascent and size are in whole pixels, and
// decoration holds litehtml's bit flags.
struct WebViewContainer::Font
{
    PangoFontDescription* desc = nullptr;
    unsigned decoration = 0;
    int ascent = 0;
    int size = 0;
};

namespace {

// The caller owns the returned layout and must release it with g_object_unref. Pango copies the
// description, so the Font keeps its own. The length -1 means the text ends at its null byte.
PangoLayout* layoutFor(const char* text, PangoFontDescription* desc)
{
    PangoLayout* layout = pango_layout_new(text::sharedContext());
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, -1);
    return layout;
}

void setColor(cairo_t* cr, const litehtml::web_color& c)
{
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// Adds the outline clockwise from the top right corner; cairo_arc draws the straight edges by
// joining each arc to the last. Corners are circular, taken from the horizontal radii.
void roundedRect(cairo_t* cr, const litehtml::position& p, const litehtml::border_radiuses& r)
{
    const double x = p.x, y = p.y, w = p.width, h = p.height;
    // No radius may pass half the shorter side, or opposite corners would overlap: a 100 by 20 box
    // with radius 50 gets 10.
    const double tl = std::min<double>(r.top_left_x, std::min(w, h) / 2);
    const double tr = std::min<double>(r.top_right_x, std::min(w, h) / 2);
    const double br = std::min<double>(r.bottom_right_x, std::min(w, h) / 2);
    const double bl = std::min<double>(r.bottom_left_x, std::min(w, h) / 2);
    // Starts without a current point, so no stray line leads into the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - tr, y + tr, tr, -M_PI / 2, 0);
    cairo_arc(cr, x + w - br, y + h - br, br, 0, M_PI / 2);
    cairo_arc(cr, x + bl, y + h - bl, bl, M_PI / 2, M_PI);
    cairo_arc(cr, x + tl, y + tl, tl, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// The handle is the GraphicsContext that WebView::drawPage passed to the document.
cairo_t* cairoOf(litehtml::uint_ptr hdc)
{
    return reinterpret_cast<GraphicsContext*>(hdc)->cairo();
}

} // namespace

WebViewContainer::WebViewContainer(std::function<std::string(const std::string&)> resolve,
                                   std::function<void(const std::string&)> anchor)
    : m_resolve(std::move(resolve)), m_anchor(std::move(anchor))
{}

WebViewContainer::~WebViewContainer() = default;

// Builds a Pango description from the CSS values and reports its metrics. litehtml keeps the
// returned pointer and gives it back through delete_font.
litehtml::uint_ptr WebViewContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                                 litehtml::font_style italic, unsigned int decoration,
                                                 litehtml::font_metrics* fm)
{
    auto* f = new Font;
    f->desc = pango_font_description_new();
    std::string families = faceName ? faceName : "";
    // Pango takes a plain comma-separated list of names, so CSS quotes must go: "Open Sans", Arial
    // becomes Open Sans, Arial, with the fallback family added at the end for when none of them is
    // found.
    std::erase(families, '"');
    std::erase(families, '\'');
    families += std::string(",") + text::fallbackFamily();
    pango_font_description_set_family(f->desc, families.c_str());
    // An absolute size is in device units and is not scaled by the screen's resolution, which
    // keeps one document pixel equal to one point. Size 16 is passed as 16 * 1024.
    pango_font_description_set_absolute_size(f->desc, double(size) * PANGO_SCALE);
    pango_font_description_set_weight(f->desc, PangoWeight(std::clamp(weight, 100, 1000)));
    pango_font_description_set_style(f->desc, italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC
                                                                                  : PANGO_STYLE_NORMAL);
    f->decoration = decoration;
    f->size = size;
    PangoFontMetrics* m = pango_context_get_metrics(text::sharedContext(), f->desc, nullptr);
    const int ascent = int(std::lround(pango_font_metrics_get_ascent(m) / double(PANGO_SCALE)));
    const int descent = int(std::lround(pango_font_metrics_get_descent(m) / double(PANGO_SCALE)));
    pango_font_metrics_unref(m);
    f->ascent = ascent;
    if (fm) {
        fm->ascent = ascent;
        fm->descent = descent;
        // Summed from the rounded values, so that height always equals ascent plus descent.
        fm->height = ascent + descent;
        // An estimate from the size, at least 1: size 16 gives 8.32, so 8.
        fm->x_height = std::max(1, int(std::lround(size * 0.52)));
        // Spaces need drawing only in decorated text; without it an underline would break between
        // words.
        fm->draw_spaces = decoration != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(f);
}

void WebViewContainer::delete_font(litehtml::uint_ptr hFont)
{
    auto* f = reinterpret_cast<Font*>(hFont);
    if (!f) return;
    pango_font_description_free(f->desc);
    delete f;
}

// Measures with the same kind of layout that draw_text shows. A missing font or text is 0 wide.
int WebViewContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont)
{
    auto* f = reinterpret_cast<Font*>(hFont);
    if (!f || !text) return 0;
    PangoLayout* layout = layoutFor(text, f->desc);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return w;
}

// Draws the text with its baseline at pos.y plus the font's ascent, then the decoration lines
// across the width litehtml assigned.
void WebViewContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text,
                                 litehtml::uint_ptr hFont, litehtml::web_color color,
                                 const litehtml::position& pos)
{
    auto* f = reinterpret_cast<Font*>(hFont);
    if (!f || !text) return;
    cairo_t* cr = cairoOf(hdc);
    cairo_save(cr);
    setColor(cr, color);
    PangoLayout* layout = layoutFor(text, f->desc);
    const int baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
    // cairo places a layout by its top, and a fallback font can push the layout's own baseline
    // down. With ascent 15 and a layout baseline of 18, the top moves up by 3 and the baseline
    // still lands at pos.y + 15, level with its neighbours.
    cairo_move_to(cr, pos.x, pos.y + f->ascent - baseline);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    // Grows with the font but never falls below 1: size 16 gives 1, size 32 gives 2.
    const double thickness = std::max(1.0, f->size / 16.0);
    const auto line = [&](double y) {
        cairo_rectangle(cr, pos.x, y, pos.width, thickness);
        cairo_fill(cr);
    };
    // Separate tests, since the flags can be combined on one font.
    if (f->decoration & litehtml::font_decoration_underline) line(pos.y + f->ascent + thickness);
    if (f->decoration & litehtml::font_decoration_linethrough) line(pos.y + f->ascent * 0.65);
    if (f->decoration & litehtml::font_decoration_overline) line(pos.y);
    cairo_restore(cr);
}

void WebViewContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker)
{
    cairo_t* cr = cairoOf(hdc);
    cairo_save(cr);
    setColor(cr, marker.color);
    const auto& p = marker.pos;
    switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
        // The radius is cut by half the line width so that the stroke stays inside the box: width
        // 8 gives radius 3.5, and the outer edge reaches 4.
        cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, p.width / 2.0 - 0.5, 0, 2 * M_PI);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    case litehtml::list_style_type_square:
        cairo_rectangle(cr, p.x, p.y, p.width, p.height);
        cairo_fill(cr);
        break;
    case litehtml::list_style_type_none:
        break;
    // Discs are drawn here.
    default:
        cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, p.width / 2.0, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    }
    cairo_restore(cr);
}

bool WebViewContainer::readLocal(const std::string& url, std::string& out)
{
    const auto path = foundation::pathFromFileUrl(url);
    // The path is tested first, so a URL that is not a local file never reaches the read.
    return path && foundation::readFileText(*path, out);
}

// Finds or loads an image by absolute URL. The cache lives as long as the container, and so as
// long as the page.
Ref<Image> WebViewContainer::image(const std::string& src, const char* baseurl)
{
    std::string url = src;
    if (baseurl && *baseurl) {
        // A base given by the caller, such as a stylesheet's URL, must win over the page's.
        // m_resolve takes no base but reads m_base through the view, so m_base is swapped for this
        // call and then put back.
        const std::string saved = m_base;
        m_base = baseurl;
        url = m_resolve(src);
        m_base = saved;
    } else {
        url = m_resolve(src);
    }
    auto it = m_images.find(url);
    if (it != m_images.end()) return it->second;
    Ref<Image> img;
    if (const auto path = foundation::pathFromFileUrl(url)) img = Image::fromFile(*path);
    // A failure is stored too, as null, so that a missing image is not read again on each layout
    // and paint.
    m_images[url] = img;
    return img;
}

void WebViewContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool)
{
    // Loading is immediate and fills the cache, so the result is not needed here and the redraw
    // flag has no use.
    if (src) image(src, baseurl);
}

void WebViewContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                      litehtml::size& sz)
{
    const Ref<Image> img = src ? image(src, baseurl) : nullptr;
    // An image that could not be loaded takes up no space.
    sz.width = img ? int(std::lround(img->size().width)) : 0;
    sz.height = img ? int(std::lround(img->size().height)) : 0;
}

void WebViewContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg)
{
    GraphicsContext& ctx = *reinterpret_cast<GraphicsContext*>(hdc);
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    // Colour and image are both cut to the rounded box by this clip, so cairo_paint below fills
    // just that shape.
    roundedRect(cr, bg.clip_box, bg.border_radius);
    cairo_clip(cr);
    if (bg.color.alpha > 0) {
        setColor(cr, bg.color);
        cairo_paint(cr);
    }
    if (!bg.image.empty()) {
        if (const Ref<Image> img = image(bg.image, bg.baseurl.c_str())) {
            // A size litehtml left at zero falls back to the image's own.
            const double w = bg.image_size.width > 0 ? bg.image_size.width : img->size().width;
            const double h = bg.image_size.height > 0 ? bg.image_size.height : img->size().height;
            const bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                                 bg.repeat == litehtml::background_repeat_repeat_x;
            const bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                                 bg.repeat == litehtml::background_repeat_repeat_y;
            const double x0 = bg.position_x, y0 = bg.position_y;
            const auto& box = bg.clip_box;
            // A repeated axis starts at the last tile edge at or before the box. With the box at
            // 100, the position at 130 and tiles of 20, ceil(1.5) is 2 and tiling starts at 90,
            // the clip hiding the first 10. An axis that is not repeated stops after the tile at
            // its position.
            for (double y = repeatY ? y0 - std::ceil((y0 - box.y) / h) * h : y0;
                 y < (repeatY ? box.y + box.height : y0 + 1); y += h)
                for (double x = repeatX ? x0 - std::ceil((x0 - box.x) / w) * w : x0;
                     x < (repeatX ? box.x + box.width : x0 + 1); x += w)
                    ctx.drawImage(*img, Rect{x, y, w, h});
        }
    }
    cairo_restore(cr);
}

void WebViewContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b,
                                    const litehtml::position& p, bool)
{
    cairo_t* cr = cairoOf(hdc);
    cairo_save(cr);
    // Each visible side is a filled bar in its own colour, whatever its line style. Top and bottom
    // span the full width and are drawn first, so left and right cover them at the corners.
    const auto side = [&](const litehtml::border& s, double x, double y, double w, double h) {
        if (s.width <= 0 || s.style == litehtml::border_style_none ||
            s.style == litehtml::border_style_hidden)
            return;
        setColor(cr, s.color);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
    };
    side(b.top, p.x, p.y, p.width, b.top.width);
    side(b.bottom, p.x, p.y + p.height - b.bottom.width, p.width, b.bottom.width);
    side(b.left, p.x, p.y, b.left.width, p.height);
    side(b.right, p.x + p.width - b.right.width, p.y, b.right.width, p.height);
    cairo_restore(cr);
}

void WebViewContainer::set_base_url(const litehtml::tchar_t* base_url)
{
    // A base named by the page is itself resolved against the current one; null or empty keeps the
    // base that WebView::show set.
    if (base_url && *base_url) m_base = m_resolve(base_url);
}

void WebViewContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&)
{
    // Passes the reference on as written; the view resolves it once the click is over.
    if (url && m_anchor) m_anchor(url);
}

void WebViewContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt)
{
    if (tt == litehtml::text_transform_none || text.empty()) return;
    gchar* out = nullptr;
    if (tt == litehtml::text_transform_uppercase) out = g_utf8_strup(text.c_str(), -1);
    if (tt == litehtml::text_transform_lowercase) out = g_utf8_strdown(text.c_str(), -1);
    if (tt == litehtml::text_transform_capitalize) {
        // Steps over one whole UTF-8 character, which may take several bytes; the check for empty
        // text above guarantees there is one.
        const char* rest = g_utf8_next_char(text.c_str());
        gchar* first = g_utf8_strup(text.c_str(), rest - text.c_str());
        // rest points into text, which works because the joined string is complete before it is
        // assigned.
        text = std::string(first) + rest;
        g_free(first);
        return;
    }
    if (out) {
        text = out;
        g_free(out);
    }
}

// Reads an imported stylesheet. baseurl goes in as the base of the importing sheet, used through
// the same swap of m_base as in image, and comes out as the new sheet's own URL, so that
// references inside it resolve against its location.
void WebViewContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url,
                                  litehtml::tstring& baseurl)
{
    const std::string saved = m_base;
    if (!baseurl.empty()) m_base = baseurl;
    const std::string absolute = m_resolve(url);
    m_base = saved;
    // A sheet that is not local or cannot be read counts as empty.
    if (!readLocal(absolute, text)) text.clear();
    baseurl = absolute;
}

void WebViewContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool)
{
    m_clips.push_back(pos);
}

void WebViewContainer::del_clip()
{
    if (!m_clips.empty()) m_clips.pop_back();
}

void WebViewContainer::get_client_rect(litehtml::position& client) const
{
    client = litehtml::position(0, 0, m_width, m_height);
}

void WebViewContainer::get_media_features(litehtml::media_features& media) const
{
    media.type = litehtml::media_type_screen;
    // Screen and view report the same size, so width and device-width queries give the same
    // answer.
    media.width = media.device_width = m_width;
    media.height = media.device_height = m_height;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void WebViewContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const
{
    language = "en";
    culture.clear();
}

} // namespace ui
