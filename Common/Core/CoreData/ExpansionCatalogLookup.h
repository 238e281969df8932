#pragma once
// What the library ingest needs to know about the sound-pack catalogue: which catalogue entry a pack
// folder or a product id stands for, and where an installed pack lives on disk. The catalogue itself lives
// with the sound-pack services; the content database only sees this interface, injected at start-up
// (CoreDataManager::setExpansionCatalogLookup), so it never creates the pack manager itself.
//
// Implementations are called from the rebuild thread, the installer's thread and the main thread: every
// query must be safe to call from any thread.

#include <optional>
#include <string>
#include <string_view>

// The part of a catalogue entry the content database uses.
struct ExpansionCatalogEntry
{
    std::string productID;
    std::string productTitle;
};

class ExpansionCatalogLookup
{
public:
    virtual ~ExpansionCatalogLookup() = default;

    // The entry whose product title equals the folder title cut at its last " Library" and trimmed of
    // white space; nullopt when the catalogue has none. any thread
    virtual std::optional<ExpansionCatalogEntry> findItemWithTitle(std::string_view folderTitle) const = 0;
    // The entry with that product id (the latest-list copy when a pack is listed twice); nullopt when the
    // catalogue has none. any thread
    virtual std::optional<ExpansionCatalogEntry> findItemWithProductID(std::string_view productID) const = 0;
    // The name of the entry's folder inside the user content folder: the title when readable there, else
    // the title followed by " Library" when readable, else nullopt. any thread
    virtual std::optional<std::string>
    getRootFolderForExpansion(const ExpansionCatalogEntry& entry) const = 0;
};
