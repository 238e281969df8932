#include "Common/Views/Import/DVImportViewController.h"

#include <gtest/gtest.h>

namespace {

struct CountingDelegate : DVImportDelegate
{
    int closes = 0;
    void importViewShouldClose() override { ++closes; }
};

TEST(DVImportViewController, NothingToOfferEndsTheImportAtOnce)
{
    CountingDelegate delegate;
    DVImportViewController import;
    import.setDelegate(&delegate);
    import.startImport();
    EXPECT_EQ(delegate.closes, 1);
}

} // namespace
