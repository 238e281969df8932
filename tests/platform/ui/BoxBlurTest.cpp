#include "platform/ui/BoxBlur.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

TEST(BoxBlur, SpreadsSymmetricallyAndKeepsFlatAreas)
{
    for (const double sigma : {0.4, 1.0, 2.5, 6.0}) {
        SCOPED_TRACE(sigma);
        constexpr int n = 61, stride = 64;
        std::vector<unsigned char> plane(static_cast<std::size_t>(stride) * n, 0);
        // A 5 x 5 opaque square in the middle.
        for (int y = 28; y < 33; ++y)
            for (int x = 28; x < 33; ++x) plane[static_cast<std::size_t>(y * stride + x)] = 255;
        const long before = std::accumulate(plane.begin(), plane.end(), 0L);
        ui::boxBlurA8(plane.data(), n, n, stride, sigma);
        const auto at = [&](int x, int y) {
            return static_cast<int>(plane[static_cast<std::size_t>(y * stride + x)]);
        };
        // Mass stays (up to rounding per sample), the spread is symmetric, the centre drops only when
        // blurred.
        EXPECT_NEAR(static_cast<double>(std::accumulate(plane.begin(), plane.end(), 0L)),
                    static_cast<double>(before), before * 0.03);
        for (int d = 1; d < 12; ++d) {
            EXPECT_EQ(at(30 - d, 30), at(30 + d, 30)) << d;
            EXPECT_EQ(at(30, 30 - d), at(30, 30 + d)) << d;
            EXPECT_GE(at(30 + d - 1, 30), at(30 + d, 30)) << d; // falls off outwards
        }
        EXPECT_EQ(at(30, 30) == 255, sigma <= 1); // sigma 1 is one 3-wide pass: the square's centre stays
        EXPECT_EQ(at(0, 0), 0);
    }
    // A flat plane stays flat away from its edges (outside the plane counts as clear).
    std::vector<unsigned char> flat(32 * 20, 200);
    ui::boxBlurA8(flat.data(), 32, 20, 32, 1.5);
    for (int y = 6; y < 14; ++y)
        for (int x = 6; x < 26; ++x)
            EXPECT_NEAR(flat[static_cast<std::size_t>(y * 32 + x)], 200, 1) << x << "," << y;
    EXPECT_LT(flat[0], 150);
    int radii[3];
    ui::boxRadiiForSigma(4, radii);
    EXPECT_EQ(std::to_array(radii), (std::array<int, 3>{3, 3, 4}));
}
