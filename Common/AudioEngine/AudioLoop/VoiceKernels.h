#pragma once
// The voice engine's per-frame loops, apart from its bookkeeping: 20.12 interpolation of a zone into a
// block of frames, Q31 multiply-adds into a pair of buses (gains held or ramping) and the group peak of a
// ramping block. Render thread only; nothing here allocates, locks or keeps state between calls.
//
// Each loop has a plain version and, on x86-64 processors with AVX2 (checked once at run time), a vector
// version over eight frames. Both compute exactly the same integers: the vector multiply is the same
// 32 x 32 -> 64-bit product, rounded and truncated to the same 32 bits the buses keep.

#include "Common/AudioEngine/GeneralClasses/FixedPoint.h"

#include <cstdint>

namespace voice_kernels {

// Where a voice reads and how far it may go, as the render loop sees it.
struct Cursor
{
    Pos20_12 position = 0;
    Step20_12 step = 0;
    Pos20_12 loopEnd = ~Pos20_12{0}; // passing it jumps back by loopLength
    Pos20_12 loopLength = 0;
    Pos20_12 end = 0; // reaching it ends the voice; the frame that reaches it is not rendered
};

struct Interpolated
{
    int frames = 0;        // frames written; fewer than asked when the voice ended
    bool finished = false; // the voice reached its end
    std::int32_t lowest = INT32_MAX, highest = INT32_MIN; // extremes of the left frames written
};

// Interpolates up to `count` frames of both sides into outLeft/outRight (values (b - a) x f + a x 4096,
// within +-2^27) and advances c.position past them.
Interpolated interpolate(const std::int16_t* left, const std::int16_t* right, Cursor& c, int count,
                         std::int32_t* outLeft, std::int32_t* outRight) noexcept;

// bus[i] += round32(gain x frame[i]) for both sides, gains held.
void mixHeld(std::int32_t* busL, std::int32_t* busR, const std::int32_t* frameL, const std::int32_t* frameR,
             GainQ31 gainL, GainQ31 gainR, int frames) noexcept;

// As mixHeld with gains ramping: frame i uses the gain before the block minus (i + 1) deltas.
void mixRamped(std::int32_t* busL, std::int32_t* busR, const std::int32_t* frameL, const std::int32_t* frameR,
               GainQ31 gainL, std::int32_t deltaL, GainQ31 gainR, std::int32_t deltaR, int frames) noexcept;

// The largest |round32(max(g0, g1, g2) x frame[i])| over a block whose three gains ramp as in mixRamped.
std::int32_t rampedPeak(const std::int32_t* frame, const GainQ31 gains[3], const std::int32_t deltas[3],
                        int frames) noexcept;

// True when the vector versions run on this processor.
bool vectorized() noexcept;

} // namespace voice_kernels
