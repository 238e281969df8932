/*
 * Joins a library's root with a relative path, asking the expansion for the root on each call and
 * returning an empty string when either is missing.
 */
#include "Common/Core/CoreData/CDAssetAsbolutePath.h"

#include "Common/Core/CoreData/CDExpansion.h"
#include "platform/foundation/PathUtils.h"

std::string CDAssetAsbolutePath::absolutePathForExpansion(const CDExpansion* expansion,
                                                          std::string_view relPath)
{
    if (expansion == nullptr) return {};
    const auto root = expansion->absoluteRootPath();
    if (!root) return {};
    return foundation::appendingPathComponent(*root, relPath);
}
