/*
 * Logs events through the analytics calls and checks them by reading back the events file, which
 * holds one JSON object per line. For the fixture tests, start() stores a key, initializes the
 * analytics, clears the pattern event memory and deletes the events file, in that order; the test
 * then logs, and lines() or names() parse what reached the disk. The defaults, the session and the
 * time source are shared by the whole process, so a test that changes them relies on start() and
 * TearDown() to put them back.
 */
#include "Common/Services/Analytics/Analytics.h"

#include "Common/Services/Analytics/AnalyticsSink.h"
#include "Common/Services/Analytics/DVFeatureAnalyticsHelper.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Twenty capitals and digits, a form that opens a session; the malformed keys tested below differ
// from it in case or by one character in length.
constexpr const char* kKey = "ABCDEFGHIJ0123456789";

class AnalyticsTest : public ::testing::Test
{
protected:
    void SetUp() override { start(kKey); }
    void TearDown() override
    {
        // FeatureDiscovery installs a source that captures a local variable by reference. That
        // variable is gone once the test body returns, so the source has to be replaced before
        // anything asks for the time again.
        DVFeatureAnalyticsHelper::setTimeSource(nullptr);
        foundation::UserDefaults::standard().removeObjectForKey(Analytics::kAnalyticsKeyDefaultsKey);
    }

    // Starts a session with the key and forgets what was recorded before.
    void start(const char* key)
    {
        // The key goes in first because initialize() takes no argument and finds it in the
        // defaults.
        foundation::UserDefaults::standard().setString(Analytics::kAnalyticsKeyDefaultsKey, key);
        Analytics::initialize();
        // The memory outlives a test: without this, a first pattern event equal to the last one
        // logged earlier would be dropped as a repeat.
        Analytics::resetPatternEventMemory();
        // Deleting comes last, so that anything written during the steps above is not counted by
        // the tests.
        foundation::removeItem(AnalyticsSink::eventsFilePath());
    }

    // Reads the file anew on each call, so a result is a snapshot. A line that is not valid JSON
    // makes parse() throw, which fails the test.
    static std::vector<nlohmann::json> lines()
    {
        std::string text;
        std::vector<nlohmann::json> out;
        // No file reads as no events, so tests check the size before they index the result.
        if (!foundation::readFileText(AnalyticsSink::eventsFilePath(), text)) return out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }

    static std::vector<std::string> names()
    {
        std::vector<std::string> out;
        // A line without a name gives an empty string, which keeps the positions in step with
        // lines().
        for (const auto& j : lines()) out.push_back(j.value("name", ""));
        return out;
    }
};

} // namespace

TEST_F(AnalyticsTest, EventsWithParametersLandInTheSink)
{
    Analytics::passCheckpoint(kALMENUHelpSelected);
    Analytics::passCheckpoint(kALLINKActivated, kALLINKActivated_State, Analytics::toString(true));
    Analytics::passCheckpoint(kALEXPORTAudio, Analytics::ParamMap{{kALEXPORTAudio_Identifier, "share"},
                                                                  {kALEXPORTAudio_CurrentScene, "false"},
                                                                  {kALEXPORTAudio_M4A, "true"}});
    const auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]["type"], "event");
    EXPECT_EQ(got[0]["name"], "MENU Help Selected");
    EXPECT_TRUE(got[0]["params"].empty());
    EXPECT_EQ(got[1]["name"], "LINK Activated");
    EXPECT_EQ(got[1]["params"], (nlohmann::json{{"enabled", "true"}}));
    EXPECT_EQ(got[2]["name"], "EXPORT Audio");
    EXPECT_EQ(got[2]["params"],
              (nlohmann::json{{"identifier", "share"}, {"current_scene", "false"}, {"m4a", "true"}}));
    for (const auto& j : got) {
        EXPECT_TRUE(j["time"].is_number());
        EXPECT_EQ(j["session"], got[0]["session"]);
    }

    // The raw text is searched rather than the parsed fields, so the key would be found wherever
    // it was written.
    std::string text;
    ASSERT_TRUE(foundation::readFileText(AnalyticsSink::eventsFilePath(), text));
    EXPECT_EQ(text.find(kKey), std::string::npos);
}

TEST_F(AnalyticsTest, TimedEvents)
{
    Analytics::startTimedCheckpoint(kALPATTERNStepMode);
    Analytics::endTimedCheckpoint(kALPATTERNStepMode);
    Analytics::endTimedCheckpoint(kALLINKConnected); // never started: passed on as it is
    const auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]["type"], "timed_start");
    EXPECT_EQ(got[1]["type"], "timed_end");
    EXPECT_EQ(got[1]["name"], "PATTERN Step Mode");
    // Only a lower bound is checked, because start and end may fall on the same clock reading.
    EXPECT_GE(got[1]["duration"].get<double>(), 0.0);
    EXPECT_EQ(got[2]["type"], "timed_end");
    EXPECT_EQ(got[2]["name"], "LINK Connected");
    EXPECT_FALSE(got[2].contains("duration"));
}

TEST_F(AnalyticsTest, NoKeyOrMalformedKeyRecordsNothing)
{
    // Must exist before the first start() below, so that messages logged while a bad key is
    // examined are captured.
    dvtest::LogCapture log;
    for (const char* key : {"", "abcdefghij0123456789", "ABCDEFGHIJ012345678", "ABCDEFGHIJ0123456789X"}) {
        SCOPED_TRACE(key);
        // SetUp() has already opened a session with a good key, so the first round also shows that
        // a bad key leaves none active.
        start(key);
        EXPECT_FALSE(AnalyticsSink::shared().isSessionActive());
        Analytics::passCheckpoint(kALSAMPLESaved);
        Analytics::startTimedCheckpoint(kALPATTERNStepMode);
        Analytics::logPatternEvent(Analytics::PatternEventAddStep, 0, 0);
        EXPECT_FALSE(foundation::fileExists(AnalyticsSink::eventsFilePath()));
    }
    // An absent key is a separate case from the empty string in the loop.
    foundation::UserDefaults::standard().removeObjectForKey(Analytics::kAnalyticsKeyDefaultsKey);
    Analytics::initialize();
    EXPECT_FALSE(AnalyticsSink::shared().isSessionActive());
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("abcdefghij0123456789"), std::string::npos);
        // These 19 characters also begin the 21-character key, so one search covers both.
        EXPECT_EQ(line.find("ABCDEFGHIJ012345678"), std::string::npos);
    }
}

TEST_F(AnalyticsTest, RepeatedPatternEventsAreReportedOnce)
{
    using A = Analytics;
    A::logPatternEvent(A::PatternEventRemoveStep, 2, 1);
    A::logPatternEvent(A::PatternEventRemoveStep, 2, 1); // dropped
    A::logPatternEvent(A::PatternEventAddStep, 2, 1);
    A::logPatternEvent(A::PatternEventRemoveStep, 2, 1); // counts again after another event
    A::logPatternEvent(A::PatternEventRemoveStep, 3, 1); // another group
    A::logPatternEvent(A::PatternEventRemoveStep, 3, 0); // another pattern
    A::logPatternEvent(A::PatternEventRecord, 3, 0);
    // Seven calls less the one dropped repeat leave six names.
    EXPECT_EQ(names(),
              (std::vector<std::string>{"PATTERN Remove Step", "PATTERN Add Step", "PATTERN Remove Step",
                                        "PATTERN Remove Step", "PATTERN Remove Step", "PATTERN Record"}));
    const auto got = lines();
    EXPECT_EQ(got[0]["params"], (nlohmann::json{{"group", "2"}, {"pattern", "1"}}));
    EXPECT_EQ(got[5]["params"], (nlohmann::json{{"group", "3"}, {"pattern", "0"}}));
}

TEST_F(AnalyticsTest, PatternEventKeepsTheCallersParameters)
{
    Analytics::ParamMap record{{kALPATTERNRecord_Quantize, "16"}, {kALPATTERN_ActiveGroup, "old"}};
    // The map is changed in place: the group "old" becomes "1", the pattern is added and the
    // quantize entry stays.
    Analytics::logPatternEvent(Analytics::PatternEventRecord, 1, 2, record);
    EXPECT_EQ(record, (Analytics::ParamMap{{"quantize", "16"}, {"group", "1"}, {"pattern", "2"}}));
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0]["params"], (nlohmann::json{{"quantize", "16"}, {"group", "1"}, {"pattern", "2"}}));

    // An unknown event fills the map but logs nothing and leaves the memory alone.
    Analytics::ParamMap other;
    Analytics::logPatternEvent(3, 0, 0, other);
    EXPECT_EQ(other, (Analytics::ParamMap{{"group", "0"}, {"pattern", "0"}}));
    Analytics::ParamMap again;
    Analytics::logPatternEvent(Analytics::PatternEventRecord, 1, 2, again); // still a repeat of the record
    // A dropped repeat leaves the map untouched, whereas the unknown event above filled it.
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(AnalyticsTest, FeatureDiscovery)
{
    auto& defaults = foundation::UserDefaults::standard();
    double now = 1000.0;
    // The clock reads the local by reference, so adding to it moves the time on without waiting.
    DVFeatureAnalyticsHelper::setTimeSource([&] { return now; });
    Analytics::resetFeatureDiscovery();

    // Never started: time 0, tutorial false.
    Analytics::logFeatureDiscoveryCompleted(4);

    // Viewing NO for a feature with no entry writes nothing.
    DVFeatureAnalyticsHelper::setFeature(7, false);
    EXPECT_FALSE(defaults.contains(DVFeatureAnalyticsHelper::kTutorialViewedKey));

    Analytics::logFeatureDiscoveryStarted(7);
    Analytics::logFeatureTutorialViewed(7);
    now += 59.9;
    Analytics::logFeatureDiscoveryCompleted(7);

    // Starting a feature and viewing its tutorial write no line; only the two completions do. The
    // 59.9 seconds are reported as "59", cut and not rounded.
    const auto got = lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]["name"], "FEATURE Discovered");
    EXPECT_EQ(got[0]["params"], (nlohmann::json{{"id", "4"}, {"tutorial", "false"}, {"time", "0"}}));
    EXPECT_EQ(got[1]["params"], (nlohmann::json{{"id", "7"}, {"tutorial", "true"}, {"time", "59"}}));

    const auto starts = defaults.dictionaryForKey(DVFeatureAnalyticsHelper::kStartTimeKey);
    ASSERT_TRUE(starts.has_value());
    EXPECT_EQ(starts->getDouble("7"), 1000.0);

    // A restart overwrites the start; the stored values stay until reset.
    Analytics::logFeatureDiscoveryStarted(7);
    // The clock still stands at 1059.9, which the restart has just stored, so the difference is
    // exactly zero.
    EXPECT_DOUBLE_EQ(DVFeatureAnalyticsHelper::getDiscoveryDuration(7), 0.0);
    EXPECT_TRUE(DVFeatureAnalyticsHelper::wasTutorialViewed(7));

    Analytics::resetFeatureDiscovery();
    EXPECT_FALSE(defaults.contains(DVFeatureAnalyticsHelper::kStartTimeKey));
    EXPECT_FALSE(defaults.contains(DVFeatureAnalyticsHelper::kTutorialViewedKey));
}

TEST(AnalyticsStrings, ToString)
{
    EXPECT_EQ(Analytics::toString(-12), "-12");
    EXPECT_EQ(Analytics::toString(0), "0");
    // A bool gives a word, not the "1" it would give as an integer.
    EXPECT_EQ(Analytics::toString(true), "true");
    EXPECT_EQ(Analytics::toString(false), "false");
    EXPECT_EQ(DVFeatureAnalyticsHelper::toKey(12), "12");
}

TEST_F(AnalyticsTest, FullFileIsKeptAsThePreviousOne)
{
    const std::string big(100 * 1024, 'x');
    // Twelve blobs of 102400 bytes make 1228800 bytes before the JSON around them. The total has
    // to exceed kMaxFileBytes, or no previous file appears.
    for (int i = 0; i < 12; ++i) Analytics::passCheckpoint(kALSAMPLESaved, "blob", big);
    const std::string previous = AnalyticsSink::eventsFilePath() + ".1";
    ASSERT_TRUE(foundation::fileExists(previous));
    std::string text;
    ASSERT_TRUE(foundation::readFileText(previous, text));
    EXPECT_LE(text.size(), AnalyticsSink::kMaxFileBytes);
    EXPECT_EQ(text.back(), '\n'); // lines are never cut
    const auto current = lines();
    ASSERT_FALSE(current.empty());
    // Fewer than twelve lines show that earlier ones moved out, and the full-size last blob shows
    // that the newest event was written whole.
    EXPECT_LT(current.size(), 12u);
    EXPECT_EQ(current.back()["params"]["blob"].get<std::string>().size(), big.size());
    // start() deletes only the current events file, so this one has to be removed here.
    foundation::removeItem(previous);
}
