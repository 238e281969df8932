#pragma once

#include <cstdint>

namespace KV::FXPLUGIN {

// The effect-plugin interface: a host initialises the effect, gives it a rate and a block size, resumes
// it, then calls processControlRate once per block before processAudio. Float parameters are numbered
// from 0 and take raw values from 0 to 1. processAudio and processControlRate run on the render thread
// and never allocate, lock or throw.
class IDSPCore
{
public:
    // A MIDI message at a frame offset inside the block. Effects that do not want MIDI ignore them.
    struct MidiEvent
    {
        std::uint32_t frameOffset = 0;
        std::uint8_t status = 0;
        std::uint8_t data1 = 0;
        std::uint8_t data2 = 0;
    };

    virtual ~IDSPCore() = default;

    virtual bool onInit() = 0;
    virtual void onDeInit() = 0;
    virtual bool onSetSampleRate(float sampleRate, int blockSize) = 0;
    virtual void onResume() noexcept = 0;
    virtual void onSuspend() noexcept = 0;
    virtual void onReset() noexcept = 0;
    virtual void processAudio(const float* const* in, float* const* out, unsigned frames,
                              const MidiEvent* events, unsigned eventCount) noexcept = 0;
    virtual void processControlRate() noexcept = 0;
    virtual int getNumInputChannels() const noexcept = 0;
    virtual int getNumOutputChannels() const noexcept = 0;
    virtual bool wantsMIDI() const noexcept = 0;
    virtual void setParameter(unsigned id, float value) noexcept = 0;
    virtual float getParameter(unsigned id) const noexcept = 0;
    virtual bool wantsBPMChangeNotification() const noexcept = 0;
    virtual void onBPMChanged(double bpm) noexcept = 0;
    virtual bool wantsPositionChangeNotification() const noexcept = 0;
    virtual void onPositionChanged(double position, bool playing) noexcept = 0;

protected:
    IDSPCore() = default;
    IDSPCore(const IDSPCore&) = delete;
    IDSPCore& operator=(const IDSPCore&) = delete;
};

} // namespace KV::FXPLUGIN
