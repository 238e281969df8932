// Named images: a name the resources lack is recorded and remembered (the screen tests and the layout check
// fail on any recorded miss, names built at run time included), and every image the program ships
// decodes, is not blank, and is drawn at the pixel size of each screen scale.
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

using ui::Image;

namespace {

void writeSvg(const std::filesystem::path& path)
{
    std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
                           R"(<rect width="4" height="4" fill="#ff0000"/></svg>)";
}

} // namespace

TEST(NamedImages, MissesAreRecordedAndCostOneLookup)
{
    const std::filesystem::path dir = std::filesystem::path(foundation::sandboxRootPath()) / "named-misses";
    std::filesystem::create_directories(dir / "images");
    std::ofstream(dir / "images/Broken.svg") << "<svg";
    writeSvg(dir / "images/Present.svg");
    foundation::setResourcesPathOverride(dir.string());
    Image::clearNamedCache();
    Image::clearMissingNames();

    EXPECT_TRUE(Image::named("Present"));
    EXPECT_FALSE(Image::named("LaterTouch")); // a name built at run time
    EXPECT_FALSE(Image::named("Broken"));     // there, but unreadable
    EXPECT_FALSE(Image::named("LaterTouch"));
    EXPECT_EQ(Image::missingNames(), (std::vector<std::string>{"Broken", "LaterTouch"}));

    // The miss is remembered: a file appearing afterwards is not looked for again...
    writeSvg(dir / "images/LaterTouch.svg");
    EXPECT_FALSE(Image::named("LaterTouch"));
    // ...until the cache is cleared (the resources changed); the record stays until it is cleared itself.
    Image::clearNamedCache();
    EXPECT_TRUE(Image::named("LaterTouch"));
    EXPECT_EQ(Image::missingNames().size(), 2u);
    Image::clearMissingNames();
    EXPECT_TRUE(Image::missingNames().empty());

    foundation::setResourcesPathOverride(std::nullopt);
    Image::clearNamedCache();
}

TEST(NamedImages, EveryShippedImageDecodesCrisplyAtEachScale)
{
    const std::filesystem::path images = std::filesystem::path(DV_SOURCE_DIR) / "resources/images";
    ASSERT_TRUE(std::filesystem::is_directory(images));
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(images)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++count;
        std::optional<ui::Size> points;
        for (const double scale : {1.0, 2.0, 3.0}) {
            const auto img = Image::fromFile(entry.path().string(), scale);
            ASSERT_TRUE(img);
            if (!points) points = img->size();
            // Drawn at the scale, not scaled up from a smaller bitmap: the same points, whole pixels.
            EXPECT_EQ(img->size(), *points);
            EXPECT_EQ(img->pixelWidth(), static_cast<int>(std::lround(points->width * scale)));
            EXPECT_EQ(img->pixelHeight(), static_cast<int>(std::lround(points->height * scale)));
            double alpha = 0;
            for (int y = 0; y < img->pixelHeight(); ++y)
                for (int x = 0; x < img->pixelWidth(); ++x) alpha += img->pixel(x, y).alpha;
            EXPECT_GT(alpha, 0) << "blank at scale " << scale;
        }
    }
    EXPECT_GT(count, 0);
}
