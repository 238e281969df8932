/*
 * Turns a source into one vertical line per column, from minimum to maximum, and handles zoom and
 * scrolling. The zoom is m_scaledPoints, the number of points the whole source is spread over;
 * m_offset is the first of them in view. setData attaches a source at full width, and later zooms
 * and scrolls go through setOffset, which keeps the view inside the points and renders. ratio
 * gives the frames per point and so changes with the zoom.
 */
#include "Common/Core/Waveform/WaveformData.h"

#include "Common/Core/Waveform/BaseDataProvider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
constexpr float kSampleScale = 1.0f / 32768.0f; // 16-bit values onto -1 .. 1
}

WaveformData::WaveformData(int width, int height)
{
    setViewDimensions(width, height);
}

void WaveformData::setViewDimensions(int width, int height)
{
    m_offset = 0;
    m_width = std::max(width, 0);
    // A detached view keeps its vertices, so the last picture survives a resize.
    if (!m_detached) allocateBuffers();
    // A view without height has no thickness to keep: infinity would stretch every segment.
    m_minThickness = height > 0 ? 1.0f / static_cast<float>(height) : 0.0f;
}

void WaveformData::allocateBuffers()
{
    const auto w = static_cast<std::size_t>(m_width);
    m_columnX.assign(w, 0.0f);
    // Four floats a column: x and minimum, x and maximum. Five columns get x values of -1, -0.5,
    // 0, 0.5 and 1.
    m_vertices.assign(4 * w, 0.0f);
    // One column has no span to divide: it sits in the middle.
    for (std::size_t i = 0; i < w && m_width > 1; ++i)
        m_columnX[i] = 2.0f * static_cast<float>(i) / static_cast<float>(m_width - 1) - 1.0f;
}

void WaveformData::changeViewDimensions(int width, int height)
{
    if (!m_detached) {
        m_columnX.clear();
        m_vertices.clear();
    }
    setViewDimensions(width, height);
    // Fits the whole source into the new width; an earlier zoom is dropped.
    if (m_source) setData(m_source);
}

void WaveformData::setData(BaseDataProvider* source, bool)
{
    m_source = source;
    m_length = source ? std::max(source->getLength(), 0) : 0;
    m_detached = false;
    m_scaledPoints = m_width;
    m_rendered = 0;
    allocateBuffers();
    renderCurrentView();
}

void WaveformData::clearDataProvider()
{
    // Until the next setData rendering does nothing, so the source may go away while its last
    // picture stays in the buffers.
    m_source = nullptr;
    m_detached = true;
}

int WaveformData::getViewBufferLength() const
{
    const int v = m_rendered > 0 ? m_rendered : m_width;
    // Limited to the buffers, which can be smaller than the width after a resize while detached.
    return std::min(v, static_cast<int>(m_vertices.size() / 4));
}

float WaveformData::ratio() const
{
    // A source shorter than the view is not stretched: one frame per column.
    if (m_length < getViewBufferLength() || m_scaledPoints <= 0) return 1.0f;
    return static_cast<float>(m_length) / static_cast<float>(m_scaledPoints);
}

float WaveformData::framesPerMs() const
{
    return m_source ? m_source->getFrequency() / 1000.0f : 0.0f;
}

float WaveformData::minPoint(int point) const
{
    if (point < 1 || !m_source) return 0.0f;
    const float r = ratio();
    // At 80 frames per point, point 3 reads frames 160 to 240.
    const int from = static_cast<int>(static_cast<float>(point - 1) * r);
    const int to = static_cast<int>(static_cast<float>(point) * r);
    return static_cast<float>(m_source->getMinValueFromRange(from, to, m_scaledPoints)) * kSampleScale;
}

float WaveformData::maxPoint(int point) const
{
    if (point < 1 || !m_source) return 0.0f;
    const float r = ratio();
    const int from = static_cast<int>(static_cast<float>(point - 1) * r);
    const int to = static_cast<int>(static_cast<float>(point) * r);
    return static_cast<float>(m_source->getMaxValueFromRange(from, to, m_scaledPoints)) * kSampleScale;
}

void WaveformData::renderCurrentView()
{
    if (!m_source) return;
    m_rendered = m_width;
    const int columns = std::min(m_width, static_cast<int>(m_columnX.size()));
    for (int i = 0; i < columns; ++i) {
        float* v = &m_vertices[static_cast<std::size_t>(i) * 4];
        const std::int64_t p = static_cast<std::int64_t>(m_offset) + i;
        if (p < m_scaledPoints) {
            const float x = m_columnX[static_cast<std::size_t>(i)];
            v[0] = x;
            v[1] = minPoint(static_cast<int>(p));
            v[2] = x;
            v[3] = maxPoint(static_cast<int>(p));
        }
        // Silence draws as a thin line rather than as nothing.
        if (v[3] - v[1] < m_minThickness) {
            // The line grows towards the middle, so one near either edge stays within -1 .. 1.
            if (v[3] > 0)
                v[1] = v[3] - m_minThickness;
            else
                v[3] = v[1] + m_minThickness;
        }
    }
}

void WaveformData::setOffset(int offset)
{
    const int visible = getViewBufferLength();
    // In 64 bits, since callers pass offsets up to the largest int. With 2,000 points and 500 in
    // view, 1,800 becomes 1,500.
    if (static_cast<std::int64_t>(visible) + offset > m_scaledPoints)
        m_offset = m_scaledPoints < m_width ? 0 : m_scaledPoints - visible;
    else
        m_offset = std::max(offset, 0);
    renderCurrentView();
}

int WaveformData::clampScaled(double points) const
{
    const int visible = getViewBufferLength();
    const double upper = std::max(m_length, visible);
    if (!(points <= upper)) points = upper; // also NaN
    return std::max(visible, static_cast<int>(points));
}

void WaveformData::scaleTo(int points, int anchor)
{
    // Taken before the zoom changes, as ratio depends on it. With 40,000 frames at 500 points and
    // offset 0, column 250 shows frame 20,000; at 1,000 points that frame is point 500, so offset
    // 250 keeps it in place.
    const double position =
        std::trunc(static_cast<double>(ratio()) * (static_cast<double>(m_offset) + anchor));
    m_scaledPoints = clampScaled(points);
    // An empty source has no position to keep.
    const double at = m_length > 0 ? position * m_scaledPoints / m_length : 0.0;
    const double offset = std::clamp(at - anchor, -2147483648.0, 2147483647.0);
    setOffset(static_cast<int>(offset));
}

void WaveformData::setVisibleDuration(float ms)
{
    const double frames = static_cast<double>(framesPerMs()) * ms;
    if (!(frames > 0)) return; // a 0 ms span or a source without rate: nothing to zoom to
    // At 48,000 Hz, 1,000 ms is 48,000 frames; a source of 480,000 frames in a 500-column view
    // then needs 5,000 points.
    m_scaledPoints = clampScaled(std::trunc(static_cast<double>(m_length) * getViewBufferLength() / frames));
    setOffset(m_offset);
    renderCurrentView();
}

void WaveformData::setWaveOffset(float ms)
{
    const double points = static_cast<double>(framesPerMs()) * ms / ratio();
    // Limited before the cast, because a double outside the int range has no defined conversion.
    setOffset(static_cast<int>(std::clamp(points, -2147483648.0, 2147483647.0)));
}

float WaveformData::getOffsetInMs() const
{
    const float perMs = framesPerMs();
    if (!(perMs > 0)) return 0.0f;
    return static_cast<float>(m_offset) * ratio() / perMs;
}

float WaveformData::getViewDurationInMs() const
{
    const float perMs = framesPerMs();
    if (!(perMs > 0)) return 0.0f;
    // 500 columns at 96 frames each and 48 frames per ms give 1,000 ms.
    return static_cast<float>(getViewBufferLength()) * ratio() / perMs;
}
