/*
 * Checks how a property list in the documents folder becomes on/off answers for named features. A
 * test writes a root value or raw bytes to the list's path, makes the shared manager reload, and
 * asks for a state, while the fixture counts the reset notifications. The path and the manager are
 * shared by the fixture's tests, so the list is removed before and after each of them, and a
 * change on disk is followed by a reload before it is asked about. Creation is checked separately
 * on a manager of its own.
 */
#include "Common/Utils/DVFeatureToggleManager.h"

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;

std::string togglesPath()
{
    return foundation::appendingPathComponent(ConstStrings::sharedString().documentsPath(),
                                              "FeatureToggles.plist");
}

void writeToggles(const Value& root, foundation::PlistFormat format = foundation::PlistFormat::Xml)
{
    // An ASSERT needs a function returning void and leaves only this helper when it fails; the
    // calling test goes on.
    ASSERT_TRUE(foundation::createDirectories(ConstStrings::sharedString().documentsPath()));
    ASSERT_TRUE(foundation::writePropertyListFile(togglesPath(), root, format));
}

Dictionary entry(const char* id, bool enabled)
{
    return Dictionary{{"ID", id}, {"enabled", enabled}};
}

class FeatureToggles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list goes first, because the next line may create the shared manager, which reads
        // whatever is there.
        foundation::removeItem(togglesPath());
        DVFeatureToggleManager::instance(); // created (and read once) before the counting starts
        // The observer captures this fixture object, so TearDown has to remove it before the
        // object dies.
        m_token = foundation::NotificationCenter::defaultCenter().addObserver(
            kDVResetFeatureToggles, [this](const foundation::Notification& n) {
                ++m_resets;
                EXPECT_TRUE(n.object.isNull());
                EXPECT_TRUE(n.userInfo.empty());
            });
    }
    void TearDown() override
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(m_token);
        foundation::removeItem(togglesPath());
    }
    // Each call reloads once and so is expected to post one reset, which lets tests compare
    // m_resets with their number of calls.
    bool reloadAndAsk(const char* name = "Reverb")
    {
        DVFeatureToggleManager::instance().reloadFeatures();
        return DVFeatureToggleManager::instance().getFeatureState(name);
    }

    int m_resets = 0;
    foundation::ObserverToken m_token = foundation::kInvalidObserverToken;
};

} // namespace

// The shared manager is created once per process; a fresh one shows what creation does on every run.
struct DVFeatureToggleManagerTestAccess
{
    static std::unique_ptr<DVFeatureToggleManager> create()
    {
        // Calling new here needs the constructor to be accessible to this struct only;
        // std::make_unique would need access of its own.
        return std::unique_ptr<DVFeatureToggleManager>(new DVFeatureToggleManager());
    }
};

// This has its own suite name because googletest does not allow TEST and TEST_F in one suite.
// Without the fixture, the test removes the list itself.
TEST(FeatureTogglesCreation, CreationReadsTheFile)
{
    foundation::Value root(Array{entry("Reverb", true)});
    writeToggles(root);
    const auto manager = DVFeatureToggleManagerTestAccess::create();
    EXPECT_TRUE(manager->getFeatureState("Reverb"));
    // The manager has to hand back the whole array as it was written, not just the entries that
    // are on.
    EXPECT_EQ(manager->togglesTurnedOn(), *root.getArray());
    foundation::removeItem(togglesPath());
}

// Without a list the result is an empty optional, not an empty array, and the second reload posts
// again although nothing changed.
TEST_F(FeatureToggles, NoFileMeansOffAndStillPosts)
{
    EXPECT_FALSE(reloadAndAsk());
    EXPECT_FALSE(DVFeatureToggleManager::instance().togglesTurnedOn().has_value());
    EXPECT_FALSE(reloadAndAsk());
    EXPECT_EQ(m_resets, 2);
}

TEST_F(FeatureToggles, XmlAndBinaryFiles)
{
    for (auto format : {foundation::PlistFormat::Xml, foundation::PlistFormat::Binary}) {
        // The entry that is off comes first, so Reverb can only be on if the answer comes from the
        // entry with the matching ID.
        writeToggles(Array{entry("Delay", false), entry("Reverb", true)}, format);
        EXPECT_TRUE(reloadAndAsk("Reverb"));
        EXPECT_FALSE(DVFeatureToggleManager::instance().getFeatureState("Delay"));
        EXPECT_FALSE(DVFeatureToggleManager::instance().getFeatureState("reverb")); // case-sensitive
        EXPECT_FALSE(DVFeatureToggleManager::instance().getFeatureState("Chorus"));
    }
}

TEST_F(FeatureToggles, EntryCases)
{
    struct Case
    {
        const char* what;
        Array entries;
        bool reverb;
    };
    // An entry counts as a match only if its ID is a string and its enabled value a bool; the
    // search passes over others and ends at the first match, even one that is off. The integer 0
    // shows the difference: read as false it would end the search with off, but the row expects
    // the later entry to turn Reverb on.
    const Case cases[] = {
        {"first match wins", Array{entry("Reverb", false), entry("Reverb", true)}, false},
        {"duplicates on", Array{entry("Reverb", true), entry("Reverb", true)}, true},
        {"incomplete entry skipped", Array{Dictionary{{"ID", "Reverb"}}, entry("Reverb", true)}, true},
        {"empty entry skipped", Array{Dictionary{}, entry("Reverb", true)}, true},
        {"extra keys ignored", Array{Dictionary{{"ID", "Reverb"}, {"enabled", true}, {"note", "x"}}}, true},
        {"non-dictionary entries skipped",
         Array{Value("Reverb"), Value(1), Value(Array{}), entry("Reverb", true)}, true},
        {"ID of the wrong type skipped",
         Array{Dictionary{{"ID", 7}, {"enabled", true}}, entry("Reverb", true)}, true},
        {"enabled of the wrong type skipped",
         Array{Dictionary{{"ID", "Reverb"}, {"enabled", "YES"}}, Dictionary{{"ID", "Reverb"}, {"enabled", 0}},
               entry("Reverb", true)},
         true},
        {"only wrong types", Array{Dictionary{{"ID", "Reverb"}, {"enabled", "YES"}}}, false},
        {"empty array", Array{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeToggles(c.entries);
        EXPECT_EQ(reloadAndAsk(), c.reverb);
    }
}

TEST_F(FeatureToggles, WrongRootsAndBrokenFilesHoldNothing)
{
    writeToggles(Dictionary{{"ID", "Reverb"}, {"enabled", true}});
    EXPECT_FALSE(reloadAndAsk());
    EXPECT_FALSE(DVFeatureToggleManager::instance().togglesTurnedOn().has_value());

    writeToggles(Value("Reverb"));
    EXPECT_FALSE(reloadAndAsk());

    for (std::string_view junk : {std::string_view("not a plist"), std::string_view("bplist00\x01\x02", 10),
                                  std::string_view("<?xml version=\"1.0\"?><plist><array><dict><key>ID")}) {
        // The junk is written as raw bytes, since the property list writer could not produce it.
        ASSERT_TRUE(foundation::writeFileAtomically(togglesPath(), junk));
        EXPECT_FALSE(reloadAndAsk());
        EXPECT_FALSE(DVFeatureToggleManager::instance().togglesTurnedOn().has_value());
    }
    // Two wrong roots and three broken files make five reloads, and each posts even though it
    // failed to yield an array.
    EXPECT_EQ(m_resets, 5);
}

TEST_F(FeatureToggles, DeletingTheFileTurnsEverythingOff)
{
    writeToggles(Array{entry("Reverb", true)});
    // Reverb has to be on before the deletion, so that the last check proves the reload drops what
    // was held.
    EXPECT_TRUE(reloadAndAsk());
    ASSERT_TRUE(foundation::removeItem(togglesPath()));
    EXPECT_FALSE(reloadAndAsk());
}
