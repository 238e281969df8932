// The application delegate's decisions: the stop rule, the URLs it takes, the recovery alert's message
// and the orientation masks.
#include "Common/Main/AppShellRules.h"

#include <gtest/gtest.h>

TEST(AppShellRules, StopRule)
{
    // The columns follow one rule: the engine stops when recording, or when it is neither playing
    // nor held by a connection or a session membership.
    struct Case
    {
        bool connected, member, playing, recording, stops;
        const char* why;
    };
    const Case cases[] = {
        {false, false, false, false, true, "idle, nothing holds the engine"},
        {false, false, true, false, false, "playing keeps running in the background"},
        {false, false, true, true, true, "a recording never goes on in the background"},
        {true, false, false, false, false, "a routing connection holds the engine"},
        {false, true, false, false, false, "so does membership of an active routing session"},
        {true, true, true, true, true, "recording stops even with a routing host"},
        {false, false, false, true, true, "count-in or recording without playing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The third field of the routing state simply repeats connected, so the cases do not vary
        // it separately.
        EXPECT_EQ(engineShouldStop({c.connected, c.member, c.connected}, c.playing, c.recording), c.stops);
    }
}

TEST(AppShellRules, UrlsTakenBySoundCloudAndMigration)
{
    const char* callback = "drumvale2-soundcloud://callback";
    struct Case
    {
        const char* url;
        bool soundCloud, migrate;
    };
    // The callback test looks at the scheme and not at what follows, so "other/path" is accepted
    // too. For migration, the cases without a query are accepted, while with a query
    // "from=migrate1" is and "other=1" is not.
    const Case cases[] = {
        {"drumvale2-soundcloud://callback?code=1&state=2", true, false},
        {"drumvale2-soundcloud://other/path", true, true},
        {"DRUMVALE2-SOUNDCLOUD://callback", false, true}, // the scheme compares case-sensitively
        {"Drumvale2://migrate", false, true},
        {"Drumvale2://", false, true},
        {"Drumvale2://x?from=migrate1", false, true},
        {"Drumvale2://x?other=1", false, false},
        {"not a url", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isSoundCloudCallbackURL(c.url, callback), c.soundCloud);
        // The migrate column counts only for URLs the callback test rejects. Its value in the
        // "other/path" case is therefore not checked.
        if (!c.soundCloud) {
            EXPECT_EQ(isMigrateURL(c.url), c.migrate);
        }
    }
}

TEST(AppShellRules, RecoveryMessage)
{
    struct Case
    {
        std::vector<std::string> names;
        std::string want;
    };
    // The number of names chooses the singular or plural wording, even in the short form that
    // leaves the names out. The length limit applies to the joined list with its quotes, commas
    // and "and": 28 letters plus two quotes make exactly 30 and stay, 29 letters make 31 and are
    // dropped. A comma before "and" appears only from three names on.
    const Case cases[] = {
        {{}, ""},
        {{"Groove"},
         "Your broken Project, due to renaming, has been recovered. You can now open 'Groove' again."},
        {{"A", "B"},
         "Your broken Projects, due to renaming, have been recovered. You can now open 'A' and 'B' again."},
        {{"A", "B", "C"},
         "Your broken Projects, due to renaming, have been recovered. You can now open 'A', 'B', and 'C' "
         "again."},
        // 'Long project one', 'Long project two', and 'Three' is longer than 30 characters.
        {{"Long project one", "Long project two", "Three"},
         "Your broken Projects, due to renaming, have been recovered."},
        // Exactly 30 characters with the quotes: still the long form.
        {{"abcdefghijklmnopqrstuvwxyz12"},
         "Your broken Project, due to renaming, has been recovered. You can now open "
         "'abcdefghijklmnopqrstuvwxyz12' again."},
        {{"abcdefghijklmnopqrstuvwxyz123"}, "Your broken Project, due to renaming, has been recovered."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(projectRecoveryMessage(c.names), c.want);
    }
}

TEST(AppShellRules, Orientations)
{
    // host and interApp differ only in the third field, so the differing results for them below
    // come from that field alone.
    const RoutingState none{}, host{true, false, true}, interApp{true, false, false};
    // The masks combine as bits: 24 is 8 and 16 together. With the first argument false, the host
    // does not narrow the result.
    EXPECT_EQ(padOrientations(false, host, true), 24u);
    // With the first argument true, the host leaves a single bit, and the last argument decides
    // whether it is 8 or 16. interApp, two lines below, still gets both.
    EXPECT_EQ(padOrientations(true, host, true), 8u);
    EXPECT_EQ(padOrientations(true, host, false), 16u);
    EXPECT_EQ(padOrientations(true, interApp, false), 24u);
    EXPECT_EQ(phoneOrientations(true, host, false), 2u);
    EXPECT_EQ(phoneOrientations(false, none, true), 2u);
    // 18 is 2 and 16 together. Of the three phone cases only this one adds the second bit: the
    // others have either a host or a false first argument.
    EXPECT_EQ(phoneOrientations(true, none, false), 18u);
}
