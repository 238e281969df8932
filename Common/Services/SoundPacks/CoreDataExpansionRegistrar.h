#pragma once
// The content database as the sound-pack installer's registrar: installed packs are registered and
// indexed through CoreDataManager, removed ones marked not installed, and a pack's registered root folder
// is read from its library row.
#include "Common/Services/SoundPacks/ExpansionRegistrar.h"

class CoreDataManager;

class CoreDataExpansionRegistrar : public ExpansionRegistrar
{
public:
    explicit CoreDataExpansionRegistrar(CoreDataManager& manager) : m_manager(manager) {}

    void addExpansion(const std::string& productID, const std::string& rootPath) override;
    void removeExpansion(const std::string& productID) override;
    // The rel_path of the pack's installed library row below the user content root.
    std::optional<std::string> rootPathOfExpansion(const std::string& productID) const override;
    std::optional<std::string> expansionOfRootPath(const std::string& rootPath) const override;

private:
    CoreDataManager& m_manager;
};
