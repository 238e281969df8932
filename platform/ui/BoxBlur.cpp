#include "platform/ui/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

void boxRadiiForSigma(double sigma, int radii[3])
{
    // Three boxes of widths around sqrt(12 sigma^2 / 3 + 1) sum to the Gaussian's variance.
    if (!(sigma >= 0.5)) {
        radii[0] = radii[1] = radii[2] = 0;
        return;
    }
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m =
        std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
    for (int i = 0; i < 3; ++i) radii[i] = ((i < m ? lower : upper) - 1) / 2;
}

namespace {

// One box pass along a line of n samples `step` apart, through a scratch copy.
void boxLine(unsigned char* line, int n, int step, int r, std::vector<int>& scratch)
{
    scratch.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) scratch[static_cast<std::size_t>(i)] = line[i * step];
    const int width = 2 * r + 1;
    int sum = 0;
    for (int i = -r; i <= r; ++i)
        if (i >= 0 && i < n) sum += scratch[static_cast<std::size_t>(i)];
    for (int i = 0; i < n; ++i) {
        line[i * step] = static_cast<unsigned char>((sum + width / 2) / width);
        const int out = i - r, in = i + r + 1;
        if (out >= 0) sum -= scratch[static_cast<std::size_t>(out)];
        if (in < n) sum += scratch[static_cast<std::size_t>(in)];
    }
}

} // namespace

void boxBlurA8(unsigned char* data, int width, int height, int stride, double sigma)
{
    int radii[3];
    boxRadiiForSigma(sigma, radii);
    std::vector<int> scratch;
    for (int r : radii) {
        if (r <= 0) continue;
        for (int y = 0; y < height; ++y) boxLine(data + y * stride, width, 1, r, scratch);
        for (int x = 0; x < width; ++x) boxLine(data + x, height, stride, r, scratch);
    }
}

} // namespace ui
