/*
 * Runs DVFeatureManager on feature lists written to disk and checks its lists, its stored
 * defaults, its analytics events and its notifications. The fixture writes a default list, and a
 * test that needs another one overwrites it before building a manager, because the list is read at
 * construction. Tests then report zero-based steps by feature ID and compare the manager's lists
 * by ID. A second manager built in the same test stands for a restart, since the user defaults
 * outlive the first one.
 */
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"

#include "tests/Common/Services/FeatureDiscovery/FeatureListFixture.h"
#include "tests/support/LogCapture.h"

using dvtest::feature;

namespace {

class DVFeatureManagerTest : public dvtest::FeatureListTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first: it creates the m_resources folder that writeList writes
        // into.
        FeatureListTest::SetUp();
        // Features 1 and 3 need two steps each and feature 2 needs one, so a single report
        // discovers feature 2 but leaves the others half done.
        writeList({feature(1, 2), feature(2, 1), feature(3, 2)});
    }

    // The value comes back whole, so a test can take a snapshot and later prove with one
    // comparison that no step entry changed.
    static foundation::Value storedSteps()
    {
        return foundation::UserDefaults::standard().objectForKey(kDVNewFeaturesStepsKey);
    }
};

} // namespace

TEST_F(DVFeatureManagerTest, AllStepsDiscoverTheFeatureAndTheProgressSurvivesANewManager)
{
    {
        // The inner block ends this manager's life before the next one is built, which leaves the
        // second with nothing but the stored state to start from.
        DVFeatureManager m;
        EXPECT_EQ(ids(m.undiscoveredFeatures()), (std::vector<int>{1, 2, 3}));
        EXPECT_TRUE(m.discoveredFeatures().empty());

        // The first step starts the discovery timer; a repeat of it stores and logs nothing.
        m.markFeatureStepComplete(1, 0);
        EXPECT_EQ(startTime(1), 1000.0);
        const foundation::Value afterFirst = storedSteps();
        // The clock moves so that a restarted timer would show: had the repeated step logged a new
        // start, startTime(1) would read 1005 instead of 1000.
        now = 1005.0;
        m.markFeatureStepComplete(1, 0);
        EXPECT_EQ(storedSteps(), afterFirst);
        EXPECT_EQ(startTime(1), 1000.0);
        EXPECT_FALSE(m.featureWasDiscoveredForID(1));
        EXPECT_EQ(notifications, 0);

        now = 1010.0;
        m.markFeatureStepComplete(3, 1); // a step of another feature, left half done
        // This is the second of feature 1's two steps, so its flags become {true, true} and the
        // feature counts as discovered.
        m.markFeatureStepComplete(1, 1);
        EXPECT_TRUE(m.featureWasDiscoveredForID(1));
        EXPECT_EQ(ids(m.discoveredFeatures()), (std::vector<int>{1}));
        EXPECT_EQ(ids(m.undiscoveredFeatures()), (std::vector<int>{2, 3}));
        // Four reports have been made by now, but a single notification: one goes out per
        // discovered feature, not per step.
        EXPECT_EQ(notifications, 1);
        EXPECT_EQ(discoveredEvents(), (std::vector<std::string>{"1"}));

        // Every feature of the file has a step entry; only discovered ones a discovered entry.
        const foundation::Dictionary steps = *storedSteps().getDictionary();
        // Steps are stored under the ID as a decimal string, one flag per step. Feature 2 was
        // never reported and still has its {false}.
        EXPECT_EQ(steps.get("1"), foundation::Value(foundation::Array{true, true}));
        EXPECT_EQ(steps.get("2"), foundation::Value(foundation::Array{false}));
        EXPECT_EQ(steps.get("3"), foundation::Value(foundation::Array{false, true}));
        EXPECT_EQ(foundation::UserDefaults::standard().dictionaryForKey(kDVNewFeaturesDiscoveredKey),
                  (foundation::Dictionary{{"1", true}}));

        // Once discovered, further reports change nothing.
        m.markFeatureStepComplete(1, 0);
        EXPECT_EQ(notifications, 1);
    }
    DVFeatureManager again;
    EXPECT_EQ(ids(again.discoveredFeatures()), (std::vector<int>{1}));
    EXPECT_EQ(ids(again.undiscoveredFeatures()), (std::vector<int>{2, 3}));
    // The half-done feature comes back with its flags in place, so the one step still open, step
    // 0, is enough to discover it below.
    EXPECT_EQ(again.featureForID(3)->stepsComplete(), (std::vector<bool>{false, true}));
    again.markFeatureStepComplete(3, 0);
    EXPECT_EQ(ids(again.discoveredFeatures()), (std::vector<int>{1, 3}));
    EXPECT_EQ(again.undiscoveredFeatures().size(), 1u); // the badge
}

TEST_F(DVFeatureManagerTest, DiscoveredListStaysInFileOrder)
{
    DVFeatureManager m;
    // The features are discovered in the order 2, 3, 1, which differs from the file order, so a
    // list that merely appended would fail the checks below.
    m.markFeatureStepComplete(2, 0);
    m.markFeatureStepComplete(3, 0);
    m.markFeatureStepComplete(3, 1);
    EXPECT_EQ(ids(m.discoveredFeatures()), (std::vector<int>{2, 3}));
    // The feature first in the file goes first; the undiscovered ones keep their order.
    m.markFeatureStepComplete(1, 1);
    // Steps may arrive in any order: step 1 was reported before step 0, and the feature is
    // discovered when the last open one arrives.
    m.markFeatureStepComplete(1, 0);
    EXPECT_EQ(ids(m.discoveredFeatures()), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(m.undiscoveredFeatures().empty());
    // Unlike the list, the analytics events keep the order in which the features were discovered.
    EXPECT_EQ(discoveredEvents(), (std::vector<std::string>{"2", "3", "1"}));
}

TEST_F(DVFeatureManagerTest, ReportsThatChangeNothing)
{
    // Features 4 and 5 have step counts of 0 and -1, so no step index is valid for them.
    writeList({feature(1, 2), feature(2, 1), feature(4, 0), feature(5, -1)});
    DVFeatureManager m;
    // Gives the cases a stored state to compare with, and makes feature 2 the one that is already
    // discovered.
    m.markFeatureStepComplete(2, 0);
    const foundation::Value before = storedSteps();
    const std::size_t events = discoveredEvents().size();

    struct Case
    {
        int id, step;
        const char* why;
    };
    // Feature 1 has two steps, so 0 and 1 are its valid indexes and 2 is the first one beyond
    // them.
    for (const Case& c : {Case{99, 0, "no feature has the ID"}, Case{1, 2, "step beyond the step count"},
                          Case{1, -1, "negative step"}, Case{2, 0, "already discovered"},
                          Case{4, 0, "a feature without steps cannot be reported"},
                          Case{5, 0, "a negative step count has no steps"}}) {
        SCOPED_TRACE(c.why);
        m.markFeatureStepComplete(c.id, c.step);
        EXPECT_EQ(storedSteps(), before);
        EXPECT_EQ(discoveredEvents().size(), events);
        // Feature 2 is left out because its step really was reported before the loop, so it does
        // have a start time.
        if (c.id != 2) {
            EXPECT_FALSE(startTime(c.id).has_value());
        }
    }
    EXPECT_FALSE(m.featureWasDiscoveredForID(4));
    EXPECT_FALSE(m.featureWasDiscoveredForID(99));
    EXPECT_EQ(m.featureForID(99), nullptr);
    // Feature 4 stays undiscovered although it has no step left to do: discovery comes from an
    // accepted report, and it can't get one.
    EXPECT_EQ(ids(m.undiscoveredFeatures()), (std::vector<int>{1, 4, 5}));
}

TEST_F(DVFeatureManagerTest, DeviceFiltersListAFeatureButItStillCollectsSteps)
{
    foundation::Dictionary pressure = feature(14, 1);
    pressure.set("Requires3DTouch", true);
    foundation::Dictionary migration = feature(30, 1);
    migration.set("RequiresDrumvale1", true);
    writeList({feature(1, 1), pressure, migration});

    struct Case
    {
        bool touch, migrate;
        std::vector<int> listed;
    };
    // Each row gives the answers of the two device checks and the IDs that should be listed.
    // Feature 14 depends on the first check and feature 30 on the second, so {true, false} lists 1
    // and 14.
    for (const Case& c : {Case{false, false, {1}}, Case{true, false, {1, 14}}, Case{false, true, {1, 30}},
                          Case{true, true, {1, 14, 30}}}) {
        DVFeatureManager m({[&] { return c.touch; }, [&] { return c.migrate; }});
        EXPECT_EQ(ids(m.undiscoveredFeatures()), c.listed) << c.touch << c.migrate;
    }

    // With both checks answering no, feature 14 is in neither list, yet its step is accepted and
    // completes it.
    DVFeatureManager m({[] { return false; }, [] { return false; }});
    m.markFeatureStepComplete(14, 0);
    EXPECT_TRUE(m.featureWasDiscoveredForID(14));
    // It enters the discovered list until the next sort.
    EXPECT_EQ(ids(m.discoveredFeatures()), (std::vector<int>{14}));
    // A new manager sorts the features from the stored state and applies the device checks again,
    // so 14 drops out of the list while its discovered state stays.
    DVFeatureManager next({[] { return false; }, [] { return false; }});
    EXPECT_TRUE(next.discoveredFeatures().empty());
    EXPECT_TRUE(next.featureWasDiscoveredForID(14));
}

TEST_F(DVFeatureManagerTest, MissingPrerequisitesHideAFeatureUntilAResetAndARestart)
{
    foundation::Dictionary needsOne = feature(6, 1);
    needsOne.set("MustHaveDiscoveredTheseToShow", foundation::Array{1});
    foundation::Dictionary needsUnknown = feature(7, 1);
    // No feature of the list has ID 77, so this prerequisite can't be met and feature 7 stays
    // hidden throughout the test.
    needsUnknown.set("MustHaveDiscoveredTheseToShow", foundation::Array{1, 77});
    foundation::Dictionary needsNothing = feature(8, 1);
    // An empty prerequisite array counts as no prerequisite: feature 8 is listed from the start.
    needsNothing.set("MustHaveDiscoveredTheseToShow", foundation::Array{});
    writeList({feature(1, 1), needsOne, needsUnknown, needsNothing});

    {
        DVFeatureManager m;
        EXPECT_EQ(ids(m.undiscoveredFeatures()), (std::vector<int>{1, 8}));
        // Hidden marks are written to the defaults when the manager is built, keyed by ID like the
        // other two dictionaries.
        EXPECT_EQ(foundation::UserDefaults::standard().dictionaryForKey(kDVNewFeaturesHiddenKey),
                  (foundation::Dictionary{{"6", true}, {"7", true}}));
        m.markFeatureStepComplete(1, 0);
        // A hidden feature still collects steps.
        m.markFeatureStepComplete(6, 0);
        EXPECT_TRUE(m.featureWasDiscoveredForID(6));
    }
    {
        // Prerequisite 1 is discovered now, but 6 stays hidden: the mark is stored.
        DVFeatureManager m;
        // Feature 6 was discovered in the block above, but the hidden mark wins and neither list
        // shows it.
        EXPECT_EQ(ids(m.discoveredFeatures()), (std::vector<int>{1}));
        EXPECT_EQ(ids(m.undiscoveredFeatures()), (std::vector<int>{8}));
        m.resetDiscoveredFeatures();
        EXPECT_FALSE(foundation::UserDefaults::standard().contains(kDVNewFeaturesHiddenKey));
        // The hidden flags in memory hold until the next start.
        EXPECT_EQ(ids(m.undiscoveredFeatures()), (std::vector<int>{1, 8}));
        // The reset forgot feature 1 as well, so it has to be discovered again before the next
        // start finds feature 6's prerequisite met.
        m.markFeatureStepComplete(1, 0);
    }
    DVFeatureManager restarted;
    EXPECT_EQ(ids(restarted.discoveredFeatures()), (std::vector<int>{1}));
    // Feature 6 is back, and undiscovered because the reset cleared its step. Feature 7 is hidden
    // again for want of 77.
    EXPECT_EQ(ids(restarted.undiscoveredFeatures()), (std::vector<int>{6, 8}));
}

TEST_F(DVFeatureManagerTest, ResetForgetsAllProgress)
{
    DVFeatureManager m;
    m.markFeatureStepComplete(1, 0);
    m.markFeatureStepComplete(1, 1);
    m.markFeatureStepComplete(3, 0);
    // Only feature 1 is complete, as feature 3 has one of its two steps. The count after the reset
    // builds on this one.
    ASSERT_EQ(notifications, 1);

    m.resetDiscoveredFeatures();
    // The reset posts one notification of its own, whatever the number of features it clears.
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(ids(m.undiscoveredFeatures()), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(m.discoveredFeatures().empty());
    EXPECT_FALSE(m.featureForID(3)->anyStepsComplete());
    auto& d = foundation::UserDefaults::standard();
    for (const char* key : {kDVNewFeaturesDiscoveredKey, kDVNewFeaturesStepsKey, kDVNewFeaturesHiddenKey})
        EXPECT_FALSE(d.contains(key)) << key;
    // The analytics start times go with the progress. Without that, the next first step would keep
    // the old time.
    EXPECT_FALSE(startTime(1).has_value());

    // Progress starts over: the first step logs the start again.
    now = 2000.0;
    m.markFeatureStepComplete(3, 1);
    EXPECT_EQ(startTime(3), 2000.0);
}

TEST_F(DVFeatureManagerTest, StoredStepsFollowTheStepCountOfTheList)
{
    // Stored by an older list in which feature 1 had one step and feature 3 had three.
    foundation::UserDefaults::standard().setDictionary(
        kDVNewFeaturesStepsKey,
        foundation::Dictionary{{"1", foundation::Array{true}}, {"3", foundation::Array{false, true, true}}});
    // The stored steps are read during construction, so they have to be in the defaults before
    // this line.
    DVFeatureManager m;
    // A stored array that is too short is filled up with false: {true} becomes {true, false}.
    EXPECT_EQ(m.featureForID(1)->stepsComplete(), (std::vector<bool>{true, false}));
    // One that is too long loses its tail: {false, true, true} becomes {false, true}.
    EXPECT_EQ(m.featureForID(3)->stepsComplete(), (std::vector<bool>{false, true}));
    // Step 0 was carried over from the stored array, so step 1 alone completes the feature.
    m.markFeatureStepComplete(1, 1);
    EXPECT_TRUE(m.featureWasDiscoveredForID(1));
}

TEST_F(DVFeatureManagerTest, AnUnreadableListLeavesNoFeatures)
{
    struct Case
    {
        const char* content; // nullptr: no file at all
        const char* logged;
    };
    // The rows are no file, XML that breaks off, and a well-formed property list whose root is a
    // dictionary where an array is needed.
    for (const Case& c : {Case{nullptr, "Failure reading features"},
                          Case{"<plist><array><dict>", "Failure deserializing features"},
                          Case{"<plist><dict><key>ID</key><integer>1</integer></dict></plist>",
                               "Failure deserializing features"}}) {
        const std::string path = m_resources + "/" + kDVNewFeaturesFileName;
        // SetUp has already written a good list, which the row without a file would otherwise
        // read.
        foundation::removeItem(path);
        if (c.content != nullptr) writeFile(kDVNewFeaturesFileName, c.content);
        // The capture starts before the manager is built, because the failure is logged during
        // construction.
        dvtest::LogCapture log;
        DVFeatureManager m;
        EXPECT_TRUE(log.contains(c.logged)) << c.logged;
        EXPECT_TRUE(m.undiscoveredFeatures().empty());
        // A report to a manager without features is dropped and creates no entry for the ID.
        m.markFeatureStepComplete(1, 0);
        EXPECT_EQ(m.featureForID(1), nullptr);
        EXPECT_TRUE(m.discoveredFeatures().empty());
    }
}

TEST_F(DVFeatureManagerTest, EntriesThatAreNotFeaturesKeepTheOthersPositions)
{
    writeList({feature(1, 1), foundation::Value("not a feature"), feature(2, 1)});
    DVFeatureManager m;
    EXPECT_EQ(ids(m.undiscoveredFeatures()), (std::vector<int>{1, 2}));
    // The index counts entries of the file, not features: the string takes position 1, so feature
    // 2 keeps position 2.
    EXPECT_EQ(m.featureForID(2)->originalIndex(), 2);
}
