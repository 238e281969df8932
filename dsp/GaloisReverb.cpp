/*
 * Builds and steers a reverb of 31 delay lines that feed one another through a circulant matrix,
 * with diffusers, predelay and tone filters beside them. The constructor sets up the matrix, the
 * weights and buffers long enough for the largest size. A parameter goes from a clamped raw value
 * through its mapped unit to a smoother's target; setVarsToFinalSmoothingVals ends the ramps and
 * derives the coefficients from the values reached. onSetSampleRate fixes the internal rate and
 * ramp lengths, then applies the stored raw values again.
 */
#include "dsp/GaloisReverb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <vector>

namespace KV::DSP {

namespace {

constexpr float kRawDefaults[GaloisReverb::kParameters] = {0.2f, 0.0f, 0.01f, 0.5f, 0.3f,
                                                           0.0f, 1.0f, 0.5f,  0.5f};
// The constructor's mapped values; they do not follow from the raw defaults, which onSetSampleRate
// applies.
constexpr float kMappedDefaults[GaloisReverb::kParameters] = {1.0f, 1.0f,     0.01f, 0.5f, 0.3f,
                                                              0.0f, 20000.0f, 0.0f,  0.5f};

// The circulant's generator: a maximal-length sequence of two values with 15 a^2 + 16 b^2 = 1, which
// makes the matrix orthogonal.
constexpr float kA = 0.15022111f;
constexpr float kB = -0.20333228f;
constexpr float kGenerator[GaloisReverb::kLines] = {kB, kB, kA, kB, kB, kB, kA, kB, kA, kB, kA,
                                                    kA, kA, kA, kB, kA, kA, kB, kA, kB, kB, kA,
                                                    kA, kB, kB, kB, kB, kB, kA, kA, kA};

// Small steps in the prime table, one per line, which setTargetLengths adds to the line's index so
// that the lengths are not evenly spaced.
constexpr int kOffsetsB[GaloisReverb::kLines] = {4, 3, 5, 5, 5, 5, 2, 1, 1, 1, 4, 5, 1, 5, 1, 4,
                                                 3, 4, 2, 4, 1, 2, 2, 5, 4, 2, 3, 1, 3, 0, 3};

// Entry k names the place that trades with place k in m_order: the full set exchanges 2 with 7, 3
// with 8, 4 with 20 and 5 with 21, while 0 and 1 stay.
constexpr int kFullSwaps[] = {0, 1, 7, 8, 20, 21};
constexpr int kReducedSwaps[] = {0, 1, 6, 7};

// A row serves two neighbouring diffusers, since the constructor picks row i / 2.
constexpr int kFullAllpassSizes[GaloisReverb::kDiffusers / 2][3] = {
    {31, 79, 41}, {43, 73, 53}, {59, 61, 67}, {71, 47, 37}};
constexpr int kReducedAllpassSizes[GaloisReverb::kDiffusers / 2][3] = {
    {73, 181, 97}, {103, 179, 127}, {59, 61, 67}, {71, 47, 37}};

// Tap set B carries the energy of set A: 4 lines at 0.4472136 (1/sqrt 5) and 4 at 1.1254629.
constexpr float kTapBNear = 0.4472136f;
constexpr float kTapBFar = 1.1254629f;

// The network lines get room beyond their largest length for the read modulation (at most 10 samples)
// and the interpolation's second sample, so a modulated read never wraps onto fresh samples.
constexpr int kModulationHeadroom = 12;

constexpr float kEqFrequency = 200.0f;
constexpr float kEqQ = 1.0f;
constexpr float kShortestDecay = 0.01f; // guards the damping maths before a rate was set

// Writes only the listed lines, so the array has to be zeroed beforehand for the others to carry
// no signal.
void setWeights(float* v, std::initializer_list<int> plus, std::initializer_list<int> minus,
                float magnitude = 1.0f)
{
    for (int k : plus) v[k] = magnitude;
    for (int k : minus) v[k] = -magnitude;
}

float clampRaw(float value) noexcept
{
    if (!(value >= 0.0f)) return 0.0f; // NaN too
    return std::min(value, 1.0f);
}

} // namespace

// ---- DelayLine ----

void GaloisReverb::DelayLine::create(int length)
{
    // Rounding up to a power of two lets a bit mask wrap the positions: a length of 1000 gives
    // 1024 slots and the mask 1023.
    int size = 1;
    while (size < length) size <<= 1;
    // The old buffer is replaced only once the allocation has succeeded. As the memory comes from
    // calloc, m_buffer has to release it with free.
    float* zeros = static_cast<float*>(std::calloc(static_cast<std::size_t>(size), sizeof(float)));
    if (zeros == nullptr) throw std::bad_alloc();
    m_buffer.reset(zeros);
    m_size = size;
    m_mask = size - 1;
    m_write = 0;
}

// Zeroes the samples but leaves the write position where it is; restart() moves that back
// separately.
void GaloisReverb::DelayLine::clear() noexcept
{
    std::fill_n(m_buffer.get(), m_size, 0.0f);
}

// ---- GaloisReverb ----

void* GaloisReverb::operator new(std::size_t size)
{
    // Pairs with the free in operator delete, so the two have to change together.
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

void GaloisReverb::operator delete(void* p) noexcept
{
    std::free(p);
}

// Stores column by column. Adding n before the second remainder keeps the index from going
// negative: for n = 3, column 0 holds v[0], v[2], v[1]. Row i of the product therefore weights
// input (i + s) mod n with v[s], which planProductSums relies on.
void GaloisReverb::circulantMatrix(const float* v, int n, float* out) noexcept
{
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < n; ++row) out[col * n + row] = v[((col - row) % n + n) % n];
}

namespace {

// Pairs up shifts s and s + d (mod the line count); returns the pair starts and leaves the unpaired
// shifts in rest.
void pairUp(const std::vector<int>& shifts, int d, std::vector<int>& starts, std::vector<int>& rest)
{
    constexpr int n = GaloisReverb::kLines;
    std::array<bool, n> present{};
    std::array<bool, n> used{};
    for (const int v : shifts) present[static_cast<std::size_t>(v)] = true;
    starts.clear();
    rest.clear();
    // The shifts form runs s, s + d, s + 2d, ...; pairing each run from its first member pairs the most.
    for (const int v : shifts) {
        // A shift whose predecessor is present lies inside a run and is reached from that run's
        // start. At distance 1 the run 28, 29, 30 gives one pair starting at 28, and 30 stays
        // single because 0 is absent.
        if (present[static_cast<std::size_t>((v - d + n) % n)]) continue;
        for (int at = v;
             present[static_cast<std::size_t>(at)] && present[static_cast<std::size_t>((at + d) % n)];
             at = (at + 2 * d) % n) {
            used[static_cast<std::size_t>(at)] = used[static_cast<std::size_t>((at + d) % n)] = true;
            starts.push_back(at);
        }
    }
    for (const int v : shifts)
        if (!used[static_cast<std::size_t>(v)]) rest.push_back(v);
}

// The distance that pairs the most shifts, and those pairs.
int pairShifts(const std::vector<int>& shifts, std::vector<int>& starts, std::vector<int>& rest)
{
    int best = 1;
    std::size_t bestPairs = 0;
    for (int d = 1; d < GaloisReverb::kLines; ++d) {
        pairUp(shifts, d, starts, rest);
        // The strict comparison keeps the smallest distance on a tie. The generator's 15 shifts
        // give five pairs at distance 1, starting at 10, 12, 15, 21 and 28, and leave 2, 6, 8, 18
        // and 30 single.
        if (starts.size() > bestPairs) {
            bestPairs = starts.size();
            best = d;
        }
    }
    // By now starts and rest hold the result of the last distance tried, so the best one is worked
    // out again.
    pairUp(shifts, best, starts, rest);
    return best;
}

} // namespace

// Plans the matrix product as sums. A matrix row holds just two values, so its product equals b
// times the sum of all lines plus (a - b) times the sum of the 15 lines weighted a. A pair's sum
// can serve more than one row, and five pairs with five singles make 10 terms in place of 15.
void GaloisReverb::planProductSums()
{
    // Main thread, once: the few small vectors here never reach the render thread.
    const std::vector<int> shifts(m_firstValueAt.begin(), m_firstValueAt.end());
    std::vector<int> pairs;
    std::vector<int> singles;
    m_pairShift = pairShifts(shifts, pairs, singles);
    m_runCount = 0;
    // Source 1 marks a shift that stands for itself and the one m_pairShift further on; source 0
    // marks a single shift.
    for (const int v : pairs) m_runs[static_cast<std::size_t>(m_runCount++)] = {1, v};
    for (const int v : singles) m_runs[static_cast<std::size_t>(m_runCount++)] = {0, v};
    for (int i = 0; i < kLines; ++i) {
        for (int r = 0; r < m_runCount; ++r) {
            const SumRun& run = m_runs[static_cast<std::size_t>(r)];
            m_runOffsets[i][r] = (run.source * kWidth + (i + run.shift) % kLines) * kBlock;
        }
    }
}

GaloisReverb::GaloisReverb(bool reduced)
{
    // Starting suspended makes setParameter apply its values at once until onResume lowers the
    // flag.
    m_suspended = true;
    for (float* v :
         {m_inLeft, m_inRight, m_tapLeft, m_tapRight, m_tapLeftA, m_tapRightA, m_tapLeftB, m_tapRightB,
          m_lineIn, m_feedback, m_lineOut, m_dampState, m_dampGain, m_dampCoef, m_nearer, m_further, m_part})
        std::fill_n(v, kWidth, 0.0f);
    std::fill_n(m_matrix, kWidth * kWidth, 0.0f);
    // The padding lane of the block reads is never gathered and must stay 0; block rows past a short
    // block's end are summed but never used, and start out 0.
    std::fill_n(&m_blockOut[0][0], (kBlock + 1) * kWidth, 0.0f);
    std::fill_n(&m_blockSums[0][0][0], 2 * kWidth * kBlock, 0.0f);
    for (int j = 0; j < kBlock; ++j) {
        std::fill_n(m_blockNearer[j], kWidth, 0.0f);
        std::fill_n(m_blockFurther[j], kWidth, 0.0f);
    }

    std::copy_n(kRawDefaults, kParameters, m_raw);
    std::copy_n(kMappedDefaults, kParameters, m_mapped);
    m_reduced = reduced;

    if (reduced) {
        setWeights(m_inLeft, {0, 2, 14, 18}, {10, 22, 26, 28});
        setWeights(m_inRight, {1, 3, 27, 29}, {11, 15, 19, 23});
        setWeights(m_tapLeftA, {0, 9, 17, 25}, {3, 6, 12, 20});
        setWeights(m_tapRightA, {1, 7, 13, 21}, {2, 8, 16, 24});
        for (int k = 0; k < kLines; ++k) {
            const float magnitude = k < 4 ? kTapBNear : kTapBFar;
            m_tapLeftB[k] = m_tapLeftA[k] * magnitude;
            m_tapRightB[k] = m_tapRightA[k] * magnitude;
        }
    } else {
        setWeights(m_inLeft, {0, 2, 4, 14, 18}, {6, 10, 22, 26, 28});
        setWeights(m_inRight, {1, 3, 5, 27, 29}, {7, 11, 15, 19, 23});
        setWeights(m_tapLeft, {0, 4, 16, 24}, {3, 8, 12, 20});
        setWeights(m_tapRight, {1, 5, 17, 25}, {2, 9, 13, 21});
    }

    float circulant[kLines * kLines];
    circulantMatrix(kGenerator, kLines, circulant);
    // The packed 31 x 31 matrix is spread over columns of kWidth floats; the padding keeps the
    // zeros filled in above.
    for (int col = 0; col < kLines; ++col)
        std::copy_n(circulant + col * kLines, kLines, m_matrix + col * kWidth);
    m_firstValue = kA;
    m_secondValue = kB;
    // The positions of the first value are the shifts that planProductSums reads, so the list has
    // to be complete before that call.
    for (int k = 0, n = 0; k < kLines; ++k)
        if (kGenerator[k] == kA) m_firstValueAt[static_cast<std::size_t>(n++)] = k;
    planProductSums();

    const auto& sizes = reduced ? kReducedAllpassSizes : kFullAllpassSizes;
    for (int i = 0; i < kDiffusers; ++i) {
        const int* s = sizes[i / 2];
        m_diffusers[static_cast<std::size_t>(i)].setSize(s[0], s[1], s[2]);
    }
    setDiffuserCoeffs(kMappedDefaults[ParamDiffusion]);

    for (auto& line : m_predelay) line.create(kPredelayLength);

    for (auto& eq : m_lowShelf) eq.setParams(kEqFrequency, kEqQ, 0.0f, EQ::LowShelf, kNominalRate);
    for (auto& filter : m_highCut) filter.setCoefficient(OnePoleFilter::coefficientForCutoff(20000.0));

    for (int k = 0; k < kLines; ++k) {
        m_order[static_cast<std::size_t>(k)] = k;
        m_offsetB[static_cast<std::size_t>(k)] = kOffsetsB[k];
    }
    if (reduced) {
        m_swapCount = static_cast<int>(std::size(kReducedSwaps));
        std::copy(std::begin(kReducedSwaps), std::end(kReducedSwaps), m_swaps.begin());
    } else {
        m_swapCount = static_cast<int>(std::size(kFullSwaps));
        std::copy(std::begin(kFullSwaps), std::end(kFullSwaps), m_swaps.begin());
    }
    // The order decides which line gets which length, so the swaps have to come before the first
    // setTargetLengths.
    for (int k = 0; k < m_swapCount; ++k)
        std::swap(m_order[static_cast<std::size_t>(k)],
                  m_order[static_cast<std::size_t>(m_swaps[static_cast<std::size_t>(k)])]);

    computeDecayValues(kMappedDefaults[ParamDecay], kMappedDefaults[ParamHfDamping]);

    // Size 4 gives every line its largest length, so later size changes never allocate.
    setTargetLengths(4.0f);
    for (int k = 0; k < kLines; ++k)
        m_lines[static_cast<std::size_t>(k)].create(m_targetLength[static_cast<std::size_t>(k)] +
                                                    kModulationHeadroom);

    setTargetLengths(kMappedDefaults[ParamSize]);
    for (int k = 0; k < kLines; ++k)
        m_readLength[k] = static_cast<float>(m_targetLength[static_cast<std::size_t>(k)]);

    setDamperCoeffs();
    const float decayTime = kMappedDefaults[ParamDecay];
    m_wetGain = 0.5f * std::sqrt(1.0f - std::pow(10.0f, -4.0f / decayTime));

    m_scalars.setTarget(SlotWetGain, m_wetGain);
    m_scalars.setTarget(SlotDecayTime, decayTime);
    m_scalars.setTarget(SlotHfDamping, kMappedDefaults[ParamHfDamping]);
    m_scalars.setTarget(SlotModulation, kMappedDefaults[ParamModulation]);
    m_scalars.setTarget(SlotDiffusion, kMappedDefaults[ParamDiffusion]);
    m_scalars.setTarget(SlotPredelay, kMappedDefaults[ParamPredelay]);
    m_scalars.setTarget(SlotHighCut, kMappedDefaults[ParamHighCut]);
    m_scalars.setTarget(SlotLowCut, kMappedDefaults[ParamLowCut]);
    m_scalars.setTarget(SlotMix, kMappedDefaults[ParamMix]);
    // Computes the coefficients again from the lengths just reached. In the reduced network this
    // also fills the output taps for the first time.
    setVarsToFinalSmoothingVals();
}

GaloisReverb::~GaloisReverb() = default;

bool GaloisReverb::onInit()
{
    m_scalars.clear();
    m_lengths.clear();
    return true;
}

void GaloisReverb::onDeInit()
{
    m_down.deInit();
    m_up.deInit();
}

// Returns false for a rate that is zero, negative, infinite or NaN, before anything has changed. A
// block size below 1 is taken as 1.
bool GaloisReverb::onSetSampleRate(float sampleRate, int blockSize)
{
    if (!(std::isfinite(sampleRate) && sampleRate > 0.0f)) return false;
    blockSize = std::max(1, blockSize);

    // Begins from the setup without converters, so a change from 96 kHz to 48 kHz leaves no staged
    // frames or chunk size behind.
    m_hostRate = m_internalRate = sampleRate;
    m_converterOn = false;
    m_down.resetAllChannels();
    m_up.resetAllChannels();
    for (int c = 0; c < 2; ++c) {
        m_work[c] = {};
        m_stage[c] = {};
    }
    m_staged = 0;
    m_chunkFrames = 0;

    // How many whole nominal rates fit in the host rate, at least 1. With the converters on, the
    // host rate is divided by it: a factor of 2 takes 96 kHz to 48 kHz.
    const int factor = std::max(1, static_cast<int>(sampleRate / kNominalRate));
    m_factor = factor;
    m_blockSize = blockSize;
    if (sampleRate > 48000.0f) {
        m_converterOn = true;
        m_internalRate = sampleRate / static_cast<float>(factor);
        m_down.init(sampleRate, m_internalRate, 2, KV::AB::SampleRateConverter::QualityHigh);
        m_up.init(m_internalRate, sampleRate, 2, KV::AB::SampleRateConverter::QualityHigh);
        // One pass converts at most this many host frames, so the internal frames always fit.
        m_chunkFrames = 20u * static_cast<unsigned>(blockSize);
        for (int c = 0; c < 2; ++c) {
            m_work[c].assign(m_chunkFrames, 0.0f);
            m_stage[c].assign(m_chunkFrames + 2u * static_cast<unsigned>(factor), 0.0f);
        }
    }

    const int internalBlock = std::max(1, blockSize / factor);
    m_lfo.setFrequency(2.0, m_internalRate);
    // Ramps last 50 ms for the scalars and 200 ms for the line lengths, counted in control ticks
    // and rounded, but at least one. An internal block of 128 frames at 48 kHz gives 18.75, so 19
    // ticks, and 75 ticks.
    const int scalarTicks =
        std::max(1, static_cast<int>(m_internalRate * 0.05f / static_cast<float>(internalBlock) + 0.5f));
    const int lengthTicks =
        std::max(1, static_cast<int>(m_internalRate * 0.2f / static_cast<float>(internalBlock) + 0.5f));
    m_scalars.setRampLength(scalarTicks, internalBlock);
    m_lengths.setRampLength(lengthTicks, internalBlock);

    // Sets the targets again from the raw values; the jump that follows keeps them from gliding in
    // when the reverb is not suspended.
    for (unsigned id = 0; id < kParameters; ++id) setParameter(id, m_raw[id]);
    setVarsToFinalSmoothingVals();
    return true;
}

void GaloisReverb::onResume() noexcept
{
    setVarsToFinalSmoothingVals();
    m_suspended = false;
}

// From here on setParameter jumps straight to its targets, as no audio is running that a sudden
// change could disturb.
void GaloisReverb::onSuspend() noexcept
{
    setVarsToFinalSmoothingVals();
    m_suspended = true;
}

void GaloisReverb::onReset() noexcept
{
    for (float* v : {m_lineIn, m_feedback, m_lineOut, m_dampState}) std::fill_n(v, kWidth, 0.0f);
    m_predelayedLeft = m_predelayedRight = 0.0f;
    m_wetLeft = m_wetRight = 0.0f;
    // When the lines are already silent, the costly clearing of the long buffers is skipped. Code
    // that writes sound into the lines has to lower this flag, or the next reset would leave the
    // old tail in place.
    if (m_linesSilent) {
        for (auto& diffuser : m_diffusers) diffuser.clearState();
        return;
    }
    for (auto& line : m_lines) line.clear();
    for (auto& line : m_predelay) line.clear();
    for (auto& diffuser : m_diffusers) diffuser.clear();
    m_linesSilent = true;
}

// Goes further than onReset, which leaves write positions, tone filters, the LFO and running ramps
// alone: after this call these start afresh too, so a render does not depend on what was played
// before.
void GaloisReverb::restart() noexcept
{
    // onReset has cleared the lines (or found them silent): only their write positions go back.
    onReset();
    for (auto& line : m_lines) line.seekStart();
    for (auto& line : m_predelay) line.seekStart();
    for (auto& diffuser : m_diffusers) diffuser.rewindSilent();
    for (auto& filter : m_highCut) filter.resetState();
    for (auto& eq : m_lowShelf) eq.resetState();
    m_lfo.setFrequency(2.0, m_internalRate);
    setVarsToFinalSmoothingVals();
    for (int k = 0; k < kLines; ++k)
        m_readLength[k] = static_cast<float>(m_targetLength[static_cast<std::size_t>(k)]);
    m_positionsSpanned = false;
}

void GaloisReverb::setParameter(unsigned id, float value) noexcept
{
    if (id >= kParameters) return;
    // A raw value outside 0..1 would, for the size, index past the prime table and the delay buffers.
    const float x = clampRaw(value);
    m_raw[id] = x;
    switch (id) {
    case ParamDecay: {
        // The raw range 0 to 1 gives 0.5 s to about 20.2 s, with equal steps multiplying the time
        // equally.
        const float decayTime = 0.5f * std::exp(3.7f * x);
        m_mapped[id] = decayTime;
        // Longer decays build up more energy, so the wet gain falls: about 0.5 at 0.5 s and about
        // 0.30 at 20.2 s.
        m_wetGain = 0.5f * std::sqrt(1.0f - std::pow(10.0f, -4.0f / decayTime));
        m_scalars.setTarget(SlotWetGain, m_wetGain);
        m_scalars.setTarget(SlotDecayTime, decayTime);
        break;
    }
    case ParamSize:
        m_mapped[id] = 3.0f * x + 1.0f;
        setTargetLengths(m_mapped[id]);
        break;
    case ParamHfDamping:
        // The fourth root makes the low end of the control act strongly: a raw 0.0625 already
        // gives 0.5.
        m_mapped[id] = std::pow(x, 0.25f);
        m_scalars.setTarget(SlotHfDamping, m_mapped[id]);
        break;
    case ParamModulation:
        m_mapped[id] = 10.0f * x;
        m_scalars.setTarget(SlotModulation, m_mapped[id]);
        break;
    case ParamDiffusion:
        m_mapped[id] = 0.5f * x;
        m_scalars.setTarget(SlotDiffusion, m_mapped[id]);
        break;
    case ParamPredelay:
        // Up to a quarter of a second, held as samples at the nominal rate.
        m_mapped[id] = x * 0.25f * kNominalRate;
        m_scalars.setTarget(SlotPredelay, m_mapped[id]);
        break;
    case ParamHighCut:
        // Runs downwards, from 21,000 Hz at raw 0 to 2,000 Hz at raw 1, so a higher value cuts
        // more.
        m_mapped[id] = (1.0f - x) * 19000.0f + 2000.0f;
        m_scalars.setTarget(SlotHighCut, m_mapped[id]);
        break;
    case ParamLowCut:
        // Gain of the low shelf in dB, from 0 down to -12.
        m_mapped[id] = x * -12.0f;
        m_scalars.setTarget(SlotLowCut, m_mapped[id]);
        break;
    case ParamMix:
        m_mapped[id] = x;
        m_scalars.setTarget(SlotMix, m_mapped[id]);
        break;
    default:
        break;
    }
    if (m_suspended) setVarsToFinalSmoothingVals();
}

// Gives back the clamped raw value, not the mapped one, and 0 for an unknown id.
float GaloisReverb::getParameter(unsigned id) const noexcept
{
    return id < kParameters ? m_raw[id] : 0.0f;
}

void GaloisReverb::setDiffuserCoeffs(float diffusion) noexcept
{
    for (int i = 0; i < kDiffusers; ++i) {
        const bool negative = (i % 4) < 2; // diffusers 0, 1, 4 and 5
        m_diffusers[static_cast<std::size_t>(i)].setCoeff(negative ? -diffusion : diffusion, 0.9f);
    }
}

void GaloisReverb::blendOutputTaps(float diffusion) noexcept
{
    if (!m_reduced) return;
    const float b = 2.0f * diffusion;
    const float a = 1.0f - b;
    for (int k = 0; k < kWidth; ++k) {
        m_tapLeft[k] = a * m_tapLeftA[k] + b * m_tapLeftB[k];
        m_tapRight[k] = a * m_tapRightA[k] + b * m_tapRightB[k];
    }
}

void GaloisReverb::setTargetLengths(float size) noexcept
{
    for (int j = 0; j < kLines; ++j) {
        const auto a = static_cast<float>(m_order[static_cast<std::size_t>(j)]);
        const auto b = static_cast<float>(m_offsetB[static_cast<std::size_t>(j)]);
        const float index = m_reduced ? size * 23.0f * 32.0f * std::pow(a * 0.03125f, 1.61f) + 90.0f + b
                                      : size * 10.0f * a + 90.0f + b;
        const int i = std::clamp(static_cast<int>(index), 0, PrimeNums::kCount - 1);
        const int length = PrimeNums::prime_nums[static_cast<std::size_t>(i)];
        m_targetLength[static_cast<std::size_t>(j)] = length;
        m_lengths.setTarget(j, static_cast<float>(length));
    }
    m_scalars.setTarget(SlotStereoOffset, static_cast<float>(m_targetLength[1] - m_targetLength[0]));
}

void GaloisReverb::computeDecayValues(float decayTime, float hfDamping) noexcept
{
    const double t = std::max(static_cast<double>(decayTime), static_cast<double>(kShortestDecay));
    const double hf = hfDamping;
    const double x0 = std::log(2.0 * t) * 0.27027026; // 1 / 3.7: the raw decay value again
    // Decay time of the high frequencies. With hf at 0 it equals t; with hf at 1 it is t / 2 for
    // the shortest decay and t / 20 for the longest.
    double th = t * ((1.0 - 0.95 * hf) * x0 + (1.0 - 0.5 * hf) * (1.0 - x0));
    th = std::max(th, static_cast<double>(kShortestDecay));
    m_hfDecayTime = static_cast<float>(th);
    // Gain per sample that brings the level down by 60 dB in t seconds. The ratio below is the
    // extra loss per sample at high frequencies, and 1 means none.
    m_lowGain = std::pow(10.0, -3.0 / (t * kNominalRate));
    m_gainRatio = std::pow(10.0, -3.0 / (th * kNominalRate)) / m_lowGain;
}

// Raises the gains per sample to each line's length, so long and short lines die away at the same
// pace. It reads the results of computeDecayValues and the current lengths, so both have to be up
// to date.
void GaloisReverb::setDamperCoeffs() noexcept
{
    for (int j = 0; j < kLines; ++j) {
        const double length = m_lengths.current(j);
        const double gain = std::pow(m_lowGain, length);
        const double ratioPow = std::pow(m_gainRatio, length);
        const double r = 1.0 / (ratioPow * ratioPow);
        // At r = 1 the formula is 0 / 0 with the limit 0; close to it rounding alone would decide the
        // coefficient, so it is taken as 0 there.
        double c = 0.0;
        if (std::fabs(r - 1.0) > 1e-9)
            c = ((-0.48137906 - r) + std::sqrt(2.962758 * r - 0.7682742)) / (1.0 - r);
        m_dampCoef[j] = static_cast<float>(c);
        // The factor 1 - c offsets the one-pole's own gain at zero frequency, so low frequencies
        // lose just what gain asks.
        m_dampGain[j] = static_cast<float>(gain * (1.0 - c));
    }
    m_dampCoef[kLines] = 0.0f;
    m_dampGain[kLines] = 0.0f;
}

// The jumps come first because everything below reads current values. The decay values have to
// precede the dampers, which are computed from them.
void GaloisReverb::setVarsToFinalSmoothingVals() noexcept
{
    m_scalars.jumpToTargets();
    m_lengths.jumpToTargets();
    const float coefficient = OnePoleFilter::coefficientForCutoff(m_scalars.current(SlotHighCut));
    for (auto& filter : m_highCut) filter.setCoefficient(coefficient);
    for (auto& eq : m_lowShelf)
        eq.setParams(kEqFrequency, kEqQ, m_scalars.current(SlotLowCut), EQ::LowShelf, kNominalRate);
    setDiffuserCoeffs(m_scalars.current(SlotDiffusion));
    blendOutputTaps(m_scalars.current(SlotDiffusion));
    computeDecayValues(m_scalars.current(SlotDecayTime), m_scalars.current(SlotHfDamping));
    setDamperCoeffs();
}

} // namespace KV::DSP
