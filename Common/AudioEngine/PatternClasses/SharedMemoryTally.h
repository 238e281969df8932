#pragma once

#include <cstddef>
#include <unordered_set>

// Adds up the memory of blocks that copies of the song share, counting each block once however many
// copies refer to it, so the undo history's real footprint can be measured. Main thread only.
class SharedMemoryTally
{
public:
    // Adds the bytes the first time the block is seen; answers whether it was new.
    bool add(const void* block, std::size_t bytes)
    {
        if (!m_seen.insert(block).second) return false;
        m_bytes += bytes;
        return true;
    }
    std::size_t bytes() const { return m_bytes; }
    std::size_t blocks() const { return m_seen.size(); }

private:
    std::unordered_set<const void*> m_seen;
    std::size_t m_bytes = 0;
};
