#include "Common/Consts/ConstStrings.h"
#include "tests/Common/AudioEngine/Session/SessionFixture.h"

#include <array>
#include <filesystem>

using sessiontest::SessionFixture;

// The session's delayed sound-pack reports on a wall clock the test moves.
class SessionAnalyticsTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        session->SetWallClock([this] { return now; });
    }
    void tick() { session->RunLoop(); }
    void tickAt(double seconds)
    {
        now = seconds;
        tick();
    }
    std::vector<std::pair<std::string, std::string>> reports() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const sessiontest::UsageEvent& e : usage())
            if (e.name.rfind("EXPACKSTORE", 0) == 0) out.emplace_back(e.name, e.params.at("name"));
        return out;
    }

    double now = 1000.0;
};

TEST_F(SessionAnalyticsTest, ALaterLoadIntoTheSameGroupReplacesAnUnreportedOne)
{
    using Reports = std::vector<std::pair<std::string, std::string>>;
    session->SendExpPackLoadAnalytics("Deep House/Kits/A.dvlgrp", 1, 0);
    now = 1030.0;
    session->SendExpPackLoadAnalytics("Deep House/Kits/B.dvlgrp", 1, 0);
    tickAt(1060.5); // A would have been due
    EXPECT_TRUE(reports().empty());
    tickAt(1090.0); // not earlier than now: not yet
    EXPECT_TRUE(reports().empty());
    tickAt(1090.01);
    EXPECT_EQ(reports(), (Reports{{"EXPACKSTORE Load Kit", "Deep House/B"}}));

    markUsage();
    now = 2000.0;
    session->SendExpPackLoadAnalytics("Deep House/Kits/A.dvlgrp", 1, 0);
    session->SendExpPackLoadAnalytics("Deep House/Kits/B.dvlgrp", 1, 1);
    session->SendExpPackLoadAnalytics("Deep House/Sounds/Bass.dvlsnd", 2, 1);
    session->SendExpPackLoadAnalytics("Deep House/Projects/Song.dvlprj", 0, 0);
    // Due together, sent one per tick in the order of queuing.
    tickAt(2061.0);
    EXPECT_EQ(reports().size(), 1u);
    tick();
    tick();
    tick();
    tick();
    EXPECT_EQ(reports(), (Reports{{"EXPACKSTORE Load Kit", "Deep House/A"},
                                  {"EXPACKSTORE Load Kit", "Deep House/B"},
                                  {"EXPACKSTORE Load Instrument", "Deep House/Bass"},
                                  {"EXPACKSTORE Load Project", "Deep House/Song"}}));
    EXPECT_TRUE(session->m_delayedAnalytics.empty());
}

TEST_F(SessionAnalyticsTest, OnlySoundPackContentIsReported)
{
    const ConstStrings& names = ConstStrings::sharedString();
    struct Case
    {
        std::string path;
        bool reported;
    };
    for (const Case& c : std::to_array<Case>({
             {names.factoryLibraryFolderName() + "/Kits/A.dvgrp", false},
             {names.userLibraryFolderName() + "/Kits/A.dvlgrp", false},
             {names.dval1LibraryName() + "/Kits/A.dvlgrp", false},
             {names.dval2LibraryName() + "/Kits/A.dvlgrp", false},
             {"Pack/TmpProject/" + std::filesystem::path(names.tmpProjectFileName()).filename().string(),
              false},
             {"Pack/A.dvlgrp", false},
             {"/Pack/A.dvlgrp", false},
             {names.factoryLibrary2FolderName() + "/Kits/A.dvlgrp", true},
             {"/Pack/Kits/A.dvlgrp", true},
             {"Pack/Kits/Sub/A.b.dvlgrp", true},
         })) {
        SCOPED_TRACE(c.path);
        session->m_delayedAnalytics.clear();
        session->SendExpPackLoadAnalytics(c.path, 1, 0);
        EXPECT_EQ(session->m_delayedAnalytics.size(), c.reported ? 1u : 0u);
    }
    ASSERT_EQ(session->m_delayedAnalytics.size(), 1u);
    EXPECT_EQ(session->m_delayedAnalytics[0].name, "Pack/A.b");
    EXPECT_DOUBLE_EQ(session->m_delayedAnalytics[0].dueTime, now + 60.0);
}

TEST_F(SessionAnalyticsTest, SavesReportHowTheGroupsArePlayed)
{
    struct Case
    {
        std::array<eGroupDataMode, 4> modes;
        const char* text;
    };
    constexpr auto P = eGroupDataModePads, K = eGroupDataModeKeys, R = eGroupDataModeRecorder;
    for (const Case& c : std::to_array<Case>({{{P, P, P, P}, "4 pads, 0 keys, 0 recorders"},
                                              {{R, R, R, R}, "0 pads, 0 keys, 4 recorders"},
                                              {{K, P, R, K}, "1 pads, 2 keys, 1 recorders"},
                                              {{P, R, P, K}, "2 pads, 1 keys, 1 recorders"},
                                              {{K, K, K, K}, "0 pads, 4 keys, 0 recorders"}})) {
        SCOPED_TRACE(c.text);
        for (int g = 0; g < 4; ++g)
            session->GetProjectData().SetGroupMode(g, c.modes[static_cast<std::size_t>(g)]);
        markUsage();
        session->LogSaveProjectAnalytics();
        const std::vector<sessiontest::UsageEvent> events = usage();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "GROUP Types");
        EXPECT_EQ(events[0].params.at("distribution"), c.text);
    }
}
