#pragma once

#include "dsp/ComplexResonator.h"
#include "dsp/EQ.h"
#include "dsp/IDSPCore.h"
#include "dsp/OnePoleFilter.h"
#include "dsp/SampleRateConverter.h"
#include "dsp/SmoothingToolbox.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

namespace KV::DSP {

// Stereo reverb: a feedback delay network of 31 prime-length lines coupled by an orthogonal circulant
// matrix built from a two-valued maximal-length sequence, with per-line damping and modulated reads,
// wrapped in a predelay, nested allpass diffusers, a low shelf, a high cut and an equal-power dry/wet
// mix. Everything is allocated in the constructor and onSetSampleRate (main thread); processAudio,
// processControlRate and setParameter never allocate or lock. The owner serialises parameter changes
// with processing.
class GaloisReverb final : public KV::FXPLUGIN::IDSPCore
{
public:
    static constexpr int kLines = 31;
    static constexpr int kWidth = 32; // lines plus one zero, so vector steps run four floats at a time
    static constexpr int kParameters = 9;
    static constexpr int kDiffusers = 8;
    static constexpr int kPredelayLength = 16384;
    static constexpr float kNominalRate = 44100.0f;

    // Parameter ids; raw values 0 to 1.
    enum Parameter : unsigned {
        ParamDecay = 0,      // decay time 0.5 * e^(3.7 x) s
        ParamSize = 1,       // size 3x + 1
        ParamHfDamping = 2,  // x^0.25
        ParamModulation = 3, // read modulation depth 10x samples
        ParamDiffusion = 4,  // 0.5x
        ParamPredelay = 5,   // x * 0.25 * 44100 samples
        ParamHighCut = 6,    // (1 - x) * 19000 + 2000 Hz
        ParamLowCut = 7,     // low-shelf gain -12x dB
        ParamMix = 8,        // dry/wet, equal power
    };

    // Slots of the scalar smoothing toolbox.
    enum Slot : int {
        SlotWetGain = 0,
        SlotDecayTime = 1,
        SlotHfDamping = 2,
        SlotModulation = 3,
        SlotDiffusion = 4,
        SlotPredelay = 5,
        SlotStereoOffset = 6, // length of line 1 minus that of line 0, samples
        SlotHighCut = 7,
        SlotLowCut = 8,
        SlotMix = 9,
    };

    // A power-of-two ring of floats with a masked write index.
    class DelayLine
    {
    public:
        DelayLine() = default;
        // Sized to the smallest power of two not below length, zero-filled. Main thread.
        void create(int length);
        void clear() noexcept;
        // Cleared, and written from its first sample again.
        void rewind() noexcept
        {
            clear();
            m_write = 0;
        }
        // Written from its first sample again, for a line that holds only zeros.
        void seekStart() noexcept { m_write = 0; }

        // Linear interpolation at a delay in samples; delay 0 is the sample at the write index.
        float readInterpolated(float delay) const noexcept
        {
            const int k = static_cast<int>(delay);
            const float a = m_buffer[static_cast<std::size_t>((m_write - k) & m_mask)];
            const float b = m_buffer[static_cast<std::size_t>((m_write - k - 1) & m_mask)];
            return a + (delay - static_cast<float>(k)) * (b - a);
        }
        // The two samples readInterpolated(delay) blends, for the whole part of delay.
        void readPair(int whole, float& nearer, float& further) const noexcept
        {
            nearer = m_buffer[static_cast<std::size_t>((m_write - whole) & m_mask)];
            further = m_buffer[static_cast<std::size_t>((m_write - whole - 1) & m_mask)];
        }
        void write(float x) noexcept { m_buffer[static_cast<std::size_t>(m_write)] = x; }
        float& at(int offset) noexcept
        {
            return m_buffer[static_cast<std::size_t>((m_write + offset) & m_mask)];
        }
        void advance() noexcept { m_write = (m_write + 1) & m_mask; }
        float* data() noexcept { return m_buffer.get(); }
        const float* constData() const noexcept { return m_buffer.get(); }
        int mask() const noexcept { return m_mask; }
        void advanceBy(int frames) noexcept { m_write = (m_write + frames) & m_mask; }

        int size() const noexcept { return m_size; }
        int writeIndex() const noexcept { return m_write; }

    private:
        struct FreeFloats
        {
            void operator()(float* p) const noexcept { std::free(p); }
        };
        // From calloc, which hands out a large block fresh from the system without writing it: the
        // pages of a line that no signal reaches are never mapped.
        std::unique_ptr<float[], FreeFloats> m_buffer;
        int m_size = 0;
        int m_write = 0;
        int m_mask = 0;
    };

    // A diffuser of N nested allpass lines (only N = 3 is built).
    template <int N> class AllPassNested
    {
        static_assert(N == 3, "the coefficient layout is for three lines");

    public:
        // Clears sizes, lines, coefficients and state, then creates lines of these sizes. Main thread.
        void setSize(int size1, int size2, int size3);
        void setCoeff(float g, float h) noexcept;
        float process(float x) noexcept;
        // process over up to kChunk frames in place, sample-exact; every line must be longer than the
        // chunk, so all its reads land on samples written before it.
        static constexpr int kChunk = 16;
        void processChunk(float* x, int frames) noexcept;
        void clear() noexcept;  // lines, d and z
        void rewind() noexcept; // cleared, the lines written from their first sample again
        // For lines that hold only zeros: d and z cleared; with rewindSilent the lines also written from
        // their first sample again.
        void clearState() noexcept;
        void rewindSilent() noexcept;

        float g() const noexcept { return m_g; }
        float h() const noexcept { return m_h; }
        int size(int k) const noexcept { return m_sizes[static_cast<std::size_t>(k)]; }

    private:
        void processChunkAnyLength(float* x, int frames) noexcept;

        float m_g = 0.0f;
        float m_h = 0.0f;
        std::array<float, N * N> m_p{}; // column-major: m_p[col * N + row], rows d1..d3 over z1..z3
        std::array<float, N> m_bv{};
        float m_c0 = 0.0f;
        float m_dw = 0.0f;
        std::array<float, N> m_d{};
        std::array<float, N> m_z{};
        std::array<DelayLine, N> m_lines;
        std::array<int, N> m_sizes{};
    };

    struct PrimeNums
    {
        static constexpr int kCount = 3041;
        static const std::array<int, kCount> prime_nums; // 2 .. 27,847
    };

    // reduced: the lighter network the insert effects use (fewer input lines, two tap sets blended by
    // the diffusion, two diffusers per side). Main thread; may throw std::bad_alloc.
    explicit GaloisReverb(bool reduced);
    ~GaloisReverb() override;

    // Plain heap memory; throws std::bad_alloc when none is left.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    // Main thread: set-up and release (onSetSampleRate allocates the converter buffers above 48 kHz).
    bool onInit() override;
    void onDeInit() override;
    bool onSetSampleRate(float sampleRate, int blockSize) override;
    // Render thread, or the main thread while the owner keeps processing off: never allocate or lock.
    void onResume() noexcept override;
    void onSuspend() noexcept override;
    void onReset() noexcept override;
    // onReset, and everything that moves on while the reverb runs (line positions, the modulation's
    // phase, filter states, parameter ramps) back where the same settings on a new reverb would start.
    // Render thread rules.
    void restart() noexcept;
    void processAudio(const float* const* in, float* const* out, unsigned frames, const MidiEvent* events,
                      unsigned eventCount) noexcept override;
    void processControlRate() noexcept override;
    int getNumInputChannels() const noexcept override { return 2; }
    int getNumOutputChannels() const noexcept override { return 2; }
    bool wantsMIDI() const noexcept override { return false; }
    void setParameter(unsigned id, float value) noexcept override;
    float getParameter(unsigned id) const noexcept override; // any thread
    bool wantsBPMChangeNotification() const noexcept override { return false; }
    void onBPMChanged(double) noexcept override {}
    bool wantsPositionChangeNotification() const noexcept override { return false; }
    void onPositionChanged(double, bool) noexcept override {}

    // The feedback matrix times one frame's line outputs (kLines values) into feedback (kWidth values,
    // the padding lane 0), summed in the order the block path uses. Any thread that owns the object.
    void feedbackProduct(const float* outputs, float* feedback) const noexcept;

    // C(i, j) = v[(j - i) mod n], column-major into out (n * n floats).
    static void circulantMatrix(const float* v, int n, float* out) noexcept;

    // Inspection (any thread that owns the object).
    bool isReduced() const noexcept { return m_reduced; }
    bool isSuspended() const noexcept { return m_suspended; }
    int targetLength(int line) const noexcept { return m_targetLength[static_cast<std::size_t>(line)]; }
    float readLength(int line) const noexcept { return m_readLength[line]; }
    int orderValue(int line) const noexcept { return m_order[static_cast<std::size_t>(line)]; }
    int lineBufferSize(int line) const noexcept { return m_lines[static_cast<std::size_t>(line)].size(); }
    float mappedParameter(unsigned id) const noexcept { return id < kParameters ? m_mapped[id] : 0.0f; }
    float scalarValue(int slot) const noexcept { return m_scalars.current(slot); }
    float lengthValue(int line) const noexcept { return m_lengths.current(line); }
    const SmoothingToolbox<10>& scalars() const noexcept { return m_scalars; }
    const SmoothingToolbox<31>& lengths() const noexcept { return m_lengths; }
    float wetGain() const noexcept { return m_wetGain; }
    float onePoleCoefficient() const noexcept { return m_highCut[0].coefficient(); }
    const EQ& lowShelf(int side) const noexcept { return m_lowShelf[side]; }
    float matrixCoefficient(int row, int col) const noexcept { return m_matrix[col * kWidth + row]; }
    float leftInputWeight(int line) const noexcept { return m_inLeft[line]; }
    float rightInputWeight(int line) const noexcept { return m_inRight[line]; }
    float leftTap(int line) const noexcept { return m_tapLeft[line]; }
    float rightTap(int line) const noexcept { return m_tapRight[line]; }
    float dampingGain(int line) const noexcept { return m_dampGain[line]; }
    float dampingCoefficient(int line) const noexcept { return m_dampCoef[line]; }
    const AllPassNested<3>& diffuser(int i) const noexcept
    {
        return m_diffusers[static_cast<std::size_t>(i)];
    }
    bool converterActive() const noexcept { return m_converterOn; }
    float hostSampleRate() const noexcept { return m_hostRate; }
    float internalSampleRate() const noexcept { return m_internalRate; }
    const KV::AB::SampleRateConverter& downConverter() const noexcept { return m_down; }
    const KV::AB::SampleRateConverter& upConverter() const noexcept { return m_up; }

private:
    void setDiffuserCoeffs(float diffusion) noexcept;
    void blendOutputTaps(float diffusion) noexcept;
    void setTargetLengths(float size) noexcept;
    void computeDecayValues(float decayTime, float hfDamping) noexcept;
    void setDamperCoeffs() noexcept;
    void setVarsToFinalSmoothingVals() noexcept;
    void processInternal(const float* inL, const float* inR, float* outL, float* outR,
                         unsigned frames) noexcept;
    // A block of frames whose line writes and injections wait until its last frame: every read in the
    // block lands on samples written before it. kBlock stays below the 49 frames between line 0's
    // injection and its read.
    static constexpr int kBlock = 32;
    // The dry and wet gains of the equal-power mix, kept with the mix they were computed for.
    struct MixGains
    {
        float mix;
        float dry;
        float wetSine;
        void follow(float newMix) noexcept; // recomputes the gains when the mix has moved
    };
    bool blockIsDeferrable(int frames, int inject) const noexcept;
    bool filtersSettled() const noexcept;
    void processFrame(const float* inL, const float* inR, float* outL, float* outR, unsigned i, int inBlock,
                      int inject, bool finishLater, MixGains& gains) noexcept;
    // The start of a frame: ramps, coefficient updates, the read modulation of even and odd lines, and
    // the predelay (m_predelayedLeft/Right).
    void beginFrame(float xl, float xr, unsigned i, float* modulation) noexcept;
    bool dampingSettled() const noexcept;
    // A deferred block whose output stage and dampers hold still: control and read positions for every
    // frame first, then each line's reads for the whole block in one pass, then damping and taps.
    void processSettledBlock(const float* inL, const float* inR, unsigned from, int frames) noexcept;
    bool steadyPredelay(int frames) const noexcept;
    void steadyControl(const float* inL, const float* inR, int frames) noexcept;
    void spanPositions(int k0, int frames) noexcept;
    static void predelaySpan(DelayLine& line, const float* in, int frames, float delay, float* out) noexcept;
    void dampBlock(int frames) noexcept;
    void gatherLines(int k0, int from, int frames) noexcept;
    void finishBlock(const float* inL, const float* inR, float* outL, float* outR, int frames,
                     MixGains& gains) noexcept;
    float finishFrame(float wetL, float wetR, float& wetRightOut) noexcept;
    void writeBlock(int frames, int inject) noexcept;
    void writeLine(int k, int frames, int start, int entry) noexcept;
    // The feedback of every frame of a deferred block, from the outputs before each frame (m_blockOut),
    // into m_blockFeedback, one line per row.
    void blockProduct(int frames) noexcept;
    void planProductSums();
    float dampAndTap(const float* nearer, const float* further, const float* part, float& wetRight) noexcept;
    void readPositions(float modEven, float modOdd, int* whole, float* part) noexcept;
    void processConverted(const float* const* in, float* const* out, unsigned frames) noexcept;

    bool m_suspended = true;
    // No signal has been written into the delay lines since they were last zero (processAudio writes
    // them): a reset leaves them alone instead of writing megabytes of zeros over zeros.
    bool m_linesSilent = true;

    alignas(16) float m_inLeft[kWidth];
    alignas(16) float m_inRight[kWidth];
    alignas(16) float m_tapLeft[kWidth];
    alignas(16) float m_tapRight[kWidth];
    alignas(16) float m_tapLeftA[kWidth];
    alignas(16) float m_tapRightA[kWidth];
    alignas(16) float m_tapLeftB[kWidth];
    alignas(16) float m_tapRightB[kWidth];
    alignas(16) float m_matrix[kWidth * kWidth]; // column-major feedback matrix
    // The same matrix as its generator's two values: the positions of the first value, and both values.
    static constexpr int kFirstValueCount = 15;
    std::array<int, kFirstValueCount> m_firstValueAt{};
    float m_firstValue = 0.0f;
    float m_secondValue = 0.0f;
    // The 15 shifted outputs each row sums, grouped: pairs x[i] + x[i + pairShift] and the outputs left
    // over; each run is a source (0 outputs, 1 pairs) at a shift.
    struct SumRun
    {
        int source;
        int shift;
    };
    std::array<SumRun, kFirstValueCount> m_runs{};
    int m_runCount = 0;
    // Where each line's runs start in m_blockSums, in floats.
    int m_runOffsets[kLines][kFirstValueCount] = {};
    int m_pairShift = 0;
    alignas(16) float m_lineIn[kWidth];
    alignas(16) float m_feedback[kWidth];
    // A deferred block: each line's feedback over the block's frames, and the predelayed input the
    // lines take in.
    alignas(16) float m_blockFeedback[kWidth][kBlock];
    // The outputs before each frame per line, and their pair sums (see m_runs).
    alignas(16) float m_blockSums[2][kWidth][kBlock];
    alignas(16) float m_blockLeft[kBlock];
    alignas(16) float m_blockRight[kBlock];
    // The product rows of the outputs before each frame of the block, and after its last.
    alignas(16) float m_blockOut[kBlock + 1][kWidth];
    // Its tap sums, and the wet gain and mix each frame ends with, when the output stage runs per block.
    alignas(16) float m_blockWet[2][kBlock];
    float m_blockWetGain[kBlock];
    float m_blockMix[kBlock];
    alignas(16) float m_lineOut[kWidth]; // damped outputs of the previous frame
    alignas(16) float m_dampState[kWidth];
    alignas(16) float m_dampGain[kWidth];
    alignas(16) float m_dampCoef[kWidth];
    // This frame's line reads before interpolation: the two neighbours and the fraction between them.
    alignas(16) float m_nearer[kWidth];
    alignas(16) float m_further[kWidth];
    alignas(16) float m_part[kWidth];
    alignas(16) int m_whole[kWidth];
    // The same per frame of a settled block.
    alignas(16) float m_blockNearer[kBlock][kWidth];
    alignas(16) float m_blockFurther[kBlock][kWidth];
    alignas(16) float m_blockPart[kBlock][kWidth];
    alignas(16) int m_blockWhole[kBlock][kWidth];
    // Non-zero for each line whose whole delay changes within the block, and its first frame's.
    alignas(16) int m_blockMoved[kWidth];
    alignas(16) int m_blockFirstWhole[kWidth] = {};
    // A block whose control ran as spans keeps the frames' positions as per-line read lengths (line 0
    // fixed) and per-frame modulation (even, odd, even, odd), not in m_blockWhole and m_blockPart.
    bool m_positionsSpanned = false;
    alignas(16) float m_blockBase[kWidth] = {};
    alignas(16) float m_blockModulation[kBlock][4] = {};

    float m_predelayedLeft = 0.0f;
    float m_predelayedRight = 0.0f;
    float m_wetLeft = 0.0f;
    float m_wetRight = 0.0f;

    std::array<DelayLine, 2> m_predelay;
    std::array<DelayLine, kLines> m_lines;
    std::array<AllPassNested<3>, kDiffusers> m_diffusers;
    EQ m_lowShelf[2];
    OnePoleFilter m_highCut[2];

    std::array<int, kLines> m_targetLength{};
    alignas(16) float m_readLength[kWidth] = {};
    std::array<int, kLines> m_offsetB{};
    std::array<int, 6> m_swaps{};
    int m_swapCount = 0;
    std::array<int, kLines> m_order{};

    ComplexResonator m_lfo;

    float m_mapped[kParameters] = {};
    float m_hfDecayTime = 0.0f;
    double m_lowGain = 0.0;   // per-sample gain of the low band
    double m_gainRatio = 0.0; // per-sample high/low gain ratio
    float m_raw[kParameters] = {};
    float m_wetGain = 0.0f;
    bool m_reduced = false;

    SmoothingToolbox<10> m_scalars;
    SmoothingToolbox<31> m_lengths;

    bool m_converterOn = false;
    float m_hostRate = kNominalRate;
    float m_internalRate = kNominalRate;
    int m_factor = 1;
    int m_blockSize = 128;
    KV::AB::SampleRateConverter m_down;
    KV::AB::SampleRateConverter m_up;
    std::vector<float> m_work[2];  // internal-rate signal
    std::vector<float> m_stage[2]; // up-converted frames, with the few not yet handed out at the front
    unsigned m_staged = 0;         // frames held over from the previous call
    unsigned m_chunkFrames = 0;    // host frames converted per pass
};

// Per sample on the render thread; defined here so the reverb's frame loop inlines it.
template <int N> inline float GaloisReverb::AllPassNested<N>::process(float x) noexcept
{
    for (int row = 0; row < N; ++row) {
        float d = m_bv[static_cast<std::size_t>(row)] * x;
        for (int col = 0; col < N; ++col)
            d += m_p[static_cast<std::size_t>(col * N + row)] * m_z[static_cast<std::size_t>(col)];
        m_d[static_cast<std::size_t>(row)] = d;
    }
    const float y = m_c0 * m_z[0] + m_dw * x;
    for (int k = 0; k < N; ++k) {
        DelayLine& line = m_lines[static_cast<std::size_t>(k)];
        line.write(m_d[static_cast<std::size_t>(k)]);
        m_z[static_cast<std::size_t>(k)] = line.at(1 - m_sizes[static_cast<std::size_t>(k)]);
        line.advance();
    }
    return y;
}

} // namespace KV::DSP
