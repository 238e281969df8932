/*
 * Checks the pad images that DVPadButtonDrawing returns in two ways: which calls hand back an
 * image already drawn, and what colour sits at chosen points. The cache test and the fixture page
 * both run over the table from looks(), so a look added there reaches both, while the colour test
 * lists its own cases. No test assumes an empty cache at its start; the cache checks compare calls
 * made within the same test.
 */
#include "Common/Views/Input/Pads/DVPadButtonDrawing.h"

#include "Common/Consts/DVColorConsts.h"
#include "platform/ui/Screen.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

using uiprobe::near;

namespace {

using ImageFn = std::function<ui::Ref<ui::Image>(const ui::Rect&, int)>;

struct Look
{
    const char* name;
    ImageFn image;
};

const std::array<Look, 8>& looks()
{
    using D = DVPadButtonDrawing;
    // Built on the first call and shared by later ones. The overlay function has no colour
    // parameter, so a lambda drops the index to fit ImageFn.
    static const std::array<Look, 8> all{{
        {"Inactive", &D::imageOfPadInactiveWithPadFrame},
        {"Pad", &D::imageOfPadWithPadFrame},
        {"Unselected", &D::imageOfPadUnselectedWithPadFrame},
        {"UnselectedActive", &D::imageOfPadUnselectedActiveWithPadFrame},
        {"Muted", &D::imageOfPadMutedWithPadFrame},
        {"MutedPlaying", &D::imageOfPadMutedPlayingWithPadFrame},
        {"Empty", &D::imageOfPadEmptyWithPadFrame},
        {"Overlay", [](const ui::Rect& f, int) { return D::imageOfPadOverlayWithPadFrame(f); }},
    }};
    return all;
}

struct PadDrawing : testing::Test
{
    // Set before each test, so that drawing does not depend on the screen an earlier test left
    // behind.
    void SetUp() override { ui::Screen::setMain({{1024, 768}, 2}); }
};

} // namespace

TEST_F(PadDrawing, ImagesAreCachedPerLookColourAndSize)
{
    const ui::Rect small{0, 0, 70, 70}, large{0, 0, 130, 130};
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.name);
        const auto first = look.image(small, 4);
        EXPECT_EQ(first->size(), ui::Size(70, 70));
        EXPECT_EQ(look.image(small, 4), first); // two pads of colour 4: drawn once
        const auto bigger = look.image(large, 4);
        EXPECT_NE(bigger, first); // another size redraws and replaces
        EXPECT_EQ(bigger->size(), ui::Size(130, 130));
        EXPECT_EQ(look.image(large, 4), bigger);
        // The last two palette colours have slots too.
        const auto grey = look.image(large, 17);
        EXPECT_EQ(look.image(large, 17), grey);
        // An index outside the palette is drawn each time, in black, and leaves the slots alone (the
        // colourless looks have one slot whatever the index).
        const bool colourless = std::string(look.name) == "Empty" || std::string(look.name) == "Overlay";
        const auto outside = look.image(large, 40);
        // For a coloured look two calls with 40 must give different images, for Empty and Overlay
        // the same one, so a single comparison against colourless covers both.
        EXPECT_EQ(look.image(large, 40) == outside, colourless);
        // Colour 4 still gives the same image after the draws for 17 and 40, so neither overwrote
        // its slot.
        EXPECT_EQ(look.image(large, 4), bigger);
    }
    // Empty and Overlay take no colour: one slot each.
    EXPECT_EQ(DVPadButtonDrawing::imageOfPadEmptyWithPadFrame(small, 3),
              DVPadButtonDrawing::imageOfPadEmptyWithPadFrame(small, 9));
    // The frame's size has to equal the image's size: 70 x 71 against a 70 x 70 image fails on one
    // point of height, and a null image does not match.
    EXPECT_TRUE(DVPadButtonDrawing::validFrameSize(
        small, DVPadButtonDrawing::imageOfPadEmptyWithPadFrame(small, 0).get()));
    EXPECT_FALSE(DVPadButtonDrawing::validFrameSize(
        {0, 0, 70, 71}, DVPadButtonDrawing::imageOfPadEmptyWithPadFrame(small, 0).get()));
    EXPECT_FALSE(DVPadButtonDrawing::validFrameSize(small, nullptr));
}

TEST_F(PadDrawing, LooksHaveTheirColours)
{
    // A 130-point pad: face 122 x 122, so the glow radii are the table's numbers.
    const ui::Rect frame{0, 0, 130, 130};
    // Past the glow's end radius (80.65 from the centre) but inside the face's rounded corner.
    const ui::Point centre{65, 65}, corner{6.1, 6.1};
    const ui::Color base = DVColorConsts::getColor(0);
    struct Case
    {
        const char* name;
        ui::Ref<ui::Image> img;
        ui::Point probe;
        ui::Color want;
        double tol;
    };
    const ui::Hsba h = base.hsba();
    // Done in two steps: the base is paled to saturation 0.15, then hue and saturation are read
    // back from that result and the brightness is set to 0.57.
    const ui::Color mutedFace = [&] {
        const ui::Color s15 = ui::Color::fromHsb(h.hue, 0.15, h.brightness);
        const ui::Hsba m = s15.hsba();
        return ui::Color::fromHsb(m.hue, m.saturation, 0.57);
    }();
    // Unselected takes 0.55 of each base component. The last stop of Pad mixes in a tenth of
    // white, so a component of 0.5 gives 0.5 x 0.9 + 0.1 = 0.55. The probe at x = 2 lies left of
    // the face, which starts at (130 - 122) / 2 = 4. Index 99 stays black because 0.55 of black is
    // black.
    for (const Case& c : std::to_array<Case>({
             {"Unselected of red",
              DVPadButtonDrawing::imageOfPadUnselectedWithPadFrame(frame, 0),
              centre,
              {base.red * 0.55, base.green * 0.55, base.blue * 0.55, 1},
              0.02},
             {"Pad centre is the pale stop", DVPadButtonDrawing::imageOfPadWithPadFrame(frame, 0), centre,
              ui::Color::fromHsb(h.hue, 0.2, 1), 0.02},
             {"Pad corner is the last stop",
              DVPadButtonDrawing::imageOfPadWithPadFrame(frame, 0),
              corner,
              {base.red * 0.9 + 0.1, base.green * 0.9 + 0.1, base.blue * 0.9 + 0.1, 1},
              0.03},
             {"Muted rim", DVPadButtonDrawing::imageOfPadMutedWithPadFrame(frame, 0), corner, mutedFace,
              0.03},
             {"Empty",
              DVPadButtonDrawing::imageOfPadEmptyWithPadFrame(frame, 0),
              centre,
              {0.494, 0.496, 0.498, 1},
              0.02},
             {"Overlay centre",
              DVPadButtonDrawing::imageOfPadOverlayWithPadFrame(frame),
              centre,
              {1, 1, 1, 0.8},
              0.02},
             {"Overlay corner",
              DVPadButtonDrawing::imageOfPadOverlayWithPadFrame(frame),
              corner,
              {1, 1, 1, 0.2},
              0.02},
             {"Overlay outside the face",
              DVPadButtonDrawing::imageOfPadOverlayWithPadFrame(frame),
              {2, 65},
              ui::Color::clear(),
              0.01},
             {"Outside the palette is black",
              DVPadButtonDrawing::imageOfPadUnselectedWithPadFrame(frame, 99),
              centre,
              {0, 0, 0, 1},
              0.02},
         })) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(near(c.img->colorAt(c.probe), c.want, c.tol));
    }
}

TEST_F(PadDrawing, FixturePageOfEveryLook)
{
    // Six colour indexes by eight looks give 48 cells, with the index outermost so that each run
    // of eight shows one colour in every look.
    std::vector<uiprobe::PageCell> cells;
    for (int index : {0, 4, 9, 12, 16, 17})
        for (const Look& look : looks())
            cells.push_back(
                {std::string(look.name) + " " + std::to_string(index), look.image({0, 0, 96, 96}, index)});
    EXPECT_FALSE(uiprobe::writeFixturePage("pads.png", "Pads", cells, 8).empty());
}
