#pragma once
// Absolute file paths of library content.

#include <string>
#include <string_view>

class CDExpansion;

class CDAssetAsbolutePath
{
public:
    // The library's root folder joined with the relative path as a path component; empty without a
    // library or when its root is absent.
    static std::string absolutePathForExpansion(const CDExpansion* expansion, std::string_view relPath);
};
