/*
 * Checks images from bytes to pixels: decoding, lookup by name, nine-slice drawing, masks and
 * tints. Helpers write small generated files into a resources folder of the test's own or render
 * flat colours, and the tests then read single pixels back and compare them within a tolerance.
 * Named lookup depends on three pieces of shared state, namely the resources path, the named-image
 * cache and the main screen, so tests that change them put them back afterwards.
 */
#include "platform/ui/Image.h"

#include "platform/foundation/Sandbox.h"
#include "platform/ui/Screen.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>

using namespace ui;
using uiprobe::near;
using uiprobe::render;

namespace {

// Builds a one-colour JPEG in memory with libjpeg, so that no binary file has to be kept with the
// tests. JPEG is lossy even at quality 95, so callers compare decoded colours with a wider
// tolerance.
std::vector<std::uint8_t> encodeJpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    // A null buffer and zero size make jpeg_mem_dest allocate the output itself, and the caller
    // then owns that memory.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so it has to be set before this call.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    // All rows are alike, so one is filled here and handed to the encoder for each scanline.
    for (int x = 0; x < w; ++x) row[3 * x] = r, row[3 * x + 1] = g, row[3 * x + 2] = b;
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    // Size and pointer are final only after jpeg_finish_compress. The bytes are copied out before
    // the buffer goes, and since jpeg_destroy_compress does not release it, free has to.
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    free(out);
    return bytes;
}

// A file that cannot be opened yields an empty vector, not an error.
std::vector<std::uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::filesystem::path& p, const std::string& text)
{
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // caller loads it.
    std::ofstream(p) << text;
}

// A scoped resources folder of our own.
struct ResourcesFolder
{
    std::filesystem::path dir;
    // Points resource lookup at a folder named after the running test, so it can only be built
    // inside a test body. The cache is cleared here and again on destruction because an image
    // cached under the same name from another folder would otherwise be returned.
    ResourcesFolder()
    {
        dir = std::filesystem::path(foundation::sandboxRootPath()) /
              ("res-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "images");
        foundation::setResourcesPathOverride(dir.string());
        Image::clearNamedCache();
    }
    ~ResourcesFolder()
    {
        foundation::setResourcesPathOverride(std::nullopt);
        Image::clearNamedCache();
    }
};

// The size is in points and the scale gives pixels per point: 10 x 10 at scale 2 has 20 x 20
// pixels.
Ref<Image> solid(Size size, double scale, Color c)
{
    return render(size, scale, [&](GraphicsContext& ctx) {
        ctx.setFillColor(c);
        ctx.fillRect({{0, 0}, size});
    });
}

} // namespace

TEST(Image, DecodesPngJpegAndSvgAndRefusesDamagedBytes)
{
    ResourcesFolder res;
    const auto png = solid({4, 3}, 1, {1, 0, 0, 1});
    const std::string pngPath = (res.dir / "red.png").string();
    ASSERT_TRUE(png->writePng(pngPath));
    const auto pngBytes = readAll(pngPath);

    const auto fromPng = Image::fromData(pngBytes, 2);
    ASSERT_TRUE(fromPng);
    // 4 x 3 pixels read at scale 2 measure 2 x 1.5 points, while pixel() goes on counting in
    // pixels, so (3, 2) is the last one.
    EXPECT_EQ(fromPng->size(), Size(2, 1.5));
    EXPECT_TRUE(near(fromPng->pixel(3, 2), {1, 0, 0, 1}));
    // Each pixel was painted with full alpha, yet the image does not count as opaque, so the
    // answer does not come from the pixel values.
    EXPECT_FALSE(fromPng->isOpaque());

    const auto jpegBytes = encodeJpeg(8, 6, 0, 0, 255);
    const auto fromJpeg = Image::fromData(jpegBytes);
    ASSERT_TRUE(fromJpeg);
    EXPECT_TRUE(fromJpeg->isOpaque());
    EXPECT_EQ(fromJpeg->pixelWidth(), 8);
    EXPECT_TRUE(near(fromJpeg->pixel(4, 3), {0, 0, 1, 1}, 0.03));

    writeText(
        res.dir / "box.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="6"><rect width="5" height="6" fill="#00ff00"/></svg>)");
    const auto svg = Image::fromFile((res.dir / "box.svg").string(), 3);
    ASSERT_TRUE(svg);
    // A vector image is drawn at the requested scale, 10 x 3 = 30 pixels wide, and keeps its size
    // in points. Only its left half is filled, so the right half must stay clear.
    EXPECT_EQ(svg->pixelWidth(), 30);
    EXPECT_EQ(svg->size(), Size(10, 6));
    EXPECT_TRUE(near(svg->colorAt({2, 3}), {0, 1, 0, 1}));
    EXPECT_LT(svg->colorAt({8, 3}).alpha, 0.01);

    // Damaged input: cut files, foreign bytes, nothing.
    for (const std::vector<std::uint8_t>& bad :
         {std::vector<std::uint8_t>(pngBytes.begin(), pngBytes.begin() + 20),
          std::vector<std::uint8_t>(jpegBytes.begin(), jpegBytes.begin() + 30),
          std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::uint8_t>{}}) {
        // The cut PNG ends inside its header chunk and the cut JPEG before any picture data.
        // Loading must answer each with a null image.
        SCOPED_TRACE(bad.size());
        EXPECT_FALSE(Image::fromData(bad));
    }
    writeText(res.dir / "bad.svg", "<svg");
    EXPECT_FALSE(Image::fromFile((res.dir / "bad.svg").string()));
    EXPECT_FALSE(Image::fromFile((res.dir / "absent.png").string()));
}

TEST(Image, NamedImagesResolveExtensionsAndScaleVariants)
{
    ResourcesFolder res;
    // The main screen's scale decides which file variant is chosen; the old screen is kept here to
    // be put back at the end.
    const Screen saved = Screen::main();
    Screen::setMain({{1024, 768}, 2});
    // Both files measure 10 x 10 points, so only the colour, red for 1x and blue for 2x, tells
    // which one was loaded.
    ASSERT_TRUE(solid({10, 10}, 1, {1, 0, 0, 1})->writePng((res.dir / "images/Knob.png").string()));
    ASSERT_TRUE(solid({20, 20}, 1, {0, 0, 1, 1})->writePng((res.dir / "images/Knob@2x.png").string()));
    ASSERT_TRUE(encodeJpeg(4, 4, 255, 255, 255).size() > 0);
    {
        const auto bytes = encodeJpeg(4, 4, 255, 255, 255);
        std::ofstream(res.dir / "images/Photo.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    writeText(
        res.dir / "images/Dot.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><circle cx="4" cy="4" r="4" fill="#ffffff"/></svg>)");

    struct Case
    {
        const char* name;
        bool found;
        Size size;
        Color center;
    };
    // A photo with no @2x variant counts at scale 1 even on this screen, so its 4 x 4 pixels stay
    // 4 x 4 points. The name with ".." would lead to a file that exists, and must be refused all
    // the same.
    for (const Case& c : std::to_array<Case>({
             {"Knob", true, {10, 10}, {0, 0, 1, 1}}, // the @2x file at scale 2
             {"Knob.png", true, {10, 10}, {0, 0, 1, 1}},
             {"Photo", true, {4, 4}, {1, 1, 1, 1}},
             {"Photo.jpg", true, {4, 4}, {1, 1, 1, 1}},
             {"Dot", true, {8, 8}, {1, 1, 1, 1}},
             {"Missing", false, {}, {}},
             {"../images/Knob", false, {}, {}},
             {"", false, {}, {}},
         })) {
        SCOPED_TRACE(c.name);
        const auto img = Image::named(c.name);
        EXPECT_EQ(static_cast<bool>(img), c.found);
        EXPECT_EQ(Image::namedExists(c.name), c.found);
        // A missing image has no size or colour to check.
        if (!img) continue;
        EXPECT_EQ(img->size(), c.size);
        EXPECT_TRUE(near(img->colorAt({c.size.width / 2, c.size.height / 2}), c.center, 0.03));
    }
    EXPECT_EQ(Image::named("Knob"), Image::named("Knob")); // cached
    // A vector file has no variants and is drawn at the screen's own scale.
    EXPECT_EQ(Image::named("Dot")->scale(), 2);
    // The cache is not cleared here, so this also shows that an image cached for scale 2 is not
    // handed out at scale 1.
    Screen::setMain({{1024, 768}, 1});
    EXPECT_TRUE(near(Image::named("Knob")->colorAt({5, 5}), {1, 0, 0, 1})); // the 1x file at scale 1
    Screen::setMain(saved);
}

// Slices of one colour drawn at a place that falls between device pixels meet without a seam: no pixel
// inside the drawn rectangle shows the white behind it (as the dialogs' buttons did near their right caps).
TEST(Image, SlicesMeetWithoutASeamBetweenDevicePixels)
{
    const Color dark{0.2, 0.2, 0.2, 1};
    const auto src = render({14, 20}, 2, [&](GraphicsContext& ctx) {
        ctx.setFillColor(dark);
        ctx.fillRect({0, 0, 14, 20});
    });
    // Caps of 4 and 9 points leave one point of the 14 to stretch across, and caps of 5 and 10
    // leave 5 of the 20 down.
    const auto nine = src->resizable({5, 4, 10, 9});
    // At scale 2 the first place starts at device pixel 20.6 and the second at 10.5, so slice
    // edges cut through pixels. The third starts at 6 and serves as the aligned control.
    for (const Rect place : {Rect{10.3, 2, 60.4, 24}, Rect{5.25, 1.75, 101.5, 30.5}, Rect{3, 3, 50, 20}}) {
        SCOPED_TRACE(testing::Message() << place.x() << " " << place.width());
        const auto out = render({120, 40}, 2, [&](GraphicsContext& ctx) {
            ctx.setFillColor({1, 1, 1, 1});
            ctx.fillRect({0, 0, 120, 40});
            ctx.drawImage(*nine, place);
        });
        int seams = 0;
        // Pixels on the border are partly covered and may rightly show white, so the scan stays
        // inside. For x from 10.3 to 70.7 it covers device pixels 22 to 140.
        for (int py = static_cast<int>(std::ceil(place.minY() * 2)) + 1; py < place.maxY() * 2 - 1; ++py)
            for (int px = static_cast<int>(std::ceil(place.minX() * 2)) + 1; px < place.maxX() * 2 - 1; ++px)
                if (!near(out->pixel(px, py), dark, 0.02)) ++seams;
        EXPECT_EQ(seams, 0);
    }
}

TEST(Image, CapInsetsStretchOnlyTheCentre)
{
    // A 21 x 9 image whose pixel (x, y) has red x/20 and green y/8, with caps 4, 10, 5, 11 that cover it
    // whole: the column and row where the caps meet stretch.
    const auto src = render({21, 9}, 1, [](GraphicsContext& ctx) {
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 21; ++x) {
                ctx.setFillColor({x / 20.0, y / 8.0, 0, 1});
                ctx.fillRect({static_cast<double>(x), static_cast<double>(y), 1, 1});
            }
    });
    const auto nine = src->resizable({4, 10, 5, 11});
    const auto out = render({41, 19}, 1, [&](GraphicsContext& ctx) { ctx.drawImage(*nine, {0, 0, 41, 19}); });
    struct Case
    {
        int dx, dy;
        int sx, sy; // the source pixel expected there
    };
    // Across, 41 columns split into a left cap 0 to 9, a middle 10 to 29 and a right cap 30 to 40.
    // Down, 19 rows split into 0 to 3, 4 to 13 and 14 to 18. Right of the middle, the source
    // column is dx - 20, and below it the source row is dy - 10.
    for (const Case& c : std::to_array<Case>({
             {0, 0, 0, 0},
             {9, 3, 9, 3}, // top-left cap, as is
             {40, 0, 20, 0},
             {30, 3, 10, 3}, // top-right cap: the last 11 columns
             {0, 18, 0, 8},
             {40, 14, 20, 4}, // bottom caps: the last 5 rows
             {20, 3, 10, 3},
             {25, 0, 10, 0}, // top edge between the caps: column 10 stretched
             {5, 9, 5, 4},
             {20, 9, 10, 4}, // middle: row 4 (and column 10) stretched
         })) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // Neighbouring source columns differ by 0.05 in red and rows by 0.125 in green, so a
        // tolerance of 0.01 still tells a pixel from the one beside it.
        EXPECT_TRUE(near(out->pixel(c.dx, c.dy), {c.sx / 20.0, c.sy / 8.0, 0, 1}, 0.01));
    }

    // Tiling repeats the centre; caps stay.
    const auto strip = render({4, 1}, 1, [](GraphicsContext& ctx) {
        // Four distinct colours: red and white become the caps, green and blue the centre to
        // repeat.
        const std::array<Color, 4> cs{{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}}};
        for (int x = 0; x < 4; ++x) {
            ctx.setFillColor(cs[static_cast<std::size_t>(x)]);
            ctx.fillRect({static_cast<double>(x), 0, 1, 1});
        }
    });
    const auto tiled = render({10, 1}, 1, [&](GraphicsContext& ctx) {
        ctx.drawImage(*strip->resizable({0, 1, 0, 1}, ResizingMode::Tile), {0, 0, 10, 1});
    });
    // The caps take 2 of the 10 pixels, and the remaining 8 hold four whole copies of the
    // two-pixel centre.
    const std::array<Color, 10> want{{{1, 0, 0, 1},
                                      {0, 1, 0, 1},
                                      {0, 0, 1, 1},
                                      {0, 1, 0, 1},
                                      {0, 0, 1, 1},
                                      {0, 1, 0, 1},
                                      {0, 0, 1, 1},
                                      {0, 1, 0, 1},
                                      {0, 0, 1, 1},
                                      {1, 1, 1, 1}}};
    for (int x = 0; x < 10; ++x) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(near(tiled->pixel(x, 0), want[static_cast<std::size_t>(x)]));
    }
}

TEST(Image, MasksAndTemplates)
{
    const auto green = solid({10, 10}, 2, {0, 1, 0, 1});
    // An opaque grey mask: white on the left hides, black on the right shows.
    const auto mask = render({10, 10}, 1, [](GraphicsContext& ctx) {
        ctx.setFillColor(Color::black());
        ctx.fillRect({0, 0, 10, 10});
        ctx.setFillColor(Color::white());
        ctx.fillRect({0, 0, 5, 10});
    });
    // The mask has scale 1 and the image scale 2; they are matched by their size in points, and
    // the result keeps the image's size.
    const auto inverse = green->masked(*mask, MaskMode::InverseLuminance);
    EXPECT_EQ(inverse->size(), Size(10, 10));
    EXPECT_LT(inverse->colorAt({2, 5}).alpha, 0.01);
    EXPECT_TRUE(near(inverse->colorAt({8, 5}), {0, 1, 0, 1}));
    const auto byAlpha = green->masked(*mask, MaskMode::Alpha); // the mask is opaque everywhere
    EXPECT_TRUE(near(byAlpha->colorAt({2, 5}), {0, 1, 0, 1}));

    // A template gives only its coverage: the grey must vanish from the tinted result, while the
    // empty right half stays clear.
    const auto shape = render({10, 10}, 2, [](GraphicsContext& ctx) {
        ctx.setFillColor({0.3, 0.3, 0.3, 1});
        ctx.fillRect({0, 0, 5, 10});
    });
    const auto tinted = render({10, 10}, 2, [&](GraphicsContext& ctx) {
        ctx.drawImage(*shape->withTemplateTint({1, 0.5, 0, 1}), {0, 0, 10, 10});
    });
    EXPECT_TRUE(near(tinted->colorAt({2, 5}), {1, 0.5, 0, 1}));
    EXPECT_LT(tinted->colorAt({8, 5}).alpha, 0.01);
}
