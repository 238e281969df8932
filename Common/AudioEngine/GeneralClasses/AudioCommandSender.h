#pragma once

#include "Common/AudioEngine/GeneralClasses/AudioCommand.h"
#include "Common/AudioEngine/GeneralClasses/MixAtomicQueue.h"

#include <cstdint>
#include <deque>

// The main thread's side of the command ring. A command that may be lost (a note-on, a range mark) is
// dropped and counted when the ring is full; one that ends something (note-off, release, stop, mute) or
// sets lasting state (start, tempo, mixdown; engine::cmd::isMustDeliver) is kept in a main-thread
// overflow queue and sent, in order, before anything else on the next tick. Main thread only.
class AudioCommandSender
{
public:
    enum class Result { Sent, Deferred, Dropped, Rejected };

    explicit AudioCommandSender(MixAtomicQueue<AudioCommand>& ring) noexcept : m_ring(ring) {}
    AudioCommandSender(const AudioCommandSender&) = delete;
    AudioCommandSender& operator=(const AudioCommandSender&) = delete;

    // Refuses (Rejected) a command whose channel, group or note is out of range for its kind. Otherwise
    // sends the command, or defers it when the ring is full and the kind must not be lost. While older
    // commands wait in the overflow queue nothing overtakes them: later must-deliver commands queue up
    // behind them and droppable ones are dropped.
    Result PushOrDefer(const AudioCommand& command);
    // Moves waiting commands into the ring in order until it is full. Call first on every tick. Returns
    // how many were sent.
    int FlushDeferred() noexcept;

    // While a mixdown is planned, a lost note would be a hole in the file that another run does not
    // have: every command then waits in the overflow queue instead, without its live capacity.
    void SetKeepAll(bool keep) noexcept { m_bKeepAll = keep; }
    bool GetKeepAll() const noexcept { return m_bKeepAll; }

    std::size_t GetDeferredCount() const noexcept { return m_deferred.size(); }
    // Commands lost for good: droppable ones refused by a full ring, and must-deliver ones beyond the
    // overflow queue's capacity (only when the render side has stopped draining for a long time).
    std::uint64_t GetDroppedCount() const noexcept { return m_dropped; }
    // Commands refused for an out-of-range channel, group or note.
    std::uint64_t GetRejectedCount() const noexcept { return m_rejected; }

private:
    MixAtomicQueue<AudioCommand>& m_ring;
    std::deque<AudioCommand> m_deferred;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_rejected = 0;
    bool m_bKeepAll = false;
};
