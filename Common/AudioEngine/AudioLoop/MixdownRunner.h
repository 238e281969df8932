#pragma once

#include "Common/AudioEngine/AudioLoop/WaveRenderer.h"

#include <cstdint>

class AudioControl;

// The main thread's side of a mixdown: starts the mixdown thread (a WaveRenderer pulling from the audio
// control) once the render thread has handed the engine over, passes a cancel on, and keeps how the last
// rendering ended after the renderer has been reset for the next one. The session calls Service on every
// tick; nothing here runs on the render thread. Main thread
class MixdownRunner
{
public:
    enum class Outcome : std::int32_t {
        None,      // no mixdown since start-up
        Running,   // handed over and not finished yet
        Succeeded, // the whole file was written
        Cancelled, // stopped by a cancel; the file holds the blocks written before it
        Failed,    // the file could not be created or written, or the thread did not start
    };

    MixdownRunner() = default;
    MixdownRunner(const MixdownRunner&) = delete;
    MixdownRunner& operator=(const MixdownRunner&) = delete;

    void Service(AudioControl& control);
    // A new request is on its way to the render thread: the outcome is Running until it ends. Called
    // only while the outcome is not Running.
    void RequestStarted();
    Outcome GetOutcome() const { return m_outcome; }
    // Share of the current (or last) rendering written, 0 to 1.
    double GetProgress() const;
    const WaveRenderer& GetRenderer() const { return m_renderer; }

private:
    WaveRenderer m_renderer;
    Outcome m_outcome = Outcome::None;
    bool m_bStarted = false; // a rendering belongs to the current hand-over
    bool m_bWorker = false;  // its worker was started and has not been seen complete yet
};
