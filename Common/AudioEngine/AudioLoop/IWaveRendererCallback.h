#pragma once

// What the mixdown renderer pulls finished audio from: blocks of interleaved 16-bit stereo frames.
// Mixdown thread.
class IWaveRendererCallback
{
public:
    virtual ~IWaveRendererCallback() = default;
    // Whether the callback can deliver that many frames now.
    virtual bool IsReadyForPull(int frames) = 0;
    // Fills the buffer with that many interleaved stereo frames.
    virtual void PullRenderSamples(short* buffer, int frames) = 0;
};
