#pragma once
// Pixel probes for drawing tests: render into an offscreen image and compare colours with a tolerance.
#include "platform/ui/ImageContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace uiprobe {

inline ui::Ref<ui::Image> render(ui::Size size, double scale,
                                 const std::function<void(ui::GraphicsContext&)>& draw)
{
    ui::ImageContext ic(size, false, scale);
    draw(ic.context());
    return ic.image();
}

// Colours equal within `tol` per component (8-bit rounding needs about 0.01); clear colours compare by alpha.
inline testing::AssertionResult near(const ui::Color& got, const ui::Color& want, double tol = 0.012)
{
    const bool clearBoth = got.alpha <= tol && want.alpha <= tol;
    const bool ok =
        clearBoth || (std::abs(got.red - want.red) <= tol && std::abs(got.green - want.green) <= tol &&
                      std::abs(got.blue - want.blue) <= tol && std::abs(got.alpha - want.alpha) <= tol);
    if (ok) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "got (" << got.red << ", " << got.green << ", " << got.blue << ", " << got.alpha << ") want ("
           << want.red << ", " << want.green << ", " << want.blue << ", " << want.alpha << ")";
}

// Where the fixture pages of a test run go: <build>/ui-fixtures (created on demand).
inline std::string fixturePath(const std::string& fileName)
{
#ifdef DV_UI_FIXTURE_DIR
    const std::filesystem::path dir = DV_UI_FIXTURE_DIR;
#else
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "drumvale-ui-fixtures";
#endif
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return (dir / fileName).string();
}

} // namespace uiprobe
