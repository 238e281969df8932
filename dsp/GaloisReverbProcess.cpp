#include "dsp/GaloisReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace KV::DSP {

namespace {

constexpr float kHalfPi = static_cast<float>(std::numbers::pi / 2.0);

// The tail decays into the denormal range, where every operation costs many times more; while the
// reverb runs, denormals are flushed to zero and the caller's mode is restored afterwards.
class FlushDenormals
{
public:
#if defined(__SSE__)
    FlushDenormals() noexcept : m_saved(_mm_getcsr())
    {
        _mm_setcsr(m_saved | kFlushToZero | kDenormalsAreZero);
    }
    ~FlushDenormals()
    {
        _mm_setcsr(m_saved);
    }

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned m_saved;
#endif
};

} // namespace

void GaloisReverb::MixGains::follow(float newMix) noexcept
{
    if (newMix == mix) return;
    mix = newMix;
    dry = std::cos(mix * kHalfPi);
    wetSine = std::sin(mix * kHalfPi);
}

void GaloisReverb::processControlRate() noexcept
{
    m_scalars.controlTick();
    m_lengths.controlTick();
}

void GaloisReverb::processAudio(const float* const* in, float* const* out, unsigned frames, const MidiEvent*,
                                unsigned) noexcept
{
    if (frames == 0) return;
    m_linesSilent = false;
    const FlushDenormals flush;
    if (m_converterOn)
        processConverted(in, out, frames);
    else
        processInternal(in[0], in[1], out[0], out[1], frames);
}

// Host rate above 48 kHz: down to the internal rate, the network, and back up. The host block goes
// through in passes that fit the work buffers. The up converter may yield up to factor - 1 frames more
// than the pass needs (when the pass is not a multiple of the factor); those wait at the front of the
// stage for the next pass, so no frame is dropped or left unwritten.
void GaloisReverb::processConverted(const float* const* in, float* const* out, unsigned frames) noexcept
{
    unsigned done = 0;
    while (done < frames) {
        const unsigned pass = std::min(frames - done, m_chunkFrames);
        const unsigned internal = std::min(m_down.framesYielded(pass), m_chunkFrames);
        const float* source[2] = {in[0] + done, in[1] + done};
        float* work[2] = {m_work[0].data(), m_work[1].data()};
        m_down.convert(source, pass, work, internal, 2);
        processInternal(work[0], work[1], work[0], work[1], internal);

        const unsigned produced = m_up.framesYielded(internal);
        float* stage[2] = {m_stage[0].data() + m_staged, m_stage[1].data() + m_staged};
        m_up.convert(work, internal, stage, produced, 2);
        const unsigned available = m_staged + produced;
        const unsigned handed = std::min(available, pass);
        for (int c = 0; c < 2; ++c) {
            float* dst = out[c] + done;
            float* held = m_stage[c].data();
            std::memcpy(dst, held, handed * sizeof(float));
            std::fill(dst + handed, dst + pass, 0.0f);
            std::memmove(held, held + handed, (available - handed) * sizeof(float));
        }
        m_staged = available - handed;
        done += pass;
    }
}

// The feedback matrix is a circulant of two values a and b: row i is b times the sum of all line outputs
// plus (a - b) times the sum of the outputs at i + k for the 15 shifts k where the generator holds a.
// Those 15 shifted outputs are grouped into pair sums that all rows share (m_runs), so a row costs 10
// additions instead of 15. One frame here and a whole block in blockProduct sum in the same order,
// so both give the same samples.
void GaloisReverb::feedbackProduct(const float* outputs, float* feedback) const noexcept
{
    float sums[2][kLines];
    float total = outputs[0];
    for (int k = 1; k < kLines; ++k) total += outputs[k];
    std::copy_n(outputs, kLines, sums[0]);
    for (int k = 0; k < kLines; ++k) sums[1][k] = sums[0][k] + sums[0][(k + m_pairShift) % kLines];
    const float common = m_secondValue * total;
    const float difference = m_firstValue - m_secondValue;
    for (int i = 0; i < kLines; ++i) {
        float sum = sums[m_runs[0].source][(i + m_runs[0].shift) % kLines];
        for (int r = 1; r < m_runCount; ++r) {
            const SumRun& run = m_runs[static_cast<std::size_t>(r)];
            sum += sums[run.source][(i + run.shift) % kLines];
        }
        feedback[i] = common + difference * sum;
    }
    feedback[kWidth - 1] = 0.0f; // the padding lane
}

// Modulated read lengths of lines 1 to 30 (line 0 keeps its own), split into the whole delay and the
// fraction each line's interpolated read uses.
void GaloisReverb::readPositions(float modEven, float modOdd, int* wholeOut, float* partOut) noexcept
{
    const float fixedLength = m_readLength[0];
    const float* lengths = m_lengths.currentValues();
#if defined(__SSE2__)
    const __m128 modulation = _mm_setr_ps(modEven, modOdd, modEven, modOdd);
    const __m128 one = _mm_set1_ps(1.0f);
#pragma GCC unroll 8
    for (int k = 0; k < kWidth; k += 4) {
        const __m128 length = _mm_add_ps(_mm_load_ps(lengths + k), modulation);
        _mm_store_ps(m_readLength + k, length);
        const __m128 delay = _mm_sub_ps(length, one);
        const __m128i whole = _mm_cvttps_epi32(delay);
        _mm_store_si128(reinterpret_cast<__m128i*>(wholeOut + k), whole);
        _mm_store_ps(partOut + k, _mm_sub_ps(delay, _mm_cvtepi32_ps(whole)));
    }
#else
    for (int k = 0; k < kWidth; ++k) {
        m_readLength[k] = lengths[k] + ((k & 1) ? modOdd : modEven);
        const float delay = m_readLength[k] - 1.0f;
        wholeOut[k] = static_cast<int>(delay);
        partOut[k] = delay - static_cast<float>(wholeOut[k]);
    }
#endif
    m_readLength[0] = fixedLength;
    m_readLength[kWidth - 1] = 0.0f;
    const float delay = fixedLength - 1.0f;
    wholeOut[0] = static_cast<int>(delay);
    partOut[0] = delay - static_cast<float>(wholeOut[0]);
    wholeOut[kWidth - 1] = 0;
    partOut[kWidth - 1] = 0.0f;
}

// Interpolates the gathered reads, damps them (the damped outputs feed back next frame) and sums the
// output taps; returns the left tap sum and stores the right one.
float GaloisReverb::dampAndTap(const float* nearerIn, const float* furtherIn, const float* partIn,
                               float& wetRight) noexcept
{
#if defined(__SSE__)
    __m128 left = _mm_setzero_ps();
    __m128 right = _mm_setzero_ps();
#pragma GCC unroll 8
    for (int k = 0; k < kWidth; k += 4) {
        const __m128 nearer = _mm_load_ps(nearerIn + k);
        const __m128 read = _mm_add_ps(
            nearer, _mm_mul_ps(_mm_load_ps(partIn + k), _mm_sub_ps(_mm_load_ps(furtherIn + k), nearer)));
        const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_load_ps(m_dampGain + k), read),
                                    _mm_mul_ps(_mm_load_ps(m_dampCoef + k), _mm_load_ps(m_dampState + k)));
        _mm_store_ps(m_dampState + k, y);
        _mm_store_ps(m_lineOut + k, y);
        left = _mm_add_ps(left, _mm_mul_ps(_mm_load_ps(m_tapLeft + k), y));
        right = _mm_add_ps(right, _mm_mul_ps(_mm_load_ps(m_tapRight + k), y));
    }
    // Both sums at once: lanes 0-1 hold left halves, lanes 2-3 right halves.
    const __m128 halves = _mm_add_ps(_mm_movelh_ps(left, right), _mm_movehl_ps(right, left));
    const __m128 pairs = _mm_add_ps(halves, _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(2, 3, 0, 1)));
    wetRight = _mm_cvtss_f32(_mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(2, 2, 2, 2)));
    return _mm_cvtss_f32(pairs);
#else
    float wetL = 0.0f;
    float wetR = 0.0f;
    for (int k = 0; k < kWidth; ++k) {
        const float read = nearerIn[k] + partIn[k] * (furtherIn[k] - nearerIn[k]);
        const float y = m_dampGain[k] * read + m_dampCoef[k] * m_dampState[k];
        m_dampState[k] = y;
        m_lineOut[k] = y;
        wetL += m_tapLeft[k] * y;
        wetR += m_tapRight[k] * y;
    }
    wetRight = wetR;
    return wetL;
#endif
}

// A block may defer its line writes and injections when no read in it could see them: the lengths hold
// still, every line reads at least `frames` samples behind its write position, and either at least
// `frames` samples behind the injection point or at least two ahead of it, at any modulation depth the
// block can reach. Otherwise frames run one at a time.
bool GaloisReverb::blockIsDeferrable(int frames, int inject) const noexcept
{
    if (frames < 2 || -inject < frames || m_lengths.isActive()) return false;
    const float depth =
        std::max({std::fabs(m_scalars.current(SlotModulation)), std::fabs(m_scalars.end(SlotModulation)),
                  std::fabs(m_scalars.target(SlotModulation))});
    const auto behind = static_cast<float>(-inject);
    const auto span = static_cast<float>(frames);
    const float fixedWhole = std::floor(m_readLength[0] - 1.0f);
    if (fixedWhole < span) return false;
    if (!(fixedWhole - behind >= span || fixedWhole - behind <= -2.0f)) return false;
#if defined(__SSE__)
    // Lines 1 to 30, four at a time; a lane fails as the scalar test below would.
    const float* lengths = m_lengths.currentValues();
    const __m128 depths = _mm_set1_ps(depth);
    const __m128 spans = _mm_set1_ps(span);
    const __m128 behinds = _mm_set1_ps(behind);
    unsigned failed = 0;
    for (int k = 0; k < kWidth; k += 4) {
        const __m128 length = _mm_load_ps(lengths + k);
        const __m128 nearest = _mm_sub_ps(_mm_sub_ps(length, depths), _mm_set1_ps(3.0f));
        const __m128 furthest = _mm_add_ps(_mm_add_ps(length, depths), _mm_set1_ps(1.0f));
        const __m128 clear = _mm_or_ps(_mm_cmpge_ps(_mm_sub_ps(nearest, behinds), spans),
                                       _mm_cmple_ps(_mm_sub_ps(furthest, behinds), _mm_set1_ps(-2.0f)));
        const auto tooNear = static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(nearest, spans)));
        const auto notClear = ~static_cast<unsigned>(_mm_movemask_ps(clear)) & 0xFu;
        failed |= (tooNear | notClear) << k;
    }
    constexpr unsigned kTestedLines = ((1u << (kLines - 1)) - 1u) << 1;
    return (failed & kTestedLines) == 0;
#else
    for (int k = 1; k < kLines; ++k) {
        const float nearest = m_lengths.current(k) - depth - 3.0f;
        const float furthest = m_lengths.current(k) + depth + 1.0f;
        if (nearest < span) return false;
        if (!(nearest - behind >= span || furthest - behind <= -2.0f)) return false;
    }
    return true;
#endif
}

void GaloisReverb::processInternal(const float* inL, const float* inR, float* outL, float* outR,
                                   unsigned frames) noexcept
{
    const int inject = 50 - m_targetLength[0];
    const float mix = m_scalars.current(SlotMix);
    MixGains gains{mix, std::cos(mix * kHalfPi), std::sin(mix * kHalfPi)};

    unsigned i = 0;
    while (i < frames) {
        const int block = static_cast<int>(std::min<unsigned>(frames - i, kBlock));
        if (blockIsDeferrable(block, inject)) {
            const bool finishLater = filtersSettled();
            std::copy_n(m_lineOut, kWidth, m_blockOut[0]);
            if (finishLater && dampingSettled()) {
                processSettledBlock(inL, inR, i, block);
            } else {
                for (int j = 0; j < block; ++j)
                    processFrame(inL, inR, outL, outR, i + static_cast<unsigned>(j), j, inject, finishLater,
                                 gains);
            }
            writeBlock(block, inject);
            if (finishLater) finishBlock(inL + i, inR + i, outL + i, outR + i, block, gains);
            i += static_cast<unsigned>(block);
        } else {
            processFrame(inL, inR, outL, outR, i, -1, inject, false, gains);
            ++i;
        }
    }
}

// The dampers' coefficients change only at the 32-frame steps of a decay or damping ramp.
bool GaloisReverb::dampingSettled() const noexcept
{
    return m_scalars.rampDistance(SlotDecayTime) == 0.0f && m_scalars.rampDistance(SlotHfDamping) == 0.0f;
}

// Reading each line's span of the block in one sweep keeps its base, mask and stream in registers and
// lets the prefetcher follow one stream at a time; the arithmetic is the frame loop's, in its order.
void GaloisReverb::processSettledBlock(const float* inL, const float* inR, unsigned from, int frames) noexcept
{
    if (!m_scalars.isMoving() && !m_lengths.isMoving() && steadyPredelay(frames)) {
        steadyControl(inL + from, inR + from, frames);
    } else {
        m_positionsSpanned = false;
        for (int j = 0; j < frames; ++j) {
            const unsigned i = from + static_cast<unsigned>(j);
            float modulation[2];
            beginFrame(inL[i], inR[i], i, modulation);
            readPositions(modulation[0], modulation[1], m_blockWhole[j], m_blockPart[j]);
            m_blockLeft[j] = m_predelayedLeft;
            m_blockRight[j] = m_predelayedRight;
            m_blockWetGain[j] = m_scalars.current(SlotWetGain);
            m_blockMix[j] = m_scalars.current(SlotMix);
        }
    }
    if (!m_positionsSpanned) {
        std::fill_n(m_blockMoved, kWidth, 0);
        for (int j = 1; j < frames; ++j)
            for (int k = 0; k < kWidth; ++k) m_blockMoved[k] |= m_blockWhole[j][k] ^ m_blockWhole[0][k];
        std::copy_n(m_blockWhole[0], kWidth, m_blockFirstWhole);
        std::copy_n(m_blockWhole[frames - 1], kWidth, m_whole);
        std::copy_n(m_blockPart[frames - 1], kWidth, m_part);
    }

    dampBlock(frames);
}

// Diffusers, shelf and high cut of one frame's tap sums; returns the left signal and stores the right.
inline float GaloisReverb::finishFrame(float wetL, float wetR, float& wetRightOut) noexcept
{
    const int diffusersPerSide = m_reduced ? 2 : 4;
    for (int d = 0; d < diffusersPerSide; ++d) {
        wetL = m_diffusers[static_cast<std::size_t>(2 * d)].process(wetL);
        wetR = m_diffusers[static_cast<std::size_t>(2 * d + 1)].process(wetR);
    }
    wetL = m_highCut[0].process(m_lowShelf[0].process(wetL));
    wetR = m_highCut[1].process(m_lowShelf[1].process(wetR));
    m_wetLeft = wetL;
    m_wetRight = wetR;
    wetRightOut = wetR;
    return wetL;
}

// With no diffusion, shelf or high-cut ramp running, no coefficient of the output stage moves within a
// block, so the diffusers and filters may run once the whole block's tap sums are in.
bool GaloisReverb::filtersSettled() const noexcept
{
    return m_scalars.rampDistance(SlotDiffusion) == 0.0f && m_scalars.rampDistance(SlotHighCut) == 0.0f &&
           m_scalars.rampDistance(SlotLowCut) == 0.0f;
}

// The output stage of a deferred block: each diffuser over a chunk of frames at a time, then the filters
// and the mix per frame.
void GaloisReverb::finishBlock(const float* inL, const float* inR, float* outL, float* outR, int frames,
                               MixGains& gains) noexcept
{
    constexpr int kChunk = AllPassNested<3>::kChunk;
    const int diffusersPerSide = m_reduced ? 2 : 4;
    for (int from = 0; from < frames; from += kChunk) {
        const int n = std::min(kChunk, frames - from);
        for (int d = 0; d < 2 * diffusersPerSide; ++d)
            m_diffusers[static_cast<std::size_t>(d)].processChunk(m_blockWet[d & 1] + from, n);
    }
    EQ::processPair(m_lowShelf[0], m_lowShelf[1], m_blockWet[0], m_blockWet[1], frames);
    for (int side = 0; side < 2; ++side) {
        // A local copy keeps the state in a register: the stores into the block could alias it.
        OnePoleFilter highCut = m_highCut[side];
        float* wet = m_blockWet[side];
        for (int j = 0; j < frames; ++j) wet[j] = highCut.process(wet[j]);
        m_highCut[side] = highCut;
    }
    m_wetLeft = m_blockWet[0][frames - 1];
    m_wetRight = m_blockWet[1][frames - 1];
    for (int j = 0; j < frames; ++j) {
        const float wetL = m_blockWet[0][j];
        const float wetR = m_blockWet[1][j];
        gains.follow(m_blockMix[j]);
        const float wetGain = m_blockWetGain[j] * gains.wetSine;
        outL[j] = inL[j] * gains.dry + wetGain * wetL;
        outR[j] = inR[j] * gains.dry + wetGain * wetR;
    }
}

inline void GaloisReverb::beginFrame(float xl, float xr, unsigned i, float* modulation) noexcept
{
    m_scalars.advance();
    m_lengths.advance();

    // Coefficient work only while a ramp runs: filters per sample, diffusion every 8, damping every 32.
    if (m_scalars.rampDistance(SlotHighCut) != 0.0f) {
        const float c = OnePoleFilter::coefficientForCutoff(m_scalars.current(SlotHighCut));
        m_highCut[0].setCoefficient(c);
        m_highCut[1].setCoefficient(c);
    }
    if (m_scalars.rampDistance(SlotLowCut) != 0.0f) {
        for (auto& eq : m_lowShelf)
            eq.setParams(200.0f, 1.0f, m_scalars.current(SlotLowCut), EQ::LowShelf, kNominalRate);
    }
    if ((i & 7u) == 0 && m_scalars.rampDistance(SlotDiffusion) != 0.0f) {
        setDiffuserCoeffs(m_scalars.current(SlotDiffusion));
        blendOutputTaps(m_scalars.current(SlotDiffusion));
    }
    if ((i & 31u) == 0) {
        if (m_scalars.rampDistance(SlotDecayTime) != 0.0f || m_scalars.rampDistance(SlotHfDamping) != 0.0f) {
            computeDecayValues(m_scalars.current(SlotDecayTime), m_scalars.current(SlotHfDamping));
            setDamperCoeffs();
        } else if (m_lengths.isActive()) {
            setDamperCoeffs();
        }
    }

    // Read modulation: odd lines follow the cosine, even lines the sine; line 0 stays fixed.
    m_lfo.step();
    const float depth = m_scalars.current(SlotModulation);
    modulation[0] = depth * m_lfo.sine();
    modulation[1] = depth * m_lfo.cosine();

    const float predelay = m_scalars.current(SlotPredelay);
    m_predelay[0].write(xl);
    m_predelayedLeft = m_predelay[0].readInterpolated(predelay + m_scalars.current(SlotStereoOffset));
    m_predelay[1].write(xr);
    m_predelayedRight = m_predelay[1].readInterpolated(predelay);
    m_predelay[0].advance();
    m_predelay[1].advance();
}

// One frame. inBlock is the frame's place in a deferred block, or -1 to write the lines at once;
// finishLater leaves the output stage to finishBlock.
void GaloisReverb::processFrame(const float* inL, const float* inR, float* outL, float* outR, unsigned i,
                                int inBlock, int inject, bool finishLater, MixGains& gains) noexcept
{
    const float xl = inL[i];
    const float xr = inR[i];
    float modulation[2];
    beginFrame(xl, xr, i, modulation);

    // The input enters each line 450 samples short of its read length (49 samples for line 0). The
    // reads gather their two neighbours here; the interpolation runs over all lines at once below.
    readPositions(modulation[0], modulation[1], m_whole, m_part);
    if (inBlock >= 0) {
        m_blockLeft[inBlock] = m_predelayedLeft;
        m_blockRight[inBlock] = m_predelayedRight;
        for (int k = 0; k < kLines; ++k) {
            const DelayLine& line = m_lines[static_cast<std::size_t>(k)];
            const float* buffer = line.constData();
            const int at = line.writeIndex() + inBlock - m_whole[k];
            m_nearer[k] = buffer[at & line.mask()];
            m_further[k] = buffer[(at - 1) & line.mask()];
        }
    } else {
        feedbackProduct(m_lineOut, m_feedback);
        for (int k = 0; k < kWidth; ++k)
            m_lineIn[k] = m_inLeft[k] * m_predelayedLeft + m_inRight[k] * m_predelayedRight;
        for (int k = 0; k < kLines; ++k) {
            DelayLine& line = m_lines[static_cast<std::size_t>(k)];
            line.write(m_feedback[k]);
            line.at(inject) += m_lineIn[k];
            line.readPair(m_whole[k], m_nearer[k], m_further[k]);
            line.advance();
        }
    }

    float wetR = 0.0f;
    float wetL = dampAndTap(m_nearer, m_further, m_part, wetR);
    if (inBlock >= 0) std::copy_n(m_lineOut, kWidth, m_blockOut[inBlock + 1]);
    if (finishLater) {
        m_blockWet[0][inBlock] = wetL;
        m_blockWet[1][inBlock] = wetR;
        m_blockWetGain[inBlock] = m_scalars.current(SlotWetGain);
        m_blockMix[inBlock] = m_scalars.current(SlotMix);
        return;
    }
    wetL = finishFrame(wetL, wetR, wetR);

    gains.follow(m_scalars.current(SlotMix));
    const float wetGain = m_scalars.current(SlotWetGain) * gains.wetSine;
    outL[i] = xl * gains.dry + wetGain * wetL;
    outR[i] = xr * gains.dry + wetGain * wetR;
}

} // namespace KV::DSP
