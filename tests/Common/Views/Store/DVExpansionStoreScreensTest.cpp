#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/Store/DVExpansionStoreViewController.h"

#include <gtest/gtest.h>

namespace {

TEST(DVExpansionStoreDetails, KeepsTheEntryAndThePlayerSwitch)
{
    const auto item = std::make_shared<DVExpansionStoreItem>();
    item->productID = "pack.one";
    const auto details = DVExpansionStoreDetails::create();
    EXPECT_FALSE(details->playbackEnabled());
    details->setExpansionStoreItem(item);
    details->enablePlayback(true);
    EXPECT_EQ(details->expansionStoreItem(), item);
    EXPECT_TRUE(details->playbackEnabled());
}

TEST(DVExpansionStoreViewController, MakesItsView)
{
    const auto store = DVExpansionStoreViewController::create();
    EXPECT_NE(store->viewRef(), nullptr);
}

} // namespace
