/*
 * Checks text from font lookup by face name, through measuring, wrapping and truncating, to the
 * pixels drawn. Styles come from styleOf and go to the measuring functions or to
 * GraphicsContext::drawText. Most sizes are compared with another measurement or with the font's
 * own line height, so the tests need no table of glyph widths.
 */
#include "platform/ui/Text.h"

#include "platform/ui/GraphicsContext.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace ui;

namespace {
TextStyle styleOf(const char* face, double size, double kern = 0)
{
    TextStyle s;
    s.font = Font::named(face, size);
    s.kern = kern;
    return s;
}
} // namespace

TEST(Text, FaceNamesMapToWeights)
{
    struct Case
    {
        const char* name;
        int weight;
        bool italic;
    };
    // The last row is the fallback: a face name that is not known gives the regular upright
    // weight. LightItalic has to yield both a weight and the italic flag from one suffix.
    for (const Case& c : std::to_array<Case>({{"HelveticaNeue", 400, false},
                                              {"HelveticaNeue-Light", 300, false},
                                              {"HelveticaNeue-Medium", 500, false},
                                              {"HelveticaNeue-Bold", 700, false},
                                              {"HelveticaNeue-UltraLight", 200, false},
                                              {"HelveticaNeue-LightItalic", 300, true},
                                              {"SomethingElse", 400, false}})) {
        SCOPED_TRACE(c.name);
        const Font f = Font::named(c.name, 13);
        EXPECT_EQ(f.family, "Inter");
        EXPECT_EQ(f.weight, c.weight);
        EXPECT_EQ(f.italic, c.italic);
    }
}

TEST(Text, MeasurementFollowsSizeKernAndWrapping)
{
    const TextStyle regular = styleOf("HelveticaNeue", 13);
    const Size one = measureText("Kit 1", regular);
    // Heights are about 1.2 em for the interface family; widths grow with the text.
    EXPECT_GT(one.height, 13);
    EXPECT_LT(one.height, 13 * 1.4);
    EXPECT_GT(measureText("Kit 12", regular).width, one.width);
    EXPECT_NEAR(measureText("Kit 1", styleOf("HelveticaNeue", 26)).width, 2 * one.width, 0.5);
    EXPECT_GT(measureText("Kit 1", styleOf("HelveticaNeue-Bold", 13)).width, one.width);
    EXPECT_DOUBLE_EQ(measureText("", regular).width, 0);

    struct Kern
    {
        const char* text;
        double kern;
    };
    for (const Kern& k :
         std::to_array<Kern>({{"TEMPO", 0.32}, {"TEMPO", 2.1}, {"Scene 4", 0.64}, {"ab", 0.7}})) {
        SCOPED_TRACE(testing::Message() << k.text << " " << k.kern);
        // size() counts bytes, which equals the number of characters here because the samples are
        // plain ASCII.
        const std::string t = k.text;
        // For "TEMPO" at 2.1 the full gain is 5 * 2.1 = 10.5. The tolerance of 2.11 also admits
        // 8.4, the gain without the last character's kern.
        const double plain = measureText(t, styleOf("HelveticaNeue-Medium", 12)).width;
        const double kerned = measureText(t, styleOf("HelveticaNeue-Medium", 12, k.kern)).width;
        // Every character gets the kern; the last one's may be left out.
        EXPECT_NEAR(kerned - plain, k.kern * static_cast<double>(t.size()), k.kern + 0.01);
    }

    const std::string hint = "Tap and hold a pad to open its sound settings";
    const double line = Font::named("HelveticaNeue", 13).lineHeight();
    struct Wrap
    {
        double width;
        int lines;
    };
    // A width of 0 means no limit, so it gives one line just as 2000 does. The height of 0 passed
    // with it does not clip the result either.
    for (const Wrap& w : std::to_array<Wrap>({{2000, 1}, {0, 1}})) {
        SCOPED_TRACE(w.width);
        EXPECT_NEAR(boundingRectForText(hint, regular, {w.width, 0}).height(), line * w.lines, 0.01);
    }
    const Rect narrow = boundingRectForText(hint, regular, {137, 0});
    EXPECT_LE(narrow.width(), 137);
    EXPECT_GE(narrow.height(), 2 * line - 0.01);
    TextStyle two = regular;
    two.numberOfLines = 2;
    EXPECT_NEAR(boundingRectForText(hint, two, {137, 0}).height(), 2 * line, 0.01);
    // At 137 points the hint needs more than two lines, so the line limit cuts it.
    EXPECT_TRUE(textWillTruncate(hint, two, {137, 0}));
    EXPECT_FALSE(textWillTruncate("Kit", two, {137, 0}));
    // Here the height does the cutting: the style is the one without the two-line limit, but there
    // is room for a single line.
    EXPECT_TRUE(textWillTruncate(hint, regular, {137, line}));
}

TEST(Text, DrawsInsideItsRectangle)
{
    TextStyle style = styleOf("HelveticaNeue-Bold", 20);
    style.color = {1, 0, 0, 1};
    style.alignment = TextAlignment::Center;
    // At scale 2 the 100 x 40 points become 200 x 80 pixels, so the columns below 20 and from 180
    // on are the outer 10 points on either side.
    const auto img = uiprobe::render({100, 40}, 2, [&](GraphicsContext& ctx) {
        ctx.drawText("HHHH", {0, 5, 100, 30}, style);
    });
    // Some red ink around the middle, none at the far sides of a centred short word.
    double ink = 0, sides = 0;
    for (int y = 0; y < img->pixelHeight(); ++y)
        for (int x = 0; x < img->pixelWidth(); ++x) {
            const double a = img->pixel(x, y).alpha;
            if (x < 20 || x >= 180)
                sides += a;
            else
                ink += a;
        }
    EXPECT_GT(ink, 100);
    // An exact zero needs a canvas that starts out transparent; even a faint antialiased edge in
    // the side columns would fail.
    EXPECT_EQ(sides, 0);
}
