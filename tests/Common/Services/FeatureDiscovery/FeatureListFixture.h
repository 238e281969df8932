/*
 * Prepares the process-wide state that feature discovery reads, and gives tests helpers to write
 * lists and read results back. SetUp clears the state, then a test writes its list and builds its
 * managers, and TearDown takes the hooks out again. Tests move the clock by assigning to now, and
 * notifications counts each change of discovery.
 */
#pragma once
// A feature list of the test's own in a resources folder inside the test sandbox, fresh user defaults and
// an analytics session whose events can be read back.
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/Analytics/AnalyticsSink.h"
#include "Common/Services/Analytics/DVFeatureAnalyticsHelper.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace dvtest {

// A minimal list entry; tests add further keys to the dictionary it returns.
inline foundation::Dictionary feature(int id, int steps)
{
    return foundation::Dictionary{
        {"ID", id}, {"StepCount", steps}, {"Title", "Feature " + std::to_string(id)}};
}

class FeatureListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder carries the test's name, and removing it first clears what an earlier run
        // left there.
        m_resources = sandboxFile(std::string("res-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        foundation::removeItem(m_resources);
        ASSERT_TRUE(foundation::createDirectories(m_resources));
        foundation::setResourcesPathOverride(m_resources);
        // Selects the FeaturesIPad asset folder until a test names another machine.
        UIDevicePlatform::setMachineName("iPad5,3");
        auto& d = foundation::UserDefaults::standard();
        for (const char* key : {kDVNewFeaturesDiscoveredKey, kDVNewFeaturesStepsKey, kDVNewFeaturesHiddenKey})
            d.removeObjectForKey(key);
        // The key is in place before Analytics::initialize runs.
        d.setString(Analytics::kAnalyticsKeyDefaultsKey, "ABCDEFGHIJ0123456789");
        Analytics::initialize();
        Analytics::resetFeatureDiscovery();
        // The lambda reads now at each call, so a plain assignment in a test moves the time.
        DVFeatureAnalyticsHelper::setTimeSource([this] { return now; });
        // Events of earlier tests would otherwise be counted by discoveredEvents.
        foundation::removeItem(AnalyticsSink::eventsFilePath());
        m_observer = foundation::NotificationCenter::defaultCenter().addObserver(
            kDVNewFeatureDiscoveryChanged, [this](const foundation::Notification&) { ++notifications; });
    }

    void TearDown() override
    {
        // The observer and the time source both hold this fixture's pointer, so they must go
        // before it is destroyed.
        foundation::NotificationCenter::defaultCenter().removeObserver(m_observer);
        DVFeatureAnalyticsHelper::setTimeSource(nullptr);
        foundation::setResourcesPathOverride(std::nullopt);
        UIDevicePlatform::setMachineName("");
        foundation::UserDefaults::standard().removeObjectForKey(Analytics::kAnalyticsKeyDefaultsKey);
    }

    // A failed assertion in this helper leaves the helper only; the test itself goes on.
    void writeList(const foundation::Array& features)
    {
        ASSERT_TRUE(foundation::writePropertyListFile(m_resources + "/" + kDVNewFeaturesFileName,
                                                      foundation::Value(features),
                                                      foundation::PlistFormat::Xml));
    }

    void writeFile(const std::string& relative, std::string_view text)
    {
        const std::string path = m_resources + "/" + relative;
        // Cuts off the file name: for "FeaturesIPad/Page.html" the FeaturesIPad folder is created.
        ASSERT_TRUE(foundation::createDirectories(path.substr(0, path.rfind('/'))));
        ASSERT_TRUE(foundation::writeFileAtomically(path, text));
    }

    static std::vector<int> ids(const std::vector<DVFeature*>& list)
    {
        std::vector<int> out;
        for (const DVFeature* f : list) out.push_back(f->ID());
        return out;
    }

    // The "FEATURE Discovered" events recorded so far, as their "id" parameters.
    static std::vector<std::string> discoveredEvents()
    {
        std::vector<std::string> out;
        std::string text;
        // No file means that no event was recorded, which is an empty list and not a failure.
        if (!foundation::readFileText(AnalyticsSink::eventsFilePath(), text)) return out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            // Each line holds one JSON object. A malformed line throws, which fails the test.
            const auto j = nlohmann::json::parse(line);
            if (j.value("name", "") == "FEATURE Discovered") out.push_back(j["params"].value("id", ""));
        }
        return out;
    }

    static std::optional<double> startTime(int id)
    {
        const auto starts =
            foundation::UserDefaults::standard().dictionaryForKey(DVFeatureAnalyticsHelper::kStartTimeKey);
        // Empty both when no start was ever stored and when this ID has none.
        if (!starts) return std::nullopt;
        return starts->getDouble(std::to_string(id));
    }

    double now = 1000.0;
    int notifications = 0;
    std::string m_resources;

private:
    foundation::ObserverToken m_observer = foundation::kInvalidObserverToken;
};

} // namespace dvtest
