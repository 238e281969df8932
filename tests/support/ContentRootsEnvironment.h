#pragma once

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/Sandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace dvtest {

// Puts the bundle and the first-generation container in the test's sandbox, before ConstStrings is
// made. Register once per test program with testing::AddGlobalTestEnvironment.
class ContentRootsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        const std::string root = std::getenv("DRUMVALE_ROOT");
        foundation::setAppGroupPathOverride(root + "/AppGroup");
        foundation::setResourcesPathOverride(root + "/Bundle");
        ConstStrings::sharedString();
    }
};

// An empty file at path, with its folders.
inline void touch(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) std::fclose(f);
}

// Removes and recreates the user, bundle and first-generation content roots.
inline void freshRoots()
{
    const ConstStrings& strings = ConstStrings::sharedString();
    for (const std::string& root :
         {strings.userContentPath(), strings.factoryContentPath(), *strings.appGroupUserContentPath()}) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
}

} // namespace dvtest
