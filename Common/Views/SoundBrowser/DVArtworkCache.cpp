/*
 * Keeps images in a map by path beside a list of the same paths in order of use. Each map entry
 * holds the iterator of its list node, so a hit moves to the front without a search. The map, the
 * list and the byte total must change together under the lock.
 */
#include "Common/Views/SoundBrowser/DVArtworkCache.h"

#include <utility>

std::size_t DVArtworkCache::costOf(const ui::Image& image)
{
    // Four bytes per pixel, so 512 by 512 costs 1,048,576. Widening before multiplying avoids int
    // overflow.
    return static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4u;
}

ui::Ref<ui::Image> DVArtworkCache::objectForKey(const std::string& path)
{
    std::lock_guard lock(m_lock);
    const auto it = m_entries.find(path);
    if (it == m_entries.end()) return nullptr;
    // splice relinks the node without copying it, so the stored iterator stays valid.
    m_uses.splice(m_uses.begin(), m_uses, it->second.use);
    return it->second.image;
}

void DVArtworkCache::setObject(const std::string& path, ui::Ref<ui::Image> image)
{
    if (!image) return;
    const std::size_t bytes = costOf(*image);
    // Released outside the lock: the last reference frees the bitmap.
    ui::Ref<ui::Image> replaced;
    // Locals are destroyed in reverse order, so the lock, declared after `replaced`, is released
    // first.
    std::lock_guard lock(m_lock);
    if (const auto it = m_entries.find(path); it != m_entries.end()) {
        m_bytes -= it->second.bytes;
        m_uses.erase(it->second.use);
        replaced = std::move(it->second.image);
        m_entries.erase(it);
    }
    // The older image is already gone here, so an oversized replacement leaves the path empty.
    if (bytes > m_limit) return;
    m_uses.push_front(path);
    m_entries.emplace(path, Entry{std::move(image), bytes, m_uses.begin()});
    m_bytes += bytes;
    evictLocked();
}

ui::Ref<ui::Image> DVArtworkCache::storeUnlessPresent(const std::string& path, ui::Ref<ui::Image> image)
{
    if (!image) return image;
    const std::size_t bytes = costOf(*image);
    std::lock_guard lock(m_lock);
    if (const auto it = m_entries.find(path); it != m_entries.end()) {
        m_uses.splice(m_uses.begin(), m_uses, it->second.use);
        return it->second.image;
    }
    if (bytes > m_limit) return image;
    m_uses.push_front(path);
    m_entries.emplace(path, Entry{image, bytes, m_uses.begin()});
    m_bytes += bytes;
    evictLocked();
    return image;
}

void DVArtworkCache::evictLocked()
{
    // A new entry sits at the front and fits the limit alone, so eviction stops before reaching
    // it.
    while (m_bytes > m_limit && !m_uses.empty()) {
        const auto it = m_entries.find(m_uses.back());
        m_bytes -= it->second.bytes;
        m_entries.erase(it);
        m_uses.pop_back();
    }
}

void DVArtworkCache::emptyCache()
{
    std::unordered_map<std::string, Entry> dropped;
    {
        std::lock_guard lock(m_lock);
        // The swap leaves the bitmaps to be released after the inner scope has unlocked.
        dropped.swap(m_entries);
        m_uses.clear();
        m_bytes = 0;
    }
}

std::size_t DVArtworkCache::totalBytes() const
{
    std::lock_guard lock(m_lock);
    return m_bytes;
}

std::size_t DVArtworkCache::count() const
{
    std::lock_guard lock(m_lock);
    return m_entries.size();
}
