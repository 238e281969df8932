#pragma once

#include "platform/foundation/Sandbox.h"
#include "tests/tools/factory-gen/DemoSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Once per test program: the bundle folder inside the test's sandbox holds a freshly generated factory
// library, indexed by the content database as at the program's start.
class FactoryContentEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        const std::string root = std::getenv("DRUMVALE_ROOT");
        foundation::setResourcesPathOverride(root + "/Bundle");
        foundation::setAppGroupPathOverride(root + "/AppGroup");
        std::string error;
        ASSERT_TRUE(demosession::prepareFactoryContent(root + "/stores/factory.sqlite", &error)) << error;
    }
    void TearDown() override { CoreDataManager::sharedInstance().shutDown(); }
};
