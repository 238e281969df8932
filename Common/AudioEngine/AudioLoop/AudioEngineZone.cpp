#include "Common/AudioEngine/AudioLoop/AudioEngine.h"

#include "Common/AudioEngine/GeneralClasses/SampleData.h"

#include <algorithm>

namespace {
constexpr float kMaxZoneSampleRate = 384000.0f; // above any rate a WAV header plausibly holds
}

AudioEngine::tSampleData AudioEngine::tSampleData::fromSampleData(const SampleData& slot,
                                                                  std::uint32_t frames)
{
    tSampleData z;
    if (slot.getState() != 0) {
        z.leftBuffer = slot.getLeftBuffer();
        z.rightBuffer = slot.getRightBuffer();
    }
    z.sampleRate = slot.getSampleRate();
    z.length = frames;
    z.sampleStart = slot.getSampleStart();
    z.sampleEnd = slot.getSampleEnd();
    z.loopStart = slot.getLoopStart();
    z.loopLength = slot.getLoopLength();
    z.pitch = slot.getPitch();
    z.velMin = slot.getVelMin();
    z.velMax = slot.getVelMax();
    z.rootKey = slot.getRootKey();
    z.noteMin = slot.getNoteMin();
    z.noteMax = slot.getNoteMax();
    z.oneshot = slot.getOneshot();
    return z;
}

void AudioEngine::tSampleData::clampToValidRanges()
{
    // A zone must never make a voice read outside its buffer: the end is kept within the length and the
    // start within the end. A loop that reaches past the end is left as it is (the voice stops at the end
    // before it wraps); its length is only capped so its fixed-point form stays in range.
    if (leftBuffer == nullptr || rightBuffer == nullptr) length = 0;
    if (sampleEnd > length) sampleEnd = length;
    if (sampleStart > sampleEnd) sampleStart = sampleEnd;
    if (loopStart >= sampleEnd || !(loopLength > 0.0f))
        loopLength = 0.0f;
    else if (loopLength > static_cast<float>(sampleEnd))
        loopLength = static_cast<float>(sampleEnd);
    // The rate and the keys set the voice's step; out-of-range values would overflow it.
    if (!(sampleRate > 0.0f) || sampleRate > kMaxZoneSampleRate) sampleRate = 44100.0f;
    if (!(pitch >= 0.0f && pitch <= 127.0f)) pitch = 60.0f;
    const auto key = [](std::uint16_t v) { return std::min<std::uint16_t>(v, 127); };
    rootKey = key(rootKey);
    noteMin = key(noteMin);
    noteMax = key(noteMax);
    velMin = key(velMin);
    velMax = key(velMax);
    if (noteMin > noteMax) noteMin = noteMax;
    if (velMin > velMax) velMin = velMax;
}
