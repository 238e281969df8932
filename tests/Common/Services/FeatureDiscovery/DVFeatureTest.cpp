/*
 * Checks how DVFeature turns one dictionary of the feature list into typed values and step flags,
 * and how asset names become paths for the current device. The first tests build features from
 * dictionaries in memory and need no fixture. The asset tests use the fixture's resources folder
 * and switch the machine name to move between device folders. The last one points the resources at
 * the source tree instead and holds the shipped list against the steps the program reports.
 */
#include "Common/Services/FeatureDiscovery/DVFeature.h"

#include "Common/Services/FeatureDiscovery/DVFeaturePathMapper.h"
#include "tests/Common/Services/FeatureDiscovery/FeatureListFixture.h"

#include <map>

using dvtest::feature;

TEST(DVFeature, ReadsTheListKeysAndMissingOnesReadAsNothing)
{
    const DVFeature full(foundation::Dictionary{{"ID", 12},
                                                {"Title", "Arpeggiator"},
                                                {"SubTitle", "Patterns from held notes"},
                                                {"IconUrl", "Feature12.png"},
                                                {"DetailsUrl", "Feature12.html"},
                                                {"Requires3DTouch", true},
                                                {"RequiresDrumvale1", true},
                                                {"StepCount", 2},
                                                {"DismissIfRead", true},
                                                {"MustHaveDiscoveredTheseToShow", foundation::Array{1, 3}}});
    EXPECT_EQ(full.ID(), 12);
    EXPECT_EQ(full.title(), "Arpeggiator");
    EXPECT_EQ(full.subTitle(), "Patterns from held notes");
    EXPECT_TRUE(full.requires3DTouch());
    EXPECT_TRUE(full.requiresDrumvale1());
    EXPECT_TRUE(full.dismissIfRead());
    EXPECT_EQ(full.stepCount(), 2);
    // The step flags are sized from StepCount and start out false, before anything stored is
    // applied.
    EXPECT_EQ(full.stepsComplete(), (std::vector<bool>{false, false}));
    EXPECT_EQ(full.mustHaveDiscoveredIDs(), (std::vector<std::int32_t>{1, 3}));
    EXPECT_FALSE(full.discovered());
    EXPECT_FALSE(full.shouldBeHidden());

    // Wrong types read like missing keys; a step count far beyond any list's is not allocated.
    const DVFeature odd(foundation::Dictionary{{"ID", "12"}, {"Title", 5}, {"StepCount", 2000000000}});
    // The ID is given as the string "12", which is not converted to a number: it reads as 0, like
    // an absent one.
    EXPECT_EQ(odd.ID(), 0);
    EXPECT_EQ(odd.title(), "");
    EXPECT_FALSE(odd.requires3DTouch());
    // Absent prerequisites read as no value at all, which a caller can tell apart from an empty
    // array.
    EXPECT_FALSE(odd.mustHaveDiscoveredIDs().has_value());
    // Two billion steps are asked for and kMaxStoredSteps flags are kept, so a damaged list can't
    // exhaust the memory.
    EXPECT_EQ(odd.stepsComplete().size(), static_cast<std::size_t>(DVFeature::kMaxStoredSteps));
    EXPECT_FALSE(odd.allStepsComplete());
}

TEST(DVFeature, StepQueries)
{
    struct Case
    {
        int stepCount;
        std::vector<bool> steps;
        bool any, all;
    };
    // All steps are complete only when the flags cover the whole count. Zero steps with no flags
    // pass, a count of -1 does not, and two true flags out of three steps give any but not all.
    for (const Case& c : {Case{0, {}, false, true}, Case{-1, {}, false, false},
                          Case{2, {false, false}, false, false}, Case{2, {true, false}, true, false},
                          Case{2, {true, true}, true, true}, Case{3, {true, true}, true, false}}) {
        DVFeature f(feature(1, c.stepCount));
        foundation::Array stored(c.steps.begin(), c.steps.end());
        // The flags go in the way they are read back from the defaults, as an array of values.
        f.setStepsComplete(stored);
        SCOPED_TRACE(testing::Message() << "stepCount " << c.stepCount << ", " << stored.size() << " stored");
        EXPECT_EQ(f.anyStepsComplete(), c.any);
        EXPECT_EQ(f.allStepsComplete(), c.all);
    }
}

namespace {
using FeatureAssetsTest = dvtest::FeatureListTest;
}

TEST_F(FeatureAssetsTest, AssetsComeFromTheDeviceFolder)
{
    // Only the two iPad folders get a page, so the iPhone row shows what happens when a page does
    // not exist.
    writeFile("FeaturesIPadPro/Page.html", "<p>pro</p>");
    writeFile("FeaturesIPad/Page.html", "<p>pad</p>");
    foundation::Dictionary dict = feature(1, 1);
    dict.set("IconUrl", "Icon.png");
    dict.set("DetailsUrl", "Page.html");
    const DVFeature f(dict);

    struct Case
    {
        const char* machine;
        const char* folder;
        bool hasPage;
    };
    for (const Case& c : {Case{"iPad6,7", "FeaturesIPadPro", true}, Case{"iPad5,3", "FeaturesIPad", true},
                          Case{"iPhone8,1", "FeaturesIPhone", false}}) {
        SCOPED_TRACE(c.machine);
        // The same feature object serves every row: the folder is worked out at each call, so a
        // new machine name takes effect at once.
        UIDevicePlatform::setMachineName(c.machine);
        EXPECT_EQ(DVFeaturePathMapper::getPlatformPathComponent(), c.folder);
        // Icons stay relative; pages become absolute paths of files that exist.
        EXPECT_EQ(f.iconUrl(), std::string(c.folder) + "/Icon.png");
        EXPECT_EQ(f.detailsUrl(),
                  c.hasPage ? std::optional(m_resources + "/" + c.folder + "/Page.html") : std::nullopt);
    }
    // The feature list itself is at the root whatever the device.
    writeList({feature(1, 1)});
    EXPECT_EQ(DVFeaturePathMapper::mapPath(kDVNewFeaturesFileName, false, false),
              m_resources + "/" + kDVNewFeaturesFileName);
    // With both flags false a name that has no file gives nothing, so a caller must be ready for
    // an empty result.
    EXPECT_EQ(DVFeaturePathMapper::mapPath("Missing.html", false, false), std::nullopt);
    // With the last flag true the name comes back relative and unchecked, as there is no such file
    // here.
    EXPECT_EQ(DVFeaturePathMapper::mapPath("Icon.png", false, true), "Icon.png");
}

TEST_F(FeatureAssetsTest, TheShippedListCoversEveryReportedStepAndItsAssetsExist)
{
    // Replaces the sandbox folder that SetUp chose. TearDown clears the override, so later tests
    // don't see the source tree.
    foundation::setResourcesPathOverride(std::string(DV_SOURCE_RESOURCES));
    // The highest step index the program reports for each feature ID.
    const std::map<int, int> highestStep{{1, 1},  {2, 2},  {3, 1},  {4, 1},  {5, 0},  {6, 1},
                                         {7, 0},  {8, 0},  {9, 0},  {10, 1}, {11, 1}, {12, 1},
                                         {13, 0}, {14, 1}, {15, 1}, {16, 0}, {17, 0}, {18, 1},
                                         {19, 0}, {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 2}};
    // Both device checks answer yes, so no feature of the shipped list is filtered out for the
    // device.
    DVFeatureManager m({[] { return true; }, [] { return true; }});
    for (const auto& [id, step] : highestStep) {
        const DVFeature* f = m.featureForID(id);
        // A missing feature ends the test here, since the pointer is used on the next line and
        // again, unchecked, in the loop below.
        ASSERT_NE(f, nullptr) << id;
        // Step indexes start at 0, so the count must be greater than the highest index: feature 2
        // reports step 2 and needs at least three steps.
        EXPECT_GT(f->stepCount(), step) << id;
    }
    // One machine for each of the three asset folders, in the order iPad Pro, iPad, iPhone.
    for (const char* machine : {"iPad6,7", "iPad5,3", "iPhone8,1"}) {
        UIDevicePlatform::setMachineName(machine);
        for (const auto& [id, step] : highestStep) {
            const DVFeature* f = m.featureForID(id);
            // A details path is returned only for a file that exists, so having a value is proof
            // enough. The icon path is relative and unchecked, so it is joined to the resources
            // folder and looked up here.
            EXPECT_TRUE(f->detailsUrl().has_value()) << machine << " " << id;
            EXPECT_TRUE(foundation::fileExists(std::string(DV_SOURCE_RESOURCES) + "/" + f->iconUrl()))
                << machine << " " << id;
        }
    }
}
