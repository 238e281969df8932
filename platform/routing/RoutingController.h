#pragma once
// Inter-app audio routing on JACK: the program's output is offered to other programs as one pair of JACK
// output ports, "Main Output L" and "Main Output R" (the sender port "Main Output"). The render callback
// hands every rendered buffer to the sender port without blocking; JACK's process thread plays it out. The
// port counts as connected while any program reads from it, and as muted while connected (the reader
// plays the sound, so the device output is silenced). A change of the JACK transport between stopped and
// rolling fires the play-toggle trigger on the main loop. Without a JACK server nothing is connected.
#include "platform/link/HostTime.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace routing {

class Controller;

// Fed from the render thread; read by JACK's process thread through a lock-free ring.
class SenderPort
{
public:
    static constexpr const char* kName = "Main Output";

    // Interleaved 16-bit stereo frames. Frames that do not fit the ring are dropped and counted. Does
    // nothing while the controller is not connected to a server. render thread
    void send(const std::int16_t* frames, std::uint32_t count, const AudioTimeStamp& timeStamp) noexcept;
    // True while some program reads the port and the controller mutes the device output then. any thread
    bool isMuted() const noexcept;
    std::uint64_t droppedFrames() const noexcept { return m_uDropped.load(std::memory_order_relaxed); }
    const char* name() const { return kName; }

private:
    friend class Controller;
    explicit SenderPort(Controller& owner) : m_owner(owner) {}

    Controller& m_owner;
    std::atomic<std::uint64_t> m_uDropped{0};
};

class Controller
{
public:
    struct Options
    {
        std::string clientName = "Drumvale";
        std::string serverName;              // empty: the default server
        bool muteOutputWhenConnected = true; // the reader plays our sound; the device stays silent
    };

    explicit Controller(Options options);
    Controller();
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Joins a running JACK server (never starts one) and registers the ports. False, with one log line,
    // when no server runs. Main thread
    bool start();
    void stop();
    bool isRunning() const;
    // Some program reads from the port. any thread
    bool isConnected() const noexcept { return m_iConnections.load(std::memory_order_acquire) > 0; }
    SenderPort& senderPort() { return m_port; }
    // The JACK names of the two ports ("<client>:Main Output L", "...R"); empty when not running.
    std::string portName(int channel) const;

    // Called on the main loop when the transport starts or stops. Main thread
    void setPlayToggleTrigger(std::function<void()> trigger);
    // Delivers a pending trigger; the program's main loop calls it on every tick. Main thread
    bool poll();

    struct Impl;

private:
    friend class SenderPort;

    std::unique_ptr<Impl> m_impl;
    SenderPort m_port{*this};
    std::atomic<int> m_iConnections{0};
};

} // namespace routing
