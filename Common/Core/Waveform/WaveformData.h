#pragma once
// The visible window over a waveform source: how many points the whole source is spread over (the scaled
// point count S), which point sits in the leftmost column (the scaled offset O), and the vertex buffer of
// one vertical min/max segment per column that the waveform view draws. Not thread-safe: its owner guards
// it while an import appends from another thread.
#include <vector>

class BaseDataProvider;

class WaveformData
{
public:
    WaveformData(int width, int height);

    void setViewDimensions(int width, int height);
    void changeViewDimensions(int width, int height);
    // Attaches a source (not owned) and renders it whole across the view.
    void setData(BaseDataProvider* source, bool unused = false);
    // Forgets the source but keeps the last picture, also across later dimension changes.
    void clearDataProvider();
    void renderCurrentView();

    // Per column x, min, x, max: two vertices of 2 floats each.
    const float* getViewBuffer() const { return m_vertices.data(); }
    // V: the columns last rendered (W before the first render), never more than the buffer holds.
    int getViewBufferLength() const;
    int getScaledPointsCount() const { return m_scaledPoints; }
    int getScaledOffset() const { return m_offset; }
    float getOffset() const { return static_cast<float>(m_offset); }
    int getViewWidth() const { return m_width; }
    bool isDetached() const { return m_detached; }
    BaseDataProvider* dataProvider() const { return m_source; }

    void setOffset(int offset);
    // Zooms to `points` points, keeping the source position under column `anchor` in place.
    void scaleTo(int points, int anchor);
    void setWaveOffset(float ms);
    void setVisibleDuration(float ms);

    float getOffsetInMs() const;
    float getViewDurationInMs() const;
    float getVisibleDurationInMs() const { return getViewDurationInMs(); }

    // A point's value over the source range ending at its own position, as value / 32768; point 0 is 0.
    float minPoint(int point) const;
    float maxPoint(int point) const;

private:
    float ratio() const;
    float framesPerMs() const;
    int clampScaled(double points) const;
    void allocateBuffers();

    BaseDataProvider* m_source = nullptr; // not owned
    std::vector<float> m_columnX;
    std::vector<float> m_vertices;
    float m_minThickness = 0;
    int m_offset = 0;
    int m_width = 0;
    int m_rendered = 0;
    int m_length = 0;
    int m_scaledPoints = 0;
    bool m_detached = false;
};
