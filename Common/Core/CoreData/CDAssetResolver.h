#pragma once
// Turns a content-relative path, as project, kit and sound files store it, into the one row it means when
// several libraries hold that path.

#include "platform/data/Context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDAssetResolver
{
public:
    // "rel_path = %@", and "cdexpansion.installed = %@" when installed is given.
    struct RelPathPredicate
    {
        std::string relPath;
        std::optional<bool> installed;
    };
    // A fetch of kits, instruments or samples by relative path, in a sort order.
    struct FetchRequest
    {
        std::string_view entityName;
        RelPathPredicate predicate;
        std::vector<data::SortDescriptor> sortDescriptors;
    };

    // The path, or nothing when it is empty.
    static std::optional<std::string> cleanRelPath(std::string_view relPath);
    // A path that begins with "/" first loses the "/" characters at both of its ends.
    static RelPathPredicate getRelPathPredicate(std::string_view relPath, std::optional<bool> installed);
    // Conflict order: "cdexpansion.user_created" ascending, then "cdexpansion.sort_rank" descending.
    static std::vector<data::SortDescriptor> getConflictResolutionSortDescriptors();
    // Installed libraries only, in the conflict order.
    static void prepareFetchRequest(FetchRequest& request, std::string_view relPath);

    // Runs a request (installed or not, in the conflict order) in a context; at most `limit` ids, 0 = all.
    static std::vector<data::ObjectId> executeFetch(const FetchRequest& request, data::Context& context,
                                                    std::size_t limit);
    // The winning installed row of an entity for a path, looked up on a private context of its own and
    // brought into the given context; nullptr when none.
    static data::Object* resolve(std::string_view entityName, std::string_view relPath,
                                 data::Context& context);
};
