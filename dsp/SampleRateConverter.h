#pragma once

#include "dsp/AlignedBuffer.h"

#include <atomic>
#include <vector>

namespace KV::AB {

// A piecewise polynomial interpolation kernel: taps T and order O; piece i gives the kernel for |x| in
// [i, i + 1] as the sum of c_j |x|^j, and the kernel is 0 beyond T / 2.
struct InterpolCoefficients
{
    int taps = 0;
    int order = 0;
    std::vector<std::vector<float>> pieces; // T / 2 lists of O + 1 coefficients, c0 first

    // Sizes the lists from taps and order, all coefficients 0. Main thread.
    void initArray(int tapCount, int polynomialOrder);
    // The kernel at x; 0 outside [-T / 2, T / 2].
    double evaluate(double x) const noexcept;
};

// Converts blocks of multichannel float audio from one sample rate to another: pass-through, whole
// ratios through a 16-tap Kaiser-windowed sinc in polyphase form, and any other ratio through a
// piecewise polynomial kernel. init() and deInit() allocate and free (main thread); convert() and
// resetAllChannels() never allocate or lock and may run on the render thread.
class SampleRateConverter
{
public:
    // The general mode's kernel: 4-tap cubic, 6-tap cubic, 8-tap quintic.
    enum eQuality : int { QualityLow = 0, QualityMedium = 1, QualityHigh = 2 };

    enum Mode : int {
        ModeNone = 0,        // not initialised
        ModeGeneral = 1,     // neither out/in nor in/out is whole
        ModePassThrough = 2, // out/in = 1
        ModeUpWhole = 3,     // out/in whole, 3 or more
        ModeDownWhole = 4,   // in/out whole, 3 or more
        ModeUp2 = 5,         // out/in = 2
        ModeDown2 = 6,       // out/in = 0.5
    };

    // Whole-ratio filter: 16 taps of kaisersinc(x, 16, 8), 8 frames of delay.
    static constexpr int kWholeTaps = 16;
    static constexpr int kWholeDelay = kWholeTaps / 2;
    static constexpr float kKaiserBeta = 8.0f;

    SampleRateConverter() noexcept;
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter&) = delete;
    SampleRateConverter& operator=(const SampleRateConverter&) = delete;

    // Selects the mode and builds the tables. Nothing happens when the converter is already set up for
    // these rates, channel count and quality (the history is kept). Rates that are not positive and
    // finite leave the converter uninitialised. Main thread; may throw std::bad_alloc.
    void init(float inputRate, float outputRate, unsigned channels, eQuality quality);

    // Converts one block per channel. Whole-ratio modes consume all inFrames and write at most outFrames;
    // the general mode writes outFrames and takes input as its phase requires, so the caller passes the
    // count framesYielded(inFrames) gives. The phase carries over to the next call. The channel count is
    // used only in pass-through mode. Render thread; never allocates.
    // Latency: the whole-ratio modes delay by 8 frames of the lower rate. The general mode's first output
    // after init or reset falls half the stretched kernel before the first input frame (T / 2 input
    // frames up, T / (2 * ratio) down), reading zeros from the history, so it delays by that much.
    void convert(const float* const* in, unsigned inFrames, float* const* out, unsigned outFrames,
                 unsigned channels) noexcept;

    // Output frames an input block of inFrames frames yields at the current phase.
    unsigned framesYielded(unsigned inFrames) const noexcept;

    // Zeroes the audio history, keeps the tables; position 1, fraction 0. Any thread that owns the object.
    void resetAllChannels() noexcept;

    // Frees the tables and buffers; mode and channel count become 0. Main thread.
    void deInit() noexcept;

    // One tap of a Kaiser-windowed sinc of length n and shape beta (0 outside the window).
    static float kaisersinc(float x, unsigned n, float beta) noexcept;

    // The kernel of a general-mode quality.
    static InterpolCoefficients kernel(eQuality quality);

    // Live instances, counted by the constructor and destructor.
    static int instanceCount() noexcept { return s_instances.load(std::memory_order_relaxed); }

    Mode mode() const noexcept { return m_mode; }
    unsigned channelCount() const noexcept { return m_channels; }
    float inputRate() const noexcept { return m_inputRate; }
    float outputRate() const noexcept { return m_outputRate; }
    float ratio() const noexcept { return m_ratio; }
    int wholeSteps() const noexcept { return m_wholeSteps; }
    float remainder() const noexcept { return m_remainder; }
    float divisor() const noexcept { return m_divisor; }
    int historyLength() const noexcept { return m_historyLength; } // vectors of four floats per channel
    int position() const noexcept { return m_position; }
    float fraction() const noexcept { return m_fraction; }
    int tapCount() const noexcept { return m_tapCount; }
    int factor() const noexcept { return m_factor; }
    float outputGain() const noexcept { return m_gain; }
    // Tap k (0 to 15) of whole-ratio phase p (1 to R - 1).
    float wholeCoefficient(int phase, int k) const noexcept
    {
        return m_coefficients[(phase - 1) * kWholeTaps + k];
    }

private:
    void buildWholeTables();
    void buildGeneralTables(eQuality quality);
    void buildPhaseTable();
    float* history(unsigned channel) noexcept { return m_history.data() + channel * historyFloats(); }
    unsigned historyFloats() const noexcept { return static_cast<unsigned>(m_historyLength) * 4u; }
    void advancePhaseOnly(unsigned inFrames, unsigned outFrames) noexcept;
    void convertUp(const float* const* in, unsigned inFrames, float* const* out, unsigned outFrames) noexcept;
    void convertDown(const float* const* in, unsigned inFrames, float* const* out,
                     unsigned outFrames) noexcept;
    void generalWeights(float mu, float* weights) const noexcept;
    const float* phaseWeights(float fraction) noexcept;
    void convertGeneral(const float* const* in, unsigned inFrames, float* const* out,
                        unsigned outFrames) noexcept;

    Mode m_mode = ModeNone;
    unsigned m_channels = 0;
    float m_inputRate = 0.0f;
    float m_outputRate = 0.0f;
    float m_ratio = 0.0f; // output / input
    int m_wholeSteps = 0; // whole input frames per output frame
    float m_remainder = 0.0f;
    float m_divisor = 0.0f; // input frames per output = wholeSteps + remainder / divisor
    eQuality m_quality = QualityLow;

    KV::DSP::AlignedBuffer m_coefficients; // whole ratio: R - 1 phases of 16 taps
    KV::DSP::AlignedBuffer m_history;      // per channel, m_historyLength vectors of four floats
    int m_historyLength = 0;
    int m_position = 1; // 1-based index in the next block of the newest frame the next output needs
    float m_fraction = 0.0f;

    // General mode: per tap (aligned to the newest frame at the end of the history), the break value of
    // mu and the two polynomials in mu either side of it.
    int m_tapCount = 0;
    int m_order = 0;
    float m_inverseDivisor = 0.0f;
    KV::DSP::AlignedBuffer m_breaks;
    KV::DSP::AlignedBuffer m_polynomials;
    KV::DSP::AlignedBuffer m_weights; // scratch for one output's tap weights
    // Whole-numbered rates visit only the phases fraction = k * step (k = 0 .. count - 1); their weights
    // are computed once, by the same arithmetic as on the fly, so the output does not change.
    KV::DSP::AlignedBuffer m_phaseWeights; // count rows of historyFloats() weights
    float m_phaseStep = 0.0f;
    float m_inversePhaseStep = 0.0f;
    int m_phaseCount = 0;
    // Per channel the history followed by the first frames of the block, so the outputs near the start
    // of a block read one contiguous window; later outputs read the block itself.
    KV::DSP::AlignedBuffer m_window;

    float m_gain = 0.0f; // whole ratio: the ratio; applied by the down converters
    int m_factor = 0;    // whole ratio R

    static std::atomic<int> s_instances;
};

} // namespace KV::AB
