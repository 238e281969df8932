#include "dsp/GaloisReverb.h"

#include <algorithm>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The reverb's nested allpass diffusers: set-up, and their chunks of frames four at a time.
namespace KV::DSP {

template <int N> void GaloisReverb::AllPassNested<N>::setSize(int size1, int size2, int size3)
{
    m_sizes = {};
    m_g = m_h = m_c0 = m_dw = 0.0f;
    m_p = {};
    m_bv = {};
    m_d = {};
    m_z = {};
    const int sizes[3] = {size1, size2, size3};
    for (int k = 0; k < N; ++k) {
        m_sizes[static_cast<std::size_t>(k)] = std::max(1, sizes[k]);
        m_lines[static_cast<std::size_t>(k)].create(m_sizes[static_cast<std::size_t>(k)]);
    }
}

template <int N> void GaloisReverb::AllPassNested<N>::setCoeff(float g, float h) noexcept
{
    m_g = g;
    m_h = h;
    const float q = h * g * g;
    const float gh = g * h;
    // Column-major, rows d1..d3 over z1..z3.
    m_p = {-q, -q, gh, 1.0f - q, -q, gh, 0.0f, 1.0f - q, gh};
    m_bv = {-g, -g, 1.0f};
    m_c0 = 1.0f - q;
    m_dw = -g;
}

template <int N> void GaloisReverb::AllPassNested<N>::clear() noexcept
{
    for (auto& line : m_lines) line.clear();
    m_d = {};
    m_z = {};
}

template <int N> void GaloisReverb::AllPassNested<N>::rewind() noexcept
{
    clear();
    for (auto& line : m_lines) line.rewind();
}

template <int N> void GaloisReverb::AllPassNested<N>::clearState() noexcept
{
    m_d = {};
    m_z = {};
}

template <int N> void GaloisReverb::AllPassNested<N>::rewindSilent() noexcept
{
    clearState();
    for (auto& line : m_lines) line.seekStart();
}

namespace {

#if defined(__SSE__)
// Four consecutive ring samples from index at (masked), for a span that crosses the end of the ring.
__attribute__((noinline)) __m128 loadWrapped(const float* buffer, int at, int mask) noexcept
{
    at &= mask;
    if (at + 4 <= mask + 1) return _mm_loadu_ps(buffer + at);
    return _mm_setr_ps(buffer[at], buffer[(at + 1) & mask], buffer[(at + 2) & mask], buffer[(at + 3) & mask]);
}

__attribute__((noinline)) void storeWrapped(float* buffer, int at, int mask, __m128 values) noexcept
{
    at &= mask;
    if (at + 4 <= mask + 1) {
        _mm_storeu_ps(buffer + at, values);
        return;
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, values);
    for (int j = 0; j < 4; ++j) buffer[(at + j) & mask] = lanes[j];
}
#endif

} // namespace

// A full chunk four frames per vector, each row's sum in the per-frame order of process(), so the
// samples match it exactly. Every z is loaded before any line is written: a line's buffer may be short
// enough for the write span to reach the read span modulo its size.
template <int N> void GaloisReverb::AllPassNested<N>::processChunk(float* x, int frames) noexcept
{
#if defined(__SSE__)
    if (frames != kChunk) {
        processChunkAnyLength(x, frames);
        return;
    }
    constexpr int kVectors = kChunk / 4;
    // z[k][j]: the line's output before frame j, m_z for the first frame, then the samples written
    // size - 1 frames before each frame.
    __m128 z[N][kVectors];
    for (int k = 0; k < N; ++k) {
        const DelayLine& line = m_lines[static_cast<std::size_t>(k)];
        const int mask = line.mask();
        const int from = (line.writeIndex() - m_sizes[static_cast<std::size_t>(k)]) & mask;
        const float* buffer = line.constData();
        if (from + kChunk <= mask + 1) {
            for (int v = 0; v < kVectors; ++v) z[k][v] = _mm_loadu_ps(buffer + from + 4 * v);
        } else {
            for (int v = 0; v < kVectors; ++v) z[k][v] = loadWrapped(buffer, from + 4 * v, mask);
        }
        z[k][0] = _mm_move_ss(z[k][0], _mm_set_ss(m_z[static_cast<std::size_t>(k)]));
    }
    __m128 b[N];
    __m128 p[N][N];
    for (int row = 0; row < N; ++row) {
        b[row] = _mm_set1_ps(m_bv[static_cast<std::size_t>(row)]);
        for (int col = 0; col < N; ++col)
            p[row][col] = _mm_set1_ps(m_p[static_cast<std::size_t>(col * N + row)]);
    }
    const __m128 c0 = _mm_set1_ps(m_c0);
    const __m128 dw = _mm_set1_ps(m_dw);
    __m128 d[N][kVectors];
    for (int v = 0; v < kVectors; ++v) {
        const __m128 in = _mm_loadu_ps(x + 4 * v);
        for (int row = 0; row < N; ++row) {
            __m128 sum = _mm_mul_ps(b[row], in);
            for (int col = 0; col < N; ++col) sum = _mm_add_ps(sum, _mm_mul_ps(p[row][col], z[col][v]));
            d[row][v] = sum;
        }
        _mm_storeu_ps(x + 4 * v, _mm_add_ps(_mm_mul_ps(c0, z[0][v]), _mm_mul_ps(dw, in)));
    }
    for (int k = 0; k < N; ++k) {
        DelayLine& line = m_lines[static_cast<std::size_t>(k)];
        float* buffer = line.data();
        const int mask = line.mask();
        const int start = line.writeIndex();
        if (start + kChunk <= mask + 1) {
            for (int v = 0; v < kVectors; ++v) _mm_storeu_ps(buffer + start + 4 * v, d[k][v]);
        } else {
            for (int v = 0; v < kVectors; ++v) storeWrapped(buffer, start + 4 * v, mask, d[k][v]);
        }
        const __m128 last = d[k][kVectors - 1];
        m_d[static_cast<std::size_t>(k)] = _mm_cvtss_f32(_mm_shuffle_ps(last, last, _MM_SHUFFLE(3, 3, 3, 3)));
        line.advanceBy(kChunk);
        m_z[static_cast<std::size_t>(k)] = line.at(-m_sizes[static_cast<std::size_t>(k)]);
    }
#else
    processChunkAnyLength(x, frames);
#endif
}

template <int N> void GaloisReverb::AllPassNested<N>::processChunkAnyLength(float* x, int frames) noexcept
{
    // Each frame reads z as the previous frame left it: m_z for the first, then the samples written
    // size - 1 frames before each frame. Rows run over the whole chunk so each is one vector loop; the
    // sums keep the per-frame order, so the samples match process() exactly.
    alignas(16) float z[N][kChunk];
    for (int k = 0; k < N; ++k) {
        const DelayLine& line = m_lines[static_cast<std::size_t>(k)];
        const float* buffer = line.constData();
        const int mask = line.mask();
        const int from = (line.writeIndex() - m_sizes[static_cast<std::size_t>(k)] + 1) & mask;
        z[k][0] = m_z[static_cast<std::size_t>(k)];
        if (from + frames - 1 <= mask + 1) {
            for (int j = 1; j < frames; ++j) z[k][j] = buffer[from + j - 1];
        } else {
            for (int j = 1; j < frames; ++j) z[k][j] = buffer[(from + j - 1) & mask];
        }
    }
    alignas(16) float d[N][kChunk];
    for (int row = 0; row < N; ++row) {
        const float b = m_bv[static_cast<std::size_t>(row)];
        float p[N];
        for (int col = 0; col < N; ++col) p[col] = m_p[static_cast<std::size_t>(col * N + row)];
        for (int j = 0; j < frames; ++j) {
            float v = b * x[j];
            for (int col = 0; col < N; ++col) v += p[col] * z[col][j];
            d[row][j] = v;
        }
    }
    for (int j = 0; j < frames; ++j) x[j] = m_c0 * z[0][j] + m_dw * x[j];
    for (int k = 0; k < N; ++k) {
        DelayLine& line = m_lines[static_cast<std::size_t>(k)];
        float* buffer = line.data();
        const int mask = line.mask();
        const int start = line.writeIndex();
        if (start + frames <= mask + 1) {
            for (int j = 0; j < frames; ++j) buffer[start + j] = d[k][j];
        } else {
            for (int j = 0; j < frames; ++j) buffer[(start + j) & mask] = d[k][j];
        }
        m_d[static_cast<std::size_t>(k)] = d[k][frames - 1];
        line.advanceBy(frames);
        m_z[static_cast<std::size_t>(k)] = line.at(-m_sizes[static_cast<std::size_t>(k)]);
    }
}

template class GaloisReverb::AllPassNested<3>;

} // namespace KV::DSP
