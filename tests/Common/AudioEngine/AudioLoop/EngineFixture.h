#pragma once

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"

#include <cstdint>
#include <memory>
#include <vector>

// Small helpers shared by the render-path tests: synthesised samples, zones over them, and a direct
// driver of AudioEngine::process.
namespace enginetest {

struct Sample
{
    std::vector<std::int16_t> left;
    std::vector<std::int16_t> right;
};

inline Sample makeSample(std::size_t frames, std::int16_t (*gen)(std::size_t))
{
    Sample s;
    s.left.resize(frames);
    s.right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) s.left[i] = s.right[i] = gen(i);
    return s;
}

inline AudioEngine::tSampleData zoneOf(Sample& s, std::uint16_t rootKey = 60)
{
    AudioEngine::tSampleData z;
    z.leftBuffer = s.left.data();
    z.rightBuffer = s.right.data();
    z.length = static_cast<std::uint32_t>(s.left.size());
    z.sampleStart = 0;
    z.sampleEnd = z.length;
    z.rootKey = rootKey;
    return z;
}

inline LivePatternEvent noteEvent(int offset, bool on, int channel, int note, int velocity = 127, int id = 1)
{
    LivePatternEvent e;
    e.m_nOffset = offset;
    e.m_event.m_bValid = on;
    e.m_event.m_uId = static_cast<std::uint32_t>(id);
    e.m_event.m_nChannel = channel;
    e.m_event.m_nNote = note;
    e.m_event.m_nVelocity = velocity;
    return e;
}

// Renders n frames in buffers of `block` frames; the events go into the first buffer.
inline std::vector<tStereo16bit> run(AudioEngine& engine, std::vector<LivePatternEvent> events, int n,
                                     int block = 256)
{
    std::vector<tStereo16bit> out(static_cast<std::size_t>(n));
    const AudioEngine::eGroupState states[4] = {};
    std::vector<LivePatternEvent> none;
    none.reserve(8);
    for (int done = 0; done < n; done += block) {
        const int len = std::min(block, n - done);
        engine.process(done == 0 ? events : none, out.data() + done, len, states);
    }
    return out;
}

inline std::uint64_t fnv1a(const std::vector<tStereo16bit>& frames)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const tStereo16bit& f : frames) {
        for (std::int16_t v : {f.left, f.right}) {
            const auto u = static_cast<std::uint16_t>(v);
            h = (h ^ (u & 0xffu)) * 1099511628211ull;
            h = (h ^ (u >> 8)) * 1099511628211ull;
        }
    }
    return h;
}

// The output of one unreduced voice sample value v through the dry left path, for volume 1, group
// volume 1, pan 0, velocity 127, no effect and an idle limiter: the reference the engine must match.
inline std::int16_t expectedLeft(std::int64_t interpolated)
{
    const auto channelGain = static_cast<std::int32_t>(1.0f * 1.0f * 2147482324.0f);
    const std::int64_t velocityGain = 127 * 16909320;
    const std::int64_t gain = (std::int64_t{channelGain} * velocityGain + (std::int64_t{1} << 31)) >> 32;
    const std::int64_t bus = (gain * interpolated + (std::int64_t{1} << 31)) >> 32;
    const std::int64_t y = ((2147483647 / 128) * bus + (std::int64_t{1} << 31)) >> 32;
    return static_cast<std::int16_t>(y);
}

} // namespace enginetest
