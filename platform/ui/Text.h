#pragma once
// Fonts and text layout on Pango. The design's face names ("HelveticaNeue", "HelveticaNeue-Light",
// "-Medium", "-Bold", ...) map to the interface family Inter at the matching weight, with Liberation Sans
// as fallback. The layer loads only these fonts (its own fontconfig set, fixed hinting and antialiasing), so
// measurements and renders do not depend on the desktop's fonts. Main thread only.
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct Font
{
    std::string family = "Inter";
    int weight = 400; // 100 to 900, as CSS
    bool italic = false;
    double size = 12; // points

    bool operator==(const Font&) const = default;

    // A face by its PostScript name; an unknown name gives the regular face.
    static Font named(std::string_view postScriptName, double size);
    static Font system(double size) { return named("HelveticaNeue", size); }
    static Font bold(double size) { return named("HelveticaNeue-Bold", size); }

    // Ascent + descent of the face at this size.
    double lineHeight() const;
};

enum class TextAlignment { Left, Center, Right, Justified, Natural };

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// Everything that styles a run of text (one style over the whole string, as the screens use it).
struct TextStyle
{
    Font font;
    Color color = Color::black();
    double kern = 0; // extra advance after every character, points
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreak = LineBreakMode::WordWrap;
    int numberOfLines = 0; // 0 = as many as fit
    // An outline stroked along the glyphs (width in points), under the fill when `strokeOutside` is set:
    // then the stroke is twice as wide, so what shows outside the glyphs is `strokeWidth`.
    std::optional<Color> strokeColor;
    double strokeWidth = 0;
    bool strokeOutside = false;
};

// The size of the text on one line (no wrapping).
Size measureText(std::string_view text, const TextStyle& style);

// The bounding rectangle of the text wrapped to `constraint.width` (line-fragment-origin layout, from the
// top of the first line), at most `constraint.height` tall, counting the style's numberOfLines.
Rect boundingRectForText(std::string_view text, const TextStyle& style, Size constraint);

// True when the text, wrapped to the width, needs more than `lines` lines (0 = unlimited) or more height.
bool textWillTruncate(std::string_view text, const TextStyle& style, Size constraint);

// The fontconfig directories the layer loads fonts from (set before the first text call; tests and the
// program keep the defaults: the Debian packages' Inter and Liberation folders and resources/fonts).
void setFontDirectories(std::vector<std::string> directories);

} // namespace ui
