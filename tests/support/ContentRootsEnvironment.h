#pragma once

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/Sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

} // namespace dvtest
