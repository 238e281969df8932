/*
 * Passes texts between threads through fixed slots, each guarded by a busy flag: Put fills a free
 * slot and sets the flag, Get views the text in place, and Release clears the flag for reuse.
 */
#include "Common/AudioEngine/GeneralClasses/CommandTextSlots.h"

#include <cstring>

std::int32_t CommandTextSlots::Put(std::string_view s) noexcept
{
    // With 1,024 bytes per slot, 1,023 characters fit and 1,024 do not, as the terminator needs
    // one.
    if (s.size() >= sizeof(Slot::text) || s.find('\0') != std::string_view::npos) return -1;
    for (std::int32_t i = 0; i < kSlots; ++i) {
        Slot& slot = m_slots[static_cast<std::size_t>(i)];
        // Acquire: the consumer's last reads of this slot happened before its release.
        if (slot.busy.load(std::memory_order_acquire)) continue;
        std::memcpy(slot.text, s.data(), s.size());
        slot.text[s.size()] = '\0';
        slot.length = static_cast<std::uint32_t>(s.size());
        slot.busy.store(true, std::memory_order_relaxed); // the command push publishes the text
        return i;
    }
    return -1;
}

std::string_view CommandTextSlots::Get(std::int32_t slot) const noexcept
{
    if (!isSlot(slot)) return {};
    const Slot& s = m_slots[static_cast<std::size_t>(slot)];
    return std::string_view(s.text, s.length);
}

void CommandTextSlots::Release(std::int32_t slot) noexcept
{
    // Pairs with the acquire in Put; a view from Get must not be read after this.
    if (isSlot(slot)) m_slots[static_cast<std::size_t>(slot)].busy.store(false, std::memory_order_release);
}

int CommandTextSlots::GetBusyCount() const noexcept
{
    int n = 0;
    for (const Slot& s : m_slots) n += s.busy.load(std::memory_order_relaxed) ? 1 : 0;
    return n;
}
