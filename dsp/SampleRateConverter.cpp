// The rate converter's set-up on the main thread: choosing the mode, the kernels and the filter tables. The
// conversion, which runs on the render thread, and the general mode's weights are in
// SampleRateConverterRender.cpp.
#include "dsp/SampleRateConverter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace KV::AB {

std::atomic<int> SampleRateConverter::s_instances{0};

namespace {

// Ratios outside this range are refused: the whole-ratio tables and the general kernel grow with it.
constexpr float kMaxRatio = 1024.0f;

// Modified Bessel function of order 0: Abramowitz and Stegun 9.8.1 below 3.75, 9.8.2 above.
double besselI0(double x) noexcept
{
    const double ax = std::fabs(x);
    if (ax < 3.75) {
        double t = x / 3.75;
        t *= t;
        return 1.0 +
               t * (3.5156229 +
                    t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
    }
    const double t = 3.75 / ax;
    const double poly =
        0.39894228 +
        t * (0.01328592 +
             t * (0.00225319 +
                  t * (-0.00157565 +
                       t * (0.00916281 +
                            t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
    return std::exp(ax) / std::sqrt(ax) * poly;
}

bool isWhole(float v) noexcept
{
    return v == std::floor(v);
}

double binomial(int n, int k) noexcept
{
    double r = 1.0;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
}

} // namespace

void InterpolCoefficients::initArray(int tapCount, int polynomialOrder)
{
    taps = tapCount;
    order = polynomialOrder;
    pieces.assign(static_cast<std::size_t>(tapCount / 2),
                  std::vector<float>(static_cast<std::size_t>(order + 1), 0.0f));
}

double InterpolCoefficients::evaluate(double x) const noexcept
{
    const double ax = std::fabs(x);
    if (ax >= taps / 2) return 0.0;
    const auto& c = pieces[static_cast<std::size_t>(ax)];
    double y = 0.0;
    for (int j = order; j >= 0; --j) y = y * ax + c[static_cast<std::size_t>(j)];
    return y;
}

InterpolCoefficients SampleRateConverter::kernel(eQuality quality)
{
    InterpolCoefficients k;
    switch (quality) {
    case QualityLow: // Keys cubic convolution, a = -0.5
        k.initArray(4, 3);
        k.pieces[0] = {1.0f, 0.0f, -2.5f, 1.5f};
        k.pieces[1] = {2.0f, -4.0f, 2.5f, -0.5f};
        break;
    case QualityMedium:
        k.initArray(6, 3);
        k.pieces[0] = {1.0f, 0.0f, -2.3333333f, 1.3333334f};
        k.pieces[1] = {2.5f, -4.9166665f, 3.0f, -0.5833333f};
        k.pieces[2] = {-1.5f, 1.75f, -0.6666667f, 0.083333336f};
        break;
    case QualityHigh:
        k.initArray(8, 5);
        k.pieces[0] = {1.0f, 0.0f, -1.873024f, -0.0835108f, 1.574846f, -0.6183112f};
        k.pieces[1] = {0.4514417f, 3.1043379f, -8.8460369f, 7.7340808f, -2.8158584f, 0.3720349f};
        k.pieces[2] = {9.0093861f, -21.7275257f, 19.6527004f, -8.4814081f, 1.7671506f, -0.143384f};
        k.pieces[3] = {-5.9098186f, 10.3496838f, -6.8808832f, 2.204634f, -0.3435896f, 0.0209644f};
        break;
    }
    return k;
}

float SampleRateConverter::kaisersinc(float x, unsigned n, float beta) noexcept
{
    if (x == 0.0f) return 1.0f;
    const double r = 2.0 * static_cast<double>(x) / static_cast<double>(n);
    const double inside = 1.0 - r * r;
    if (inside < 0.0) return 0.0f; // outside the window
    const double px = std::numbers::pi * static_cast<double>(x);
    const double sinc = std::sin(px) / px;
    return static_cast<float>(sinc * besselI0(beta * std::sqrt(inside)) / besselI0(beta));
}

SampleRateConverter::SampleRateConverter() noexcept
{
    s_instances.fetch_add(1, std::memory_order_relaxed);
}

SampleRateConverter::~SampleRateConverter()
{
    deInit();
    s_instances.fetch_sub(1, std::memory_order_relaxed);
}

void SampleRateConverter::init(float inputRate, float outputRate, unsigned channels, eQuality quality)
{
    const bool valid = std::isfinite(inputRate) && std::isfinite(outputRate) && inputRate > 0.0f &&
                       outputRate > 0.0f && outputRate / inputRate <= kMaxRatio &&
                       inputRate / outputRate <= kMaxRatio && quality >= QualityLow && quality <= QualityHigh;
    if (valid && m_mode != ModeNone && inputRate == m_inputRate && outputRate == m_outputRate &&
        channels == m_channels && quality == m_quality)
        return;
    if (m_mode != ModeNone) deInit();
    if (!valid) return;

    m_channels = channels;
    m_inputRate = inputRate;
    m_outputRate = outputRate;
    m_ratio = outputRate / inputRate;
    m_quality = quality;
    if (inputRate >= outputRate) {
        float rest = inputRate;
        int steps = 0;
        while (rest >= outputRate) {
            rest -= outputRate;
            ++steps;
        }
        m_wholeSteps = steps;
        m_remainder = rest;
        m_divisor = outputRate;
    } else {
        m_wholeSteps = 0;
        m_remainder = inputRate;
        m_divisor = outputRate;
    }

    if (m_ratio == 1.0f) {
        m_mode = ModePassThrough;
    } else if (isWhole(m_ratio)) {
        m_mode = m_ratio == 2.0f ? ModeUp2 : ModeUpWhole;
        m_remainder = 1.0f;
        m_divisor = m_ratio;
        buildWholeTables();
    } else if (!isWhole(inputRate / outputRate)) {
        m_mode = ModeGeneral;
        buildGeneralTables(quality);
    } else {
        m_mode = m_ratio == 0.5f ? ModeDown2 : ModeDownWhole;
        buildWholeTables();
    }
    m_position = 1;
    m_fraction = 0.0f;
}

void SampleRateConverter::buildWholeTables()
{
    const bool up = m_mode == ModeUp2 || m_mode == ModeUpWhole;
    if (m_mode == ModeUp2 || m_mode == ModeDown2)
        m_factor = 2;
    else if (m_mode == ModeDownWhole)
        m_factor = static_cast<int>(m_inputRate / m_outputRate);
    else
        m_factor = static_cast<int>(m_ratio);
    const int r = m_factor;

    if (m_channels >= 1) {
        m_coefficients.allocate(static_cast<std::size_t>((r - 1) * kWholeTaps));
        for (int p = 1; p < r; ++p) {
            const float phase = static_cast<float>(p) / static_cast<float>(r);
            const float offset = up ? phase : 1.0f - phase;
            for (int k = -kWholeDelay; k < kWholeDelay; ++k)
                m_coefficients[static_cast<std::size_t>((p - 1) * kWholeTaps + k + kWholeDelay)] =
                    kaisersinc(offset + static_cast<float>(k), kWholeTaps, kKaiserBeta);
        }
    }
    // Up: the last 16 input frames. Down: 16 pending output accumulators, then the phase-0 samples of
    // the 8 outputs still in the filter. 4R - 2 vectors hold both for every R of 2 or more.
    m_historyLength = 4 * r - 2;
    m_history.allocate(static_cast<std::size_t>(m_channels) * historyFloats());
    m_gain = m_ratio;
}

void SampleRateConverter::buildGeneralTables(eQuality quality)
{
    const InterpolCoefficients k = kernel(quality);
    const int taps = k.taps;
    const int order = k.order;
    const bool up = m_outputRate > m_inputRate;
    // The kernel is stretched by 1/s when converting down, so that it also filters out what the lower
    // rate cannot hold.
    const double s = up ? 1.0 : static_cast<double>(m_ratio);
    const double halfWidth = up ? taps / 2.0 : taps * static_cast<double>(m_inputRate) / (2.0 * m_outputRate);
    const int tapCount =
        up ? taps : static_cast<int>(std::ceil(taps * static_cast<double>(m_inputRate) / m_outputRate));

    m_tapCount = tapCount;
    m_order = order;
    m_inverseDivisor = 1.0f / m_divisor;
    m_historyLength = (tapCount - 1) / 4 + 1;
    const int size = m_historyLength * 4;
    const int stride = order + 1;
    m_breaks.allocate(static_cast<std::size_t>(size));
    m_polynomials.allocate(static_cast<std::size_t>(size * 2 * stride));
    m_weights.allocate(static_cast<std::size_t>(size));
    m_history.allocate(static_cast<std::size_t>(m_channels) * historyFloats());
    m_window.allocate(static_cast<std::size_t>(m_channels) * 2u * historyFloats());

    // Start alignment: the output at phase mu whose newest input is frame p sits at p + mu - halfWidth,
    // so the kernel never needs a frame after p; tap t (0 = newest) is frame p - t, at distance
    // halfWidth - t - mu. After init or reset the first output's newest frame is the first input frame
    // (position 1), and the frames before it are zeros: the converter delays by halfWidth input frames.
    auto segment = [&](double a, double lo, double hi, float* poly) {
        const double mid = 0.5 * (lo + hi);
        const double u = a - s * mid;
        if (std::fabs(u) >= taps / 2.0) return; // outside the support: stays 0
        const auto& c = k.pieces[static_cast<std::size_t>(std::fabs(u))];
        const double sign = u >= 0.0 ? 1.0 : -1.0;
        const double alpha = sign * a;
        const double beta = -sign * s;
        // s * sum_j c_j (alpha + beta mu)^j, expanded in powers of mu.
        double expanded[8] = {};
        for (int j = 0; j <= order; ++j)
            for (int e = 0; e <= j; ++e)
                expanded[e] += s * static_cast<double>(c[static_cast<std::size_t>(j)]) * binomial(j, e) *
                               std::pow(alpha, j - e) * std::pow(beta, e);
        for (int e = 0; e <= order; ++e) poly[e] = static_cast<float>(expanded[e]);
    };
    for (int m = 0; m < size; ++m) {
        const int t = size - 1 - m;
        float* polyA = m_polynomials.data() + m * 2 * stride;
        float* polyB = polyA + stride;
        m_breaks[static_cast<std::size_t>(m)] = 2.0f;
        if (t >= tapCount) continue;
        const double a = s * (halfWidth - t); // u(mu) = a - s mu over mu in [0, 1]
        const double crossing = std::ceil(a) - 1.0;
        if (crossing > a - s) {
            const double muBreak = (a - crossing) / s;
            segment(a, 0.0, muBreak, polyA);
            segment(a, muBreak, 1.0, polyB);
            m_breaks[static_cast<std::size_t>(m)] = static_cast<float>(muBreak);
        } else {
            segment(a, 0.0, 1.0, polyA);
            std::copy_n(polyA, stride, polyB);
        }
    }
    buildPhaseTable();
}

void SampleRateConverter::deInit() noexcept
{
    m_coefficients.release();
    m_history.release();
    m_breaks.release();
    m_polynomials.release();
    m_weights.release();
    m_phaseWeights.release();
    m_window.release();
    m_phaseCount = 0;
    m_mode = ModeNone;
    m_channels = 0;
    m_historyLength = 0;
    m_tapCount = 0;
    m_factor = 0;
    m_position = 1;
    m_fraction = 0.0f;
}

} // namespace KV::AB
