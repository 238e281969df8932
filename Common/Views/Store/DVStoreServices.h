#pragma once
// What the store screens need from outside the catalogue: the pack manager, the loaded project's questions
// about packs (missing from it, in use by it) and the unloading of a removed pack's samples, the free disk
// space and the opening of links outside the program. The program fills it once at start-up (the session
// answers the project questions); tests put their own manager and answers in. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

class ExpansionManager;

struct DVStoreServices
{
    // nullptr: ExpansionManager::sharedManager().
    ExpansionManager* manager = nullptr;
    // By product id: the loaded project uses the pack. Empty: nothing is missing.
    std::function<bool(const std::string& productID)> isExpansionMissingForCurrentProject;
    // By pack folder: a loaded sample lies in it. Empty: not in use.
    std::function<bool(const std::string& folder)> isExpansionInUse;
    // Unloads the samples of a removed pack folder. Empty: nothing to unload.
    std::function<void(const std::string& folder)> unloadDeletedSamples;
    // Empty: the Documents volume's free space.
    std::function<std::uint64_t()> freeDiskSpace;
    // Opens a link of a details page outside the program (web and mail links only reach it). Empty: the
    // application's opener.
    std::function<void(const std::string& url)> openURL;

    static DVStoreServices& shared();
    ExpansionManager& expansionManager() const;
    bool isMissing(const std::string& productID) const;
    bool isInUse(const std::string& folder) const;
    std::uint64_t freeSpace() const;
    void open(const std::string& url) const;
};
