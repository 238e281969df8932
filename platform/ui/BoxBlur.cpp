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

// Rounded division of a box sum by the box width, as a multiply and shift (a division per sample dominated
// the blur's time).
struct Divider
{
    explicit Divider(int n)
        : mul((1u << 16) / static_cast<unsigned>(n) + 1), half(static_cast<unsigned>(n) / 2)
    {}
    unsigned char operator()(int sum) const
    {
        return static_cast<unsigned char>(std::min((static_cast<unsigned>(sum) + half) * mul >> 16, 255u));
    }
    unsigned mul;
    unsigned half;
};

// One horizontal box pass over a row, through a scratch copy.
void boxRow(unsigned char* line, int n, int r, std::vector<int>& scratch)
{
    scratch.assign(line, line + n);
    const Divider div(2 * r + 1);
    int sum = 0;
    for (int i = 0; i <= r && i < n; ++i) sum += scratch[static_cast<std::size_t>(i)];
    for (int i = 0; i < n; ++i) {
        line[i] = div(sum);
        const int out = i - r, in = i + r + 1;
        if (out >= 0) sum -= scratch[static_cast<std::size_t>(out)];
        if (in < n) sum += scratch[static_cast<std::size_t>(in)];
    }
}

// One vertical box pass over the whole plane: running sums of every column at once, so rows are read in
// order (a column walk would miss the cache on every sample).
void boxColumns(unsigned char* data, int width, int height, int stride, int r,
                std::vector<unsigned char>& copy, std::vector<int>& sums)
{
    copy.assign(data, data + static_cast<std::size_t>(stride) * height);
    sums.assign(static_cast<std::size_t>(width), 0);
    const Divider div(2 * r + 1);
    const auto row = [&](int y) { return copy.data() + static_cast<std::size_t>(y) * stride; };
    for (int y = 0; y <= r && y < height; ++y)
        for (int x = 0; x < width; ++x) sums[static_cast<std::size_t>(x)] += row(y)[x];
    for (int y = 0; y < height; ++y) {
        unsigned char* outRow = data + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) outRow[x] = div(sums[static_cast<std::size_t>(x)]);
        const int out = y - r, in = y + r + 1;
        if (out >= 0)
            for (int x = 0; x < width; ++x) sums[static_cast<std::size_t>(x)] -= row(out)[x];
        if (in < height)
            for (int x = 0; x < width; ++x) sums[static_cast<std::size_t>(x)] += row(in)[x];
    }
}

} // namespace

void boxBlurA8(unsigned char* data, int width, int height, int stride, double sigma)
{
    int radii[3];
    boxRadiiForSigma(sigma, radii);
    std::vector<int> scratch;
    std::vector<unsigned char> copy;
    for (int r : radii) {
        if (r <= 0) continue;
        for (int y = 0; y < height; ++y)
            boxRow(data + static_cast<std::size_t>(y) * stride, width, r, scratch);
        boxColumns(data, width, height, stride, r, copy, scratch);
    }
}

} // namespace ui
