/*
 * Passes registrations and removals straight to CoreDataManager and answers the two lookups, id to
 * folder and folder to id, with a fresh database query each time. Both lookups accept only
 * installed rows of the user source, so other packs count as not found.
 */
#include "Common/Services/SoundPacks/CoreDataExpansionRegistrar.h"

#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CoreDataManager.h"

void CoreDataExpansionRegistrar::addExpansion(const std::string& productID, const std::string& rootPath)
{
    m_manager.addExpansion(std::string_view(productID), std::string_view(rootPath));
}

void CoreDataExpansionRegistrar::removeExpansion(const std::string& productID)
{
    m_manager.removeExpansion(productID);
}

std::optional<std::string> CoreDataExpansionRegistrar::rootPathOfExpansion(const std::string& productID) const
{
    const std::shared_ptr<data::Context> context = m_manager.getManagedContext();
    // Without a database context the pack is reported as unknown, the same answer as for a missing
    // row.
    if (!context) return std::nullopt;
    CDExpansion* expansion = CDExpansion::expansionByProductId(productID, *context);
    if (expansion == nullptr || !expansion->installed() || expansion->source_type() != DVExpansionSourceUser)
        return std::nullopt;
    return expansion->rel_path();
}

std::optional<std::string> CoreDataExpansionRegistrar::expansionOfRootPath(const std::string& rootPath) const
{
    const std::shared_ptr<data::Context> context = m_manager.getManagedContext();
    if (!context) return std::nullopt;
    // Should several installed rows share a folder, the lowest id wins, which keeps the answer
    // stable between calls.
    CDExpansion* expansion =
        context->fetchFirst<CDExpansion>("SELECT id FROM cdexpansion WHERE rel_path = ?1 AND installed = 1 "
                                         "AND source_type = ?2 ORDER BY id LIMIT 1",
                                         rootPath, static_cast<std::int64_t>(DVExpansionSourceUser));
    if (expansion == nullptr) return std::nullopt;
    return expansion->product_id();
}
