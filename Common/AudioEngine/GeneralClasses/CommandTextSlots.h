#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

// Texts too long for a ring record (a mixdown path) travel beside the command: the main thread writes
// the text into a free slot it owns and sends the slot's number; the consumer reads the text while it
// applies the command and then hands the slot back. A slot is written again only after that hand-back,
// so no text is rewritten while it is read. The command ring's release and acquire publish the text;
// nothing allocates or locks.
class CommandTextSlots
{
public:
    static constexpr int kSlots = 4;

    // Main thread. The slot now holding s, or -1 when s does not fit (terminator included), holds a NUL,
    // or every slot is still in flight.
    std::int32_t Put(std::string_view s) noexcept;
    // Consumer, for a slot number received in a command: the text, valid until Release. Empty for a
    // number that is not a slot.
    std::string_view Get(std::int32_t slot) const noexcept;
    // Consumer: the text has been read; the main thread may reuse the slot.
    void Release(std::int32_t slot) noexcept;
    // Slots in flight. Any thread (a snapshot).
    int GetBusyCount() const noexcept;

private:
    struct Slot
    {
        std::atomic<bool> busy{false};
        std::uint32_t length = 0;
        char text[engine::kMaxCommandTextBytes] = {};
    };
    static bool isSlot(std::int32_t slot) noexcept { return slot >= 0 && slot < kSlots; }

    std::array<Slot, kSlots> m_slots;
};
