/*
 * Finds the library row that a relative path refers to when several libraries hold the same path.
 * resolve() builds a request for installed libraries, runs it in a private context with a limit of
 * one, and carries only the object id back to the caller's context. The winner comes from the
 * ORDER BY in ResolverSql: libraries not created by the user first, then the higher sort_rank,
 * then the lower row id.
 */
#include "Common/Core/CoreData/CDAssetResolver.h"

#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"

namespace {

// The conflict order as SQL, with the row id last so equal libraries always answer the same row.
struct ResolverSql
{
    // The first statement drops assets without a library through its inner join; the second keeps
    // them with a LEFT JOIN and ignores the installed state.
    explicit ResolverSql(const std::string& table)
        : installed("SELECT a.id FROM " + table +
                    " a JOIN cdexpansion e ON e.id = a.cdexpansion WHERE a.rel_path = ?1 AND e.installed = ?2"
                    " ORDER BY e.user_created ASC, e.sort_rank DESC, a.id ASC LIMIT ?3"),
          any("SELECT a.id FROM " + table +
              " a LEFT JOIN cdexpansion e ON e.id = a.cdexpansion WHERE a.rel_path = ?1"
              " ORDER BY e.user_created ASC, e.sort_rank DESC, a.id ASC LIMIT ?2")
    {}
    std::string installed;
    std::string any;
};

const ResolverSql* sqlFor(std::string_view entityName)
{
    static const ResolverSql kit("cdkit");
    static const ResolverSql instrument("cdinstrument");
    static const ResolverSql sample("cdsample");
    if (entityName == CDKit::kEntityName) return &kit;
    if (entityName == CDInstrument::kEntityName) return &instrument;
    if (entityName == CDSample::kEntityName) return &sample;
    return nullptr;
}

} // namespace

std::optional<std::string> CDAssetResolver::cleanRelPath(std::string_view relPath)
{
    if (relPath.empty()) return std::nullopt;
    return std::string(relPath);
}

// Slashes are trimmed only when the path starts with one: "//Kits/a/" becomes "Kits/a", while
// "Kits/a/" passes unchanged. A path of slashes alone becomes empty.
CDAssetResolver::RelPathPredicate CDAssetResolver::getRelPathPredicate(std::string_view relPath,
                                                                       std::optional<bool> installed)
{
    if (relPath.starts_with('/')) {
        const auto first = relPath.find_first_not_of('/');
        if (first == std::string_view::npos) {
            relPath = {};
        } else {
            relPath = relPath.substr(first);
            relPath = relPath.substr(0, relPath.find_last_not_of('/') + 1);
        }
    }
    return RelPathPredicate{std::string(relPath), installed};
}

// Describes the same order as the SQL above, but executeFetch reads the SQL and not these
// descriptors, so a change of order has to be made in both places.
std::vector<data::SortDescriptor> CDAssetResolver::getConflictResolutionSortDescriptors()
{
    return {{"cdexpansion.user_created", true}, {"cdexpansion.sort_rank", false}};
}

void CDAssetResolver::prepareFetchRequest(FetchRequest& request, std::string_view relPath)
{
    request.predicate = getRelPathPredicate(relPath, true);
    request.sortDescriptors = getConflictResolutionSortDescriptors();
}

std::vector<data::ObjectId> CDAssetResolver::executeFetch(const FetchRequest& request, data::Context& context,
                                                          std::size_t limit)
{
    std::vector<data::ObjectId> ids;
    const ResolverSql* sql = sqlFor(request.entityName);
    const int entity = context.store().entityIndex(request.entityName);
    if (sql == nullptr || entity < 0) return ids;
    // A limit of 0 means no limit and is bound as -1, because LIMIT 0 would return no rows.
    const std::int64_t sqlLimit = limit == 0 ? -1 : static_cast<std::int64_t>(limit);
    if (request.predicate.installed) {
        data::Query q = context.query(sql->installed);
        q.bindAll(request.predicate.relPath, *request.predicate.installed, sqlLimit);
        while (q.step()) ids.push_back(data::ObjectId{entity, q.int64(0), &context.store()});
    } else {
        data::Query q = context.query(sql->any);
        // The limit is the second parameter here but the third in the installed statement, so the
        // bind order must follow the chosen SQL.
        q.bindAll(request.predicate.relPath, sqlLimit);
        while (q.step()) ids.push_back(data::ObjectId{entity, q.int64(0), &context.store()});
    }
    return ids;
}

data::Object* CDAssetResolver::resolve(std::string_view entityName, std::string_view relPath,
                                       data::Context& context)
{
    const auto cleaned = cleanRelPath(relPath);
    if (!cleaned) return nullptr;
    // A context of its own: the answer reflects the saved store, never the caller's unsaved changes.
    auto lookup = context.store().newPrivateContext();
    if (!lookup) return nullptr;
    std::optional<data::ObjectId> found;
    // performAndWait returns after the block has run, so capturing the locals by reference is
    // sound and found can be read right after it.
    lookup->performAndWait([&] {
        FetchRequest request{entityName, {}, {}};
        prepareFetchRequest(request, *cleaned);
        const auto ids = executeFetch(request, *lookup, 1);
        if (!ids.empty()) found = ids.front();
    });
    if (!found) return nullptr;
    // Objects belong to their context, so the row is looked up again by id in the caller's context
    // instead of handing out one from the temporary lookup context.
    return context.existingObjectWithID(*found);
}
