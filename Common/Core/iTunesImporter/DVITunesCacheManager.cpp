#include "Common/Core/iTunesImporter/DVITunesCacheManager.h"

#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/FileHelper.h"

#include <filesystem>

void DVITunesCacheManager::clearCache()
{
    clearCache(ConstStrings::sharedString().iTunesCachePath());
}

void DVITunesCacheManager::shrinkCache(std::uint64_t bytes)
{
    shrinkCache(bytes, ConstStrings::sharedString().iTunesCachePath(),
                [] { return FileManagerHelper::getFreeDiskSpaceInBytes(); });
}

bool DVITunesCacheManager::deleteFirstCacheFile()
{
    return deleteFirstCacheFile(ConstStrings::sharedString().iTunesCachePath());
}

void DVITunesCacheManager::clearCache(const std::string& folder)
{
    while (deleteFirstCacheFile(folder)) {}
}

void DVITunesCacheManager::shrinkCache(std::uint64_t bytes, const std::string& folder,
                                       const FreeSpace& freeSpace)
{
    while (freeSpace() < bytes && deleteFirstCacheFile(folder)) {}
}

bool DVITunesCacheManager::deleteFirstCacheFile(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".wav") continue;
        fs::path waveform = path;
        waveform.replace_extension(".wcd");
        if (!fs::remove(path, ec)) return false; // cannot delete: stop instead of looping on it
        fs::remove(waveform, ec);
        return true;
    }
    return false;
}
