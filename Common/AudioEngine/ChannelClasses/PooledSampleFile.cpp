/*
 * Keeps at most one pool slot filled from a sound file, dropping the previous one before each
 * load, and passes file cuts on to the file writer.
 */
#include "Common/AudioEngine/ChannelClasses/PooledSampleFile.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/AudioIO/AudioFileIO.h"

#include <algorithm>
#include <climits>

bool PooledSampleFile::load(ProjectInfo& project, const std::string& path)
{
    release();
    SampleData* slot = project.getSampleData(path);
    AudioFileIO io;
    // The read leaves the slot with one use.
    if (!slot || !io.readFile(path, slot, path)) return false;
    m_sample = slot;
    return true;
}

void PooledSampleFile::release()
{
    if (!m_sample) return;
    // The second step runs only when the first returns true. The pointer is dropped either way, so
    // releasing again does nothing.
    if (m_sample->deleteSample(0)) m_sample->deleteSample(0);
    m_sample = nullptr;
}

float PooledSampleFile::sampleRate() const
{
    return m_sample && m_sample->getSampleRate() > 0 ? m_sample->getSampleRate() : 44100.0f;
}

std::uint32_t PooledSampleFile::sampleEnd() const
{
    return m_sample ? m_sample->getSampleEnd() : 0;
}

bool PooledSampleFile::writeCut(std::int64_t start, std::int64_t end, const std::string& source,
                                const std::string& destination, bool reverse)
{
    const auto frame = [](std::int64_t v) {
        // Plain narrowing could wrap 4,294,967,301 to frame 5; clamping gives INT_MAX instead, and
        // every negative value becomes -1.
        return static_cast<int>(std::clamp<std::int64_t>(v, -1, INT_MAX));
    };
    AudioFileIO io;
    return io.writeCuttedFile(frame(start), frame(end), source, destination, reverse);
}
