/*
 * Checks the generated feature pages and icons for each device: their content, whether repeated
 * runs give the same bytes, and how leftovers are treated by writing and by syncing. Icons are
 * decoded by a small PNG reader on top of zlib, so the tests judge actual pixels and not just file
 * presence. Each test writes to sandbox folders that no other test here uses, so their order does
 * not matter.
 */
#include "tools/factory-gen/FeaturePages.h"
#include "tests/support/TestFiles.h"
#include "tools/factory-gen/FactoryLibrary.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace factorygen;

namespace {

// Reads four bytes, most significant first, as PNG stores its numbers: 00 00 01 00 gives 256. The
// caller must make sure that four bytes exist at the position.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // The cast matters where char is signed: a byte such as 0x89 would otherwise become negative
    // and set all the higher bits.
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A PNG read the way a picture viewer would: signature, every chunk's CRC, the header and the inflated
// rows of an 8-bit RGBA picture without filters. Empty pixels when anything is off.
struct Picture
{
    std::uint32_t width = 0, height = 0;
    std::vector<unsigned char> rows; // each row: filter byte, then RGBA
    // With a width of 4 a row takes 17 bytes, so red of pixel (2, 1) is at 17 + 1 + 8 = 26.
    // Nothing is range-checked: callers first make sure that rows is filled and that the size is
    // the expected one.
    unsigned char at(std::uint32_t x, std::uint32_t y, int channel) const
    {
        return rows[y * (1 + 4 * width) + 1 + 4 * x + static_cast<std::uint32_t>(channel)];
    }
};

Picture readPng(const std::string& bytes)
{
    Picture picture;
    // Input shorter than the signature, even an empty string, compares unequal as well and gives
    // an empty picture.
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return picture;
    std::string idat;
    bool ended = false;
    // Twelve bytes are the smallest chunk: length, type and CRC of four bytes each, with no data.
    for (std::size_t at = 8; at + 12 <= bytes.size() && !ended;) {
        const std::uint32_t length = bigEndian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        // A chunk's CRC covers its type and data but not its length field, so the checked span
        // starts four bytes into the chunk.
        const auto* typeAndData = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        if (crc32(0L, typeAndData, length + 4) != bigEndian(bytes, at + 8 + length)) return {};
        if (type == "IHDR") {
            picture.width = bigEndian(bytes, at + 8);
            picture.height = bigEndian(bytes, at + 12);
            // The five bytes after width and height are bit depth 8, colour type 6 (RGBA) and
            // zeros for compression, filter method and interlacing. The explicit length 5 is
            // needed because the literal contains zero bytes.
            if (bytes.compare(at + 16, 5, std::string("\x08\x06\x00\x00\x00", 5)) != 0) return {};
        }
        // PNG may split one zlib stream over several IDAT chunks, so the pieces are joined before
        // inflating.
        if (type == "IDAT") idat += bytes.substr(at + 8, length);
        ended = type == "IEND";
        at += 12 + length;
    }
    // Each row has one filter byte in front: a 64 by 64 picture inflates to 64 * 257 = 16448
    // bytes.
    uLongf size = picture.height * (1 + 4 * picture.width);
    picture.rows.resize(size);
    // uncompress reports an error when the data does not fit and stores the real length in size,
    // so both too much and too little data are caught. Width and height keep their values then;
    // only the empty rows signal the failure.
    if (!ended ||
        uncompress(picture.rows.data(), &size, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        size != picture.rows.size())
        picture.rows.clear();
    return picture;
}

} // namespace

TEST(FeaturePages, EachDeviceGetsEveryPageAndAFramedIconOfItsSize)
{
    std::string error;
    ASSERT_TRUE(writeFeaturePages(dvtest::sandboxRoot() / "pages", &error)) << error;
    for (const FeatureDevice& device : featureDevices()) {
        SCOPED_TRACE(device.folder);
        const fs::path folder = dvtest::sandboxRoot() / "pages" / device.folder;
        const auto size = static_cast<std::uint32_t>(device.iconSize);
        // Starts empty for each device, so the first icon has nothing to differ from.
        std::vector<unsigned char> previousFill;
        for (std::size_t i = 0; i < featurePages().size(); ++i) {
            SCOPED_TRACE(featureStem(i));
            const std::string html = dvtest::slurp((folder / (featureStem(i) + ".html")).string());
            EXPECT_NE(html.find("<h1>" + std::string(featurePages()[i].title) + "</h1>"), std::string::npos);
            EXPECT_NE(html.find("font-size: " + std::to_string(device.bodyFontPx) + "px"), std::string::npos);
            EXPECT_NE(html.find("h1 { font-size: " + std::to_string(device.titleFontPx) + "px"),
                      std::string::npos);
            EXPECT_EQ(html.find('\''), std::string::npos) << "apostrophes are written as references";

            const Picture icon = readPng(dvtest::slurp((folder / (featureStem(i) + ".png")).string()));
            // These three checks are fatal because at() below indexes without checking.
            ASSERT_EQ(icon.width, size);
            ASSERT_EQ(icon.height, size);
            ASSERT_FALSE(icon.rows.empty());
            // A two-pixel white frame around an opaque tile of one colour, unlike the previous feature's.
            for (std::uint32_t p : {0u, 1u, size - 2, size - 1})
                for (int c = 0; c < 4; ++c) {
                    // Samples all four sides at their middle: p is first a column at half height,
                    // then a row at half width.
                    EXPECT_EQ(icon.at(p, size / 2, c), 255);
                    EXPECT_EQ(icon.at(size / 2, p, c), 255);
                }
            // Pixel (2, 2) is the first one inside the frame; the opposite inner corner must have
            // the same colour.
            const std::vector<unsigned char> fill = {icon.at(2, 2, 0), icon.at(2, 2, 1), icon.at(2, 2, 2)};
            EXPECT_NE(fill, std::vector<unsigned char>({255, 255, 255}));
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(icon.at(size - 3, size - 3, c), fill[static_cast<std::size_t>(c)]);
            // Only opacity is checked in the centre, so a symbol drawn there may have any colour.
            EXPECT_EQ(icon.at(size / 2, size / 2, 3), 255);
            EXPECT_NE(fill, previousFill);
            previousFill = fill;
        }
    }
}

TEST(FeaturePages, WritesTheSameBytesOnEveryRunAndReplacesWhatAnOlderRunLeft)
{
    std::string error;
    // Planted only in the "again" folder, so one run starts with a leftover and the other does
    // not, yet both must give the same pages.
    const fs::path stale = dvtest::sandboxRoot() / "again" / "FeaturesIPad" / "Feature99.png";
    fs::create_directories(stale.parent_path());
    std::ofstream(stale) << "old";
    ASSERT_TRUE(writeFeaturePages(dvtest::sandboxRoot() / "once", &error)) << error;
    ASSERT_TRUE(writeFeaturePages(dvtest::sandboxRoot() / "again", &error)) << error;
    EXPECT_FALSE(fs::exists(stale));
    for (const FeatureDevice& device : featureDevices())
        for (std::size_t i = 0; i < featurePages().size(); ++i)
            for (const char* ext : {".html", ".png"}) {
                const fs::path rel = fs::path(device.folder) / (featureStem(i) + ext);
                EXPECT_EQ(dvtest::slurp((dvtest::sandboxRoot() / "once" / rel).string()),
                          dvtest::slurp((dvtest::sandboxRoot() / "again" / rel).string()))
                    << rel;
            }
}

TEST(FeaturePages, SyncDropsPagesNoLongerMadeAndLeavesTheFeatureListAlone)
{
    std::string error;
    const fs::path out = dvtest::sandboxRoot() / "sync-out",
                   resources = dvtest::sandboxRoot() / "sync-resources";
    ASSERT_TRUE(writeFeaturePages(out, &error)) << error;
    fs::create_directories(resources / "FeaturesIPhone");
    // The list lies beside the device folders and must survive, while the old page inside one of
    // them must go.
    std::ofstream(resources / "newfeatures.plist") << "list";
    std::ofstream(resources / "FeaturesIPhone" / "Feature99.html") << "gone";
    ASSERT_TRUE(syncLibrary(out, resources, &error)) << error;
    EXPECT_FALSE(fs::exists(resources / "FeaturesIPhone" / "Feature99.html"));
    EXPECT_EQ(dvtest::slurp((resources / "newfeatures.plist").string()), "list");
    // The resources held no FeaturesIPadPro folder before, so the sync had to create it.
    EXPECT_EQ(dvtest::slurp((resources / "FeaturesIPadPro" / "Feature24.png").string()),
              dvtest::slurp((out / "FeaturesIPadPro" / "Feature24.png").string()));
}
