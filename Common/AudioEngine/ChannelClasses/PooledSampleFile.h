#pragma once
// A sound file read into a slot of the live setup's sample pool for an editor to show, and the file cuts
// the editors write, for callers above the engine that may not touch sample buffers or the file reader.
// Main thread.
#include <cstdint>
#include <string>

class ProjectInfo;
class SampleData;

class PooledSampleFile
{
public:
    // Reads a 16-bit 44.1 kHz WAV file into a new pool slot; false (and no slot kept) when it cannot be
    // read. The slot holds one use, this object's, until release().
    bool load(ProjectInfo& project, const std::string& path);
    // Gives the slot back through the pool's two-step release, unless a channel took a use of its own.
    void release();
    ~PooledSampleFile() { release(); }

    const SampleData* sample() const { return m_sample; }
    float sampleRate() const;
    // The last frame to play (the whole file after a load).
    std::uint32_t sampleEnd() const;

    // Frames start .. end of the source (to its end when end is negative) as a new 16-bit WAV file,
    // reversed when asked. False when the source cannot be read or the file not written.
    static bool writeCut(std::int64_t start, std::int64_t end, const std::string& source,
                         const std::string& destination, bool reverse = false);

private:
    SampleData* m_sample = nullptr;
};
