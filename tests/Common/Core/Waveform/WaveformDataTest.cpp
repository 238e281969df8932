// The waveform model over in-memory sources: which source range each column shows, the thin line of
// silence, scrolling and zooming at and past the ends, the detached picture, and the divisions that an
// empty source, a one-column view or a source without rate would otherwise trap on.
#include "Common/Core/Waveform/WaveformData.h"
#include "Common/Core/Waveform/MemoryDataProvider.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr float kScale = 1.0f / 32768.0f;

// Frame i holds i (a ramp), so a column's min/max names the frames it covers.
std::vector<std::int16_t> ramp(int frames, int channels = 1)
{
    std::vector<std::int16_t> v;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) v.push_back(static_cast<std::int16_t>(c == 0 ? i : -1000));
    return v;
}

struct Column
{
    float x, min, max;
};

Column column(const WaveformData& d, int i)
{
    const float* v = d.getViewBuffer() + 4 * i;
    return {v[0], v[1], v[3]};
}

} // namespace

TEST(WaveformData, ColumnsShowTheRangeEndingAtTheirPoint)
{
    // Stereo interleaved: only the first channel counts.
    const std::vector<std::int16_t> frames = ramp(1000, 2);
    MemoryDataProvider source(frames.data(), 1000, 44100, 2);
    WaveformData d(100, 100000); // a thickness of 1e-5, below every segment but the flat one
    d.setData(&source);
    ASSERT_EQ(d.getViewBufferLength(), 100);
    EXPECT_EQ(d.getScaledPointsCount(), 100);
    struct Case
    {
        int column;
        float min, max;
    };
    // R = 10: point p covers frames (p-1)*10 .. p*10; point 0 is flat, widened upwards.
    for (const Case c : std::to_array<Case>({{0, 0, 1e-5f},
                                             {1, 0, 9 * kScale},
                                             {50, 490 * kScale, 499 * kScale},
                                             {99, 980 * kScale, 989 * kScale}})) {
        SCOPED_TRACE(c.column);
        EXPECT_FLOAT_EQ(column(d, c.column).min, c.min);
        EXPECT_FLOAT_EQ(column(d, c.column).max, c.max);
    }
    EXPECT_FLOAT_EQ(column(d, 0).x, -1);
    EXPECT_FLOAT_EQ(column(d, 99).x, 1);
}

TEST(WaveformData, ShortSourceShowsOneFramePerPointAndZeroAtItsEnd)
{
    const std::vector<std::int16_t> frames = ramp(40);
    MemoryDataProvider source(frames.data(), 40, 44100, 1);
    WaveformData d(100, 1000);
    d.setData(&source);
    EXPECT_EQ(d.getScaledPointsCount(), 100);
    // Point p shows frame p - 1; points whose range reaches the end show 0 (thickened upwards).
    EXPECT_FLOAT_EQ(column(d, 5).max, 4 * kScale);
    EXPECT_FLOAT_EQ(column(d, 39).max, 38 * kScale);
    EXPECT_FLOAT_EQ(column(d, 40).min, 0);
    EXPECT_FLOAT_EQ(column(d, 40).max, 0.001f);
    // Zooming a short source cannot go past the view's width.
    d.scaleTo(5000, 10);
    EXPECT_EQ(d.getScaledPointsCount(), 100);
    EXPECT_EQ(d.getScaledOffset(), 0);
}

TEST(WaveformData, SilenceIsAThinLineAboveZeroAndNegativeSegmentsWidenUpwards)
{
    std::vector<std::int16_t> frames(1000, 0);
    for (int i = 500; i < 1000; ++i) frames[static_cast<std::size_t>(i)] = -3276; // about -0.1
    MemoryDataProvider source(frames.data(), 1000, 44100, 1);
    WaveformData d(10, 20);
    d.setData(&source);
    EXPECT_FLOAT_EQ(column(d, 2).min, 0);
    EXPECT_FLOAT_EQ(column(d, 2).max, 0.05f);
    EXPECT_FLOAT_EQ(column(d, 8).min, -3276 * kScale);
    EXPECT_FLOAT_EQ(column(d, 8).max, -3276 * kScale + 0.05f);
}

TEST(WaveformData, OffsetsAndZoomStayWithinTheSource)
{
    const std::vector<std::int16_t> frames = ramp(10000);
    MemoryDataProvider source(frames.data(), 10000, 1000, 1);
    WaveformData d(100, 50);
    d.setData(&source);
    d.scaleTo(1000, 0); // 10 frames per point
    ASSERT_EQ(d.getScaledPointsCount(), 1000);
    struct Case
    {
        int offset, want;
    };
    for (const Case c :
         std::to_array<Case>({{-5, 0}, {0, 0}, {450, 450}, {900, 900}, {901, 900}, {1 << 30, 900}})) {
        SCOPED_TRACE(c.offset);
        d.setOffset(c.offset);
        EXPECT_EQ(d.getScaledOffset(), c.want);
    }
    // Zoom bounds: above L one frame per column, below V the whole source.
    d.scaleTo(1 << 30, 0);
    EXPECT_EQ(d.getScaledPointsCount(), 10000);
    d.scaleTo(3, 0);
    EXPECT_EQ(d.getScaledPointsCount(), 100);
    EXPECT_EQ(d.getScaledOffset(), 0);
}

TEST(WaveformData, ZoomKeepsTheFrameUnderTheAnchor)
{
    const std::vector<std::int16_t> frames = ramp(10000);
    MemoryDataProvider source(frames.data(), 10000, 1000, 1);
    WaveformData d(100, 50);
    d.setData(&source);
    d.scaleTo(1000, 50); // frame 5000 under column 50
    EXPECT_EQ(d.getScaledOffset(), 450);
    d.scaleTo(2000, 20); // frame (450+20)*10 = 4700 stays under column 20
    EXPECT_EQ(d.getScaledOffset(), 940 - 20);
    EXPECT_FLOAT_EQ(d.getOffsetInMs(), 920 * 5.0f);
    EXPECT_FLOAT_EQ(d.getViewDurationInMs(), 100 * 5.0f);
}

TEST(WaveformData, DurationAndTimeOffsetConvertThroughTheRate)
{
    const std::vector<std::int16_t> frames = ramp(10000);
    MemoryDataProvider source(frames.data(), 10000, 1000, 1); // 1 frame per ms
    WaveformData d(100, 50);
    d.setData(&source);
    d.setVisibleDuration(1000); // 1000 frames across 100 columns
    EXPECT_EQ(d.getScaledPointsCount(), 1000);
    EXPECT_FLOAT_EQ(d.getVisibleDurationInMs(), 1000);
    d.setWaveOffset(2500);
    EXPECT_EQ(d.getScaledOffset(), 250);
    EXPECT_FLOAT_EQ(d.getOffsetInMs(), 2500);
}

TEST(WaveformData, DetachedPictureStaysThroughRenderAndResize)
{
    const std::vector<std::int16_t> frames = ramp(1000);
    MemoryDataProvider source(frames.data(), 1000, 44100, 1);
    WaveformData d(100, 50);
    d.setData(&source);
    const std::vector<float> before(d.getViewBuffer(), d.getViewBuffer() + 400);
    d.clearDataProvider();
    d.renderCurrentView();
    d.changeViewDimensions(200, 50);
    EXPECT_EQ(d.getViewBufferLength(), 100);
    EXPECT_EQ(std::vector<float>(d.getViewBuffer(), d.getViewBuffer() + 400), before);
    d.setData(&source); // a new source leaves the detached state
    EXPECT_FALSE(d.isDetached());
    EXPECT_EQ(d.getViewBufferLength(), 200);
}

TEST(WaveformData, DegenerateInputsAreNoOps)
{
    const std::vector<std::int16_t> frames = ramp(1000);
    // A one-column view sits at x = 0.
    {
        MemoryDataProvider source(frames.data(), 1000, 44100, 1);
        WaveformData d(1, 50);
        d.setData(&source);
        EXPECT_FLOAT_EQ(column(d, 0).x, 0);
        EXPECT_TRUE(std::isfinite(column(d, 0).max));
    }
    // An empty source, then a pinch and a scroll.
    {
        MemoryDataProvider empty;
        WaveformData d(100, 50);
        d.setData(&empty);
        d.scaleTo(300, 40);
        d.setOffset(20);
        EXPECT_EQ(d.getScaledOffset(), 0);
        EXPECT_EQ(d.getScaledPointsCount(), 100);
    }
    // A 0 ms duration and a source without rate leave the zoom, and report 0 ms.
    struct Case
    {
        float rate, ms;
    };
    for (const Case c : std::to_array<Case>({{44100, 0}, {0, 500}, {0, 0}})) {
        SCOPED_TRACE(c.rate);
        MemoryDataProvider source(frames.data(), 1000, c.rate, 1);
        WaveformData d(100, 50);
        d.setData(&source);
        d.setVisibleDuration(c.ms);
        d.setWaveOffset(c.ms);
        EXPECT_EQ(d.getScaledPointsCount(), 100);
        EXPECT_TRUE(std::isfinite(d.getOffsetInMs()));
        if (c.rate == 0) {
            EXPECT_EQ(d.getViewDurationInMs(), 0);
        }
    }
}
