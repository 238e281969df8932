#pragma once
// Folders and files the temporaries' tests make: each test works in an empty folder of its own, made anew,
// under the sandbox's tmp (or another parent).
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace foundationtest {

inline std::string freshFolder(const std::string& parent, const std::string& name)
{
    const std::string folder = foundation::appendingPathComponent(parent, name);
    foundation::removeItem(folder);
    EXPECT_TRUE(foundation::createDirectories(folder));
    return folder;
}

inline std::string freshFolder(const std::string& name)
{
    return freshFolder(foundation::tmpPath(), name);
}

inline void writeText(const std::string& path, const char* text)
{
    std::ofstream(path) << text;
}

} // namespace foundationtest
