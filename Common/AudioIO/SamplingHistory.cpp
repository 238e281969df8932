/*
 * Keeps the takes in a vector and the current one as a separate index. Adding, deleting or
 * restoring takes leaves that index alone, while clearing resets it to -1, so callers move it
 * themselves.
 */
#include "Common/AudioIO/SamplingHistory.h"

#include <cassert>

void SamplingHistory::setSamplingPos(int p)
{
    // With 3 takes, 3 is ignored and -7 is stored as -1.
    if (p < getSamplingCount()) m_position = p < -1 ? -1 : p;
}

void SamplingHistory::setNewSamplingPath(const std::string& path)
{
    m_takes.push_back(SamplingInfo{path});
}

void SamplingHistory::deleteSamplingAtPos(int p)
{
    if (p >= 0 && p < getSamplingCount()) m_takes.erase(m_takes.begin() + p);
}

std::string SamplingHistory::getSamplingPathAtPos(int p) const
{
    if (p < 0 || p >= getSamplingCount()) return {};
    return m_takes[static_cast<std::size_t>(p)].path;
}

std::vector<std::string> SamplingHistory::getSamplingHistory() const
{
    std::vector<std::string> paths;
    paths.reserve(m_takes.size());
    for (const SamplingInfo& take : m_takes) paths.push_back(take.path);
    return paths;
}

void SamplingHistory::setSamplingHistory(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) setNewSamplingPath(path);
}

void SamplingHistory::clearSamplingHistory()
{
    m_takes.clear();
    m_position = -1;
}

void SamplingHistory::setSamplingStartStopPos(int i, int start, int stop, float rate)
{
    assert(i >= 0 && i < getSamplingCount());
    // Where asserts are compiled out, this check turns a bad index into no change.
    if (i < 0 || i >= getSamplingCount()) return;
    SamplingInfo& take = m_takes[static_cast<std::size_t>(i)];
    take.start = start;
    take.stop = stop;
    take.sampleRate = rate;
}

const SamplingHistory::SamplingInfo& SamplingHistory::getSamplingInfoAtPos(int p) const
{
    assert(p >= 0 && p < getSamplingCount());
    // Without asserts, at() still throws std::out_of_range. The reference may dangle once takes
    // are added or removed.
    return m_takes.at(static_cast<std::size_t>(p));
}
