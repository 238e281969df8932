/*
 * Checks the store's details and main controllers, its play button and its artwork as plain
 * objects, without the store fixture. The button cases set a status and a progress, then read back
 * the names of the two half images, the ring's visibility and the stacking of the subviews. Image
 * lookups that fail go into a list shared through ui::Image, so the artwork case that misses on
 * purpose empties that list again.
 */
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/Store/DVExpansionStoreViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(DVExpansionStoreDetails, KeepsTheEntryAndThePlayerSwitch)
{
    const auto item = std::make_shared<DVExpansionStoreItem>();
    item->productID = "pack.one";
    const auto details = DVExpansionStoreDetails::create();
    EXPECT_FALSE(details->playbackEnabled());
    details->setExpansionStoreItem(item);
    details->enablePlayback(true);
    // This compares pointers: the details must hand back the very item they were given, not an
    // equal copy.
    EXPECT_EQ(details->expansionStoreItem(), item);
    EXPECT_TRUE(details->playbackEnabled());
}

TEST(DVExpansionStoreViewController, MakesItsView)
{
    const auto store = DVExpansionStoreViewController::create();
    EXPECT_NE(store->viewRef(), nullptr);
}

} // namespace

#include "Common/Views/Store/PlayPauseButton.h"

namespace {

TEST(PlayPauseButton, NamesItsHalvesByStateProgressAndTouch)
{
    struct Case
    {
        DVPrehearPlayerStatus status;
        double progress;
        bool touched;
        const char* left;
        const char* right;
    };
    // The ring suffix follows progress, not status: at 0.3 neither half has it, at 0.5 the right
    // half gains it, and at 1.0 the left half has it too. A stopped button at 0.8 therefore still
    // shows a lit right half. A touch adds its suffix last, after the ring's.
    const Case cases[] = {
        {DVPrehearPlayerStatusStopped, 0, false, "PlayLeft", "PlayRight"},
        {DVPrehearPlayerStatusPlaying, 0.3, false, "PauseLeft", "PauseRight"},
        {DVPrehearPlayerStatusPlaying, 0.5, false, "PauseLeft", "PauseRightWithRing"},
        {DVPrehearPlayerStatusPlaying, 0.7, true, "PauseLeftTouch", "PauseRightWithRingTouch"},
        {DVPrehearPlayerStatusPlaying, 1.0, false, "PauseLeftWithRing", "PauseRightWithRing"},
        {DVPrehearPlayerStatusStopped, 0.8, false, "PlayLeft", "PlayRightWithRing"},
    };
    for (const Case& c : cases) {
        // A new button for each case keeps the touch and progress of one row from leaking into the
        // next.
        PlayPauseButton button({0, 0, 44, 44});
        button.setStatus(c.status);
        button.updateProgress(c.progress);
        if (c.touched) {
            // The set is empty, so the touched look comes from the call itself and not from where
            // a finger lies.
            ui::TouchSet none;
            button.touchesBegan(none, ui::Event{});
        }
        EXPECT_EQ(button.halfImageName(true), c.left) << c.progress;
        EXPECT_EQ(button.halfImageName(false), c.right) << c.progress;
        // The names above are already right without a layout; the images and the subview order are
        // read only after one.
        button.layoutIfNeeded();
        EXPECT_NE(button.leftHalf().image(), nullptr) << "every half has its artwork";
        EXPECT_NE(button.rightHalf().image(), nullptr);
        EXPECT_EQ(button.ring().isHidden(), c.progress <= 0);
        // The ring lies over the half it has not yet passed and under the one it has.
        const auto& order = button.subviews();
        // Gives a view's index among the subviews, where a later one is drawn on top. A view that
        // is not found gets the list's size, so a missing ring fails the comparisons below.
        const auto at = [&](const ui::View& v) {
            return std::find_if(order.begin(), order.end(), [&](const auto& s) { return s.get() == &v; }) -
                   order.begin();
        };
        // Exactly 0.5 belongs to the upper range, the same limit at which the right half's name
        // gains its ring.
        if (c.progress >= 0.5)
            EXPECT_LT(at(button.ring()), at(button.rightHalf()));
        else
            EXPECT_LT(at(button.ring()), at(button.leftHalf()));
    }
}

TEST(PlayPauseButton, SpinsWhileBufferingAndStartsOverAfterwards)
{
    PlayPauseButton button({0, 0, 44, 44});
    button.setStatus(DVPrehearPlayerStatusBuffering);
    EXPECT_TRUE(button.isPlaying());
    // Entering the buffering state sets 0.1 at once. The two updates below then add 0.02 together,
    // giving 0.12 whatever value they pass.
    EXPECT_DOUBLE_EQ(button.progress(), 0.1);
    button.updateProgress(0.9); // ignored: the ring spins on its own
    button.updateProgress(0.9);
    EXPECT_NEAR(button.progress(), 0.12, 1e-9);
    EXPECT_EQ(button.halfImageName(false), "PauseRight") << "no lit ring while buffering";
    button.layoutIfNeeded();
    EXPECT_EQ(button.subviews().back().get(), &button.ring());

    button.setStatus(DVPrehearPlayerStatusPlaying);
    EXPECT_DOUBLE_EQ(button.progress(), 0) << "buffering's spin is not playback progress";
    // Progress is clamped to 1, so 7 reads back as a full ring.
    button.updateProgress(7);
    EXPECT_DOUBLE_EQ(button.progress(), 1);
    button.setStatus(DVPrehearPlayerStatusStopped);
    EXPECT_FALSE(button.isPlaying());
}

} // namespace

#include "Common/Views/Store/DVStoreControls.h"
#include "platform/ui/Image.h"

namespace {

TEST(DVStoreArtwork, DrawsEachHalfOfThePlayButtonOnItsOwnSide)
{
    for (const char* name :
         {"PlayLeft", "PauseRightWithRingTouch", "ProgressRingLeft", "ExpansionsCheckMark",
          "TableViewHeaderBkg", "ExpansionsGreyMiddle", "ExpansionsOverviewSmallImagePreloader"})
        EXPECT_NE(DVStoreArtwork::image(name), nullptr) << name;
    // A name neither in the resources nor drawn here is reported as a missing image (then forgotten, so
    // this deliberate miss does not fail the run).
    EXPECT_EQ(DVStoreArtwork::image("PlayUp"), nullptr);
    const std::vector<std::string> missing = ui::Image::missingNames();
    EXPECT_NE(std::find(missing.begin(), missing.end(), "PlayUp"), missing.end());
    ui::Image::clearMissingNames();

    // Each half is half a disc: solid towards the button's outer edge at mid height, clear at the corners.
    const auto left = DVStoreArtwork::image("PlayLeft");
    const auto right = DVStoreArtwork::image("PlayRight");
    // The sample points below rely on this size. They mirror each other across the 22-point width:
    // x 5 on the left matches 22 - 5 = 17 on the right, and 1 matches 21.
    ASSERT_EQ(left->size(), (ui::Size{22, 44}));
    EXPECT_GT(left->colorAt({5, 22}).alpha, 0.9);
    EXPECT_LT(left->colorAt({1, 1}).alpha, 0.1);
    EXPECT_GT(right->colorAt({17, 22}).alpha, 0.9);
    EXPECT_LT(right->colorAt({21, 1}).alpha, 0.1);
}

} // namespace
