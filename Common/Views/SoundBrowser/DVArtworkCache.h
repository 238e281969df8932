#pragma once
// Decoded artwork by file path, bounded in bytes (the least recently used images go first), safe to use
// from the worker threads that decode and the main thread that shows. emptyCache drops everything (a
// memory warning). any thread
#include "platform/ui/Image.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

class DVArtworkCache
{
public:
    static constexpr std::size_t kDefaultLimitBytes = std::size_t{96} << 20;

    explicit DVArtworkCache(std::size_t limitBytes = kDefaultLimitBytes) : m_limit(limitBytes) {}

    // The image under the path, or nullptr; a hit counts as a use. any thread
    ui::Ref<ui::Image> objectForKey(const std::string& path);
    // Stores the image (replacing an older one), then evicts until the bytes fit; an image larger than
    // the whole limit is not kept. any thread
    void setObject(const std::string& path, ui::Ref<ui::Image> image);
    // The image already stored under the path (a use), else stores this one and returns it: two reads of
    // the same file that finish together end up showing one image. any thread
    ui::Ref<ui::Image> storeUnlessPresent(const std::string& path, ui::Ref<ui::Image> image);
    void emptyCache(); // any thread

    std::size_t totalBytes() const; // any thread
    std::size_t count() const;      // any thread
    std::size_t limitBytes() const { return m_limit; }
    // The bytes an image holds decoded.
    static std::size_t costOf(const ui::Image& image);

private:
    struct Entry
    {
        ui::Ref<ui::Image> image;
        std::size_t bytes = 0;
        std::list<std::string>::iterator use;
    };
    void evictLocked();

    const std::size_t m_limit;
    mutable std::mutex m_lock;
    std::unordered_map<std::string, Entry> m_entries;
    std::list<std::string> m_uses; // most recent first
    std::size_t m_bytes = 0;
};
