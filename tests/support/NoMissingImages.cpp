// Linked into the screen test programs: a run fails when any screen asked for an image name the resources
// lack, whether the name was written in the code or built at run time ("Touch", "Selected", "_wide").
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

namespace {

class NoMissingImages : public testing::Environment
{
public:
    void SetUp() override { ui::Image::clearMissingNames(); }
    void TearDown() override
    {
        const std::vector<std::string> missing = ui::Image::missingNames();
        EXPECT_TRUE(missing.empty()) << "images asked for but missing from resources/images: "
                                     << testing::PrintToString(missing);
    }
};

[[maybe_unused]] testing::Environment* const g_noMissingImages =
    testing::AddGlobalTestEnvironment(new NoMissingImages);

} // namespace
