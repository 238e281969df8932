#pragma once
// What the sound-pack installer needs of the content database: registering a freshly installed pack,
// marking a removed one not installed, and the root folder a pack was registered with (uninstalling
// deletes only that folder). The program passes the content database's implementation; the pack
// services never include the database.
#include <optional>
#include <string>

class ExpansionRegistrar
{
public:
    virtual ~ExpansionRegistrar() = default;
    // Registers and indexes the pack whose root folder (one component below the user content root) is
    // rootPath. Installer thread.
    virtual void addExpansion(const std::string& productID, const std::string& rootPath) = 0;
    // Marks the pack not installed. Background thread.
    virtual void removeExpansion(const std::string& productID) = 0;
    // The root folder the installed pack was registered with; nullopt when it is not registered. Any thread.
    virtual std::optional<std::string> rootPathOfExpansion(const std::string& productID) const = 0;
    // The installed pack registered with this root folder; nullopt when none is. Any thread.
    virtual std::optional<std::string> expansionOfRootPath(const std::string& rootPath) const = 0;
};
