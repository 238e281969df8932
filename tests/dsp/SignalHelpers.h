/*
 * Makes test signals and measures a tone inside a processed one. A test typically feeds in the
 * output of sine or noise, then passes the result to fitSine with the same frequency and rate to
 * learn how strong that tone is and how much of anything else remains. No state is shared, so
 * equal arguments give equal signals.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace dsptest {

inline std::vector<float> sine(double frequency, double rate, std::size_t frames, double amplitude = 1.0)
{
    std::vector<float> v(frames);
    for (std::size_t i = 0; i < frames; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    return v;
}

// Least-squares fit of a sine and cosine at a known frequency over [begin, end).
struct SineFit
{
    double amplitude = 0.0;
    double residualRms = 0.0;
};

inline SineFit fitSine(const std::vector<float>& y, double frequency, double rate, std::size_t begin,
                       std::size_t end)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double w = 2.0 * std::numbers::pi * frequency * i / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y[i] * s;
        yc += y[i] * c;
    }
    // Determinant of the two normal equations. The range must hold samples where sine and cosine
    // are independent: at frequency 0 the sine is 0 throughout, det is 0 and the divisions give no
    // usable number.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    double residual = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        const double w = 2.0 * std::numbers::pi * frequency * i / rate;
        const double e = y[i] - a * std::sin(w) - b * std::cos(w);
        residual += e * e;
    }
    return {std::sqrt(a * a + b * b), std::sqrt(residual / static_cast<double>(end - begin))};
}

// Deterministic white noise in [-1, 1].
inline std::vector<float> noise(std::size_t frames, unsigned seed = 1)
{
    std::vector<float> v(frames);
    unsigned x = seed * 2654435761u + 1u;
    for (auto& s : v) {
        // Unsigned arithmetic wraps modulo 2^32, so x covers the whole range; 0 maps to -1 and
        // 2147483648 to 0.
        x = x * 1664525u + 1013904223u;
        s = static_cast<float>(static_cast<double>(x) / 2147483648.0 - 1.0);
    }
    return v;
}

} // namespace dsptest
