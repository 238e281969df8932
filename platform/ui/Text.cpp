/*
 * Lays out, measures and draws strings with Pango and cairo on a private font set. Every measuring
 * and drawing call builds a new layout in makeLayout and reads its size with extentOf, so measured
 * sizes and drawn text follow the same rules. They share one font map and context, which pango()
 * builds on first use from the directory list and keeps from then on. Pango counts in integers,
 * PANGO_SCALE to one unit; sizes are converted to doubles on the way out.
 */
#include "platform/ui/Text.h"

#include "platform/ui/TextEngine.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TextUtils.h"

namespace ui {

namespace {

// The interface family first; Liberation Sans serves glyphs Inter lacks and stands in when it is missing.
constexpr const char* kFallbackFamily = "Liberation Sans";

// Returns the list itself, not a copy, so setFontDirectories can replace it. The static is created
// on first use and so is ready whenever it is called.
std::vector<std::string>& fontDirectories()
{
    static std::vector<std::string> dirs{"/usr/share/fonts/opentype/inter",
                                         "/usr/share/fonts/truetype/liberation2",
                                         "/usr/share/fonts/truetype/liberation"};
    return dirs;
}

struct PangoState
{
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
};

PangoState& pango()
{
    // Runs once, at the first call. The directories are copied here, so a list set afterwards has
    // no effect.
    static PangoState state = [] {
        PangoState s;
        // Only our font folders, with a font cache in the sandbox's caches folder.
        std::vector<std::string> dirs = fontDirectories();
        // Added even when setFontDirectories has replaced the default list.
        dirs.push_back(foundation::resourcesPath() + "/fonts");
        std::string xml = "<?xml version=\"1.0\"?><fontconfig>";
        std::error_code ec;
        // Folders that do not exist are left out, and the error code overload keeps a failed check
        // from throwing.
        for (const std::string& d : dirs)
            if (std::filesystem::is_directory(d, ec))
                xml += "<dir>" + foundation::markupEscaped(d) + "</dir>";
        const std::string cache = foundation::cachesPath() + "/fontconfig";
        std::filesystem::create_directories(cache, ec);
        xml += "<cachedir>" + foundation::markupEscaped(cache) + "</cachedir></fontconfig>";
        FcConfig* config = FcConfigCreate();
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue);
        FcConfigBuildFonts(config);
        s.fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(s.fontMap), config);
        // The font map holds its own reference to the configuration, so only ours is dropped here.
        FcConfigDestroy(config);
        s.context = pango_font_map_create_context(s.fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(s.context, options);
        cairo_font_options_destroy(options);
        // At 72 dpi one point is one unit, so text sized in points on the shared context matches
        // the absolute sizes that makeLayout sets.
        pango_cairo_context_set_resolution(s.context, 72);
        // Glyphs keep fractional positions; rounding would change the widths of lines at small
        // sizes.
        pango_context_set_round_glyph_positions(s.context, FALSE);
        return s;
    }();
    return state;
}

} // namespace

// The pointer is borrowed: the state behind it keeps the reference, and the first call builds the
// font set.
PangoContext* text::sharedContext()
{
    return pango().context;
}

const char* text::fallbackFamily()
{
    return kFallbackFamily;
}

namespace {

struct LayoutDeleter
{
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

bool truncates(LineBreakMode m)
{
    return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateTail ||
           m == LineBreakMode::TruncateMiddle;
}

// A layout of the text in the style; width <= 0 or infinite means one unwrapped paragraph per line.
LayoutPtr makeLayout(std::string_view text, const TextStyle& style, double width)
{
    PangoLayout* layout = pango_layout_new(pango().context);
    // The view need not end in a zero byte and may hold broken UTF-8, which Pango does not accept.
    // This makes a terminated copy with bad bytes replaced, which is why the length can be given
    // as -1.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);

    const Font& f = style.font;
    PangoFontDescription* desc = pango_font_description_new();
    const std::string families = f.family + "," + kFallbackFamily;
    pango_font_description_set_family(desc, families.c_str());
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(f.weight, 100, 1000)));
    pango_font_description_set_style(desc, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Absolute sizes are in Pango units, so 12 becomes 12288. A negative size is raised to 0.
    pango_font_description_set_absolute_size(desc, std::max(f.size, 0.0) * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);

    if (style.kern != 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(
            attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(style.kern * PANGO_SCALE))));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }

    const bool oneLine = style.numberOfLines == 1;
    const bool wrapWidth = width > 0 && std::isfinite(width);
    // The width stays unset when there is no usable one, and also for a one-line style that does
    // not truncate: that line must run on past the edge instead of wrapping. At width 100, one
    // line with Clip stays unwrapped, while TruncateTail is laid out at 102400 units and gets an
    // ellipsis if it is too long.
    if (wrapWidth && !(oneLine && !truncates(style.lineBreak))) {
        pango_layout_set_width(layout, static_cast<int>(std::lround(width * PANGO_SCALE)));
        pango_layout_set_wrap(layout, style.lineBreak == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR
                                                                                 : PANGO_WRAP_WORD_CHAR);
        if (truncates(style.lineBreak)) {
            pango_layout_set_ellipsize(
                layout, style.lineBreak == LineBreakMode::TruncateHead     ? PANGO_ELLIPSIZE_START
                        : style.lineBreak == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                           : PANGO_ELLIPSIZE_END);
            // A negative height is a limit in lines per paragraph, after which Pango puts the
            // ellipsis. With no limit set, a very large count stands in, because a line limit is
            // needed for text to wrap at all before it is cut.
            pango_layout_set_height(layout, style.numberOfLines > 0 ? -style.numberOfLines : -1000000);
        }
        switch (style.alignment) {
        case TextAlignment::Center:
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            break;
        case TextAlignment::Right:
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
            break;
        case TextAlignment::Justified:
            pango_layout_set_justify(layout, TRUE);
            break;
        default:
            break;
        }
    }
    return LayoutPtr(layout);
}

// Width and height of the first `maxLines` lines (0 = all) and the number of lines in all.
struct Extent
{
    double width = 0;
    double height = 0;
    int lines = 0;
    double fullHeight = 0;
};

Extent extentOf(PangoLayout* layout, int maxLines)
{
    Extent e;
    e.lines = pango_layout_get_line_count(layout);
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    int index = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(it, &y0, &y1);
        const double bottom = static_cast<double>(y1) / PANGO_SCALE;
        if (maxLines <= 0 || index < maxLines) {
            e.width = std::max(e.width, static_cast<double>(logical.width) / PANGO_SCALE);
            e.height = bottom;
        }
        e.fullHeight = bottom;
        ++index;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return e;
}

} // namespace

void setFontDirectories(std::vector<std::string> directories)
{
    fontDirectories() = std::move(directories);
}

// The part before the first dash is ignored and the family stays the default. Without a dash the
// face is empty, no word matches, and the weight stays 400.
Font Font::named(std::string_view name, double size)
{
    Font f;
    f.size = size;
    const auto dash = name.find('-');
    const std::string_view face = dash == std::string_view::npos ? std::string_view{} : name.substr(dash + 1);
    struct Weight
    {
        std::string_view word;
        int weight;
    };
    // The first word found inside the face wins, so the order matters: UltraLight has to come
    // before Light and SemiBold before Bold. "BoldItalic" gives 700 and italic.
    static constexpr std::array<Weight, 9> kWeights{{{"UltraLight", 200},
                                                     {"Thin", 100},
                                                     {"Light", 300},
                                                     {"Medium", 500},
                                                     {"SemiBold", 600},
                                                     {"Bold", 700},
                                                     {"Heavy", 800},
                                                     {"Black", 900},
                                                     {"Regular", 400}}};
    for (const Weight& w : kWeights)
        if (face.find(w.word) != std::string_view::npos) {
            f.weight = w.weight;
            break;
        }
    f.italic = face.find("Italic") != std::string_view::npos;
    return f;
}

// Lays out a sample string on each call, so a caller that needs the value often should keep it.
double Font::lineHeight() const
{
    TextStyle style;
    style.font = *this;
    LayoutPtr layout = makeLayout("Ag", style, 0);
    return extentOf(layout.get(), 1).height;
}

// Only the first line is measured: text after a line break adds neither width nor height.
Size measureText(std::string_view text, const TextStyle& style)
{
    TextStyle oneLine = style;
    oneLine.numberOfLines = 1;
    LayoutPtr layout = makeLayout(text, oneLine, 0);
    const Extent e = extentOf(layout.get(), 1);
    return {e.width, e.height};
}

// Only the height is capped. The width can exceed the constraint when makeLayout leaves the line
// unwrapped, as for one line with Clip.
Rect boundingRectForText(std::string_view text, const TextStyle& style, Size constraint)
{
    LayoutPtr layout = makeLayout(text, style, constraint.width);
    const Extent e = extentOf(layout.get(), style.numberOfLines);
    double h = e.height;
    if (constraint.height > 0 && std::isfinite(constraint.height)) h = std::min(h, constraint.height);
    return {0, 0, e.width, h};
}

bool textWillTruncate(std::string_view text, const TextStyle& style, Size constraint)
{
    // The text is laid out without line limit or ellipsis, because a layout already cut to fit
    // would not show what was lost.
    TextStyle unlimited = style;
    unlimited.numberOfLines = 0;
    unlimited.lineBreak = LineBreakMode::WordWrap;
    LayoutPtr layout = makeLayout(text, unlimited, constraint.width);
    const Extent e = extentOf(layout.get(), 0);
    if (style.numberOfLines > 0 && e.lines > style.numberOfLines) return true;
    if (constraint.height > 0 && std::isfinite(constraint.height) && e.fullHeight > constraint.height + 1e-9)
        return true;
    // Wrapping can still report one line that is too wide, for example a single wide glyph that
    // cannot be broken, so the unwrapped width is compared too.
    if (style.numberOfLines == 1 && constraint.width > 0)
        return measureText(text, style).width > constraint.width + 1e-9;
    return false;
}

namespace text {

void drawText(cairo_t* cr, std::string_view str, const Rect& rect, const TextStyle& style)
{
    LayoutPtr layout = makeLayout(str, style, rect.width());
    const Extent e = extentOf(layout.get(), style.numberOfLines);
    cairo_save(cr);
    // A wrapped layout holds all its lines, even those past numberOfLines, so the clip ends at the
    // height of the counted ones. A zero height or width in the rectangle sets no limit.
    const double clipHeight = std::min(rect.height() > 0 ? rect.height() : e.height, e.height);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width() > 0 ? rect.width() : e.width + 1, clipHeight);
    cairo_clip(cr);
    double dx = 0;
    if (pango_layout_get_width(layout.get()) < 0 && rect.width() > 0) {
        // An unwrapped line is aligned here; wrapped layouts align themselves.
        const double spare = rect.width() - e.width;
        if (style.alignment == TextAlignment::Center) dx = spare * 0.5;
        if (style.alignment == TextAlignment::Right) dx = spare;
    }
    cairo_move_to(cr, rect.x() + dx, rect.y());
    const Color& c = style.color;
    const bool stroke = style.strokeColor && style.strokeWidth > 0;
    if (!stroke) {
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        pango_cairo_show_layout(cr, layout.get());
    } else {
        pango_cairo_layout_path(cr, layout.get());
        const Color& s = *style.strokeColor;
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (style.strokeOutside) {
            // The stroke goes first at double width and the fill then covers its inner half. The
            // path has to be preserved, since a plain stroke would clear it before the fill.
            cairo_set_line_width(cr, style.strokeWidth * 2);
            cairo_set_source_rgba(cr, s.red, s.green, s.blue, s.alpha);
            cairo_stroke_preserve(cr);
            cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
            cairo_fill(cr);
        } else {
            cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, style.strokeWidth);
            cairo_set_source_rgba(cr, s.red, s.green, s.blue, s.alpha);
            cairo_stroke(cr);
        }
    }
    cairo_restore(cr);
}

} // namespace text

} // namespace ui
