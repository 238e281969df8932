#pragma once

#include <string>
#include <vector>

// The takes recorded into one channel, in recording order, and which of them the channel plays now.
// Main thread.
class SamplingHistory
{
public:
    struct SamplingInfo
    {
        std::string path;
        int start = -1; // frames, -1 unset
        int stop = -1;
        float sampleRate = 44100.0f;
    };

    int getSamplingCount() const { return static_cast<int>(m_takes.size()); }
    int getSamplingPos() const { return m_position; }
    // Accepts -1 (no take) and the index of any existing take; anything else is ignored.
    void setSamplingPos(int p);
    void setNewSamplingPath(const std::string& path);
    // Removes take p when it exists; the position is left for the caller to adjust.
    void deleteSamplingAtPos(int p);
    std::string getSamplingPathAtPos(int p) const;
    std::vector<std::string> getSamplingHistory() const;
    // Appends one take per path after the takes already present.
    void setSamplingHistory(const std::vector<std::string>& paths);
    void clearSamplingHistory();
    void setSamplingStartStopPos(int i, int start, int stop, float rate);
    const SamplingInfo& getSamplingInfoAtPos(int p) const;

private:
    int m_position = -1;
    std::vector<SamplingInfo> m_takes;
};
