#include "platform/data/Collation.h"
#include "platform/data/Sqlite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

// Names compare by full Unicode case folding, not by ASCII-only case rules; equal folds fall back to the
// byte order so the order stays total.
TEST(Collation, FoldsCaseBeyondAscii)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool equalFolded;
        int order;
    };
    const std::vector<Case> cases = {
        {"alpha", "Beta", false, -1}, // case does not decide before the letters do
        {"Zeta", "alpha", false, 1},  // unlike plain byte order
        {"\xC3\x89"
         "clair",
         "\xC3\xA9"
         "clair",
         true, -1}, // É / é fold together; bytes break the tie
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", true, 1},                                               // ß folds to ss
        {"\xCE\xA3\xCE\xBF\xCF\x86", "\xCF\x83\xCE\xBF\xCF\x86", true, -1}, // Greek capital and small sigma
        {"kick", "kick", true, 0},
        {"kick", "kick 2", false, -1},
        {"\xFF\xFE", "a", false, 1}, // invalid UTF-8 compares by its bytes, after every character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(data::foldedEquals(c.a, c.b), c.equalFolded);
        EXPECT_EQ(sign(data::foldedCompare(c.a, c.b)), c.order);
        EXPECT_EQ(sign(data::foldedCompare(c.b, c.a)), -c.order);
    }
}

// Sorting by the precomputed key gives the comparison's order.
TEST(Collation, KeysOrderAsTheComparison)
{
    std::vector<std::string> names = {"kick 2",
                                      "Kick",
                                      "kick",
                                      "\xC3\x89"
                                      "cole",
                                      "zeta",
                                      "Stra\xC3\x9F"
                                      "e",
                                      "STRASSE",
                                      "\xFF",
                                      "",
                                      "alpha",
                                      "Alpha"};
    std::vector<std::string> byKey = names;
    std::sort(byKey.begin(), byKey.end(), [](const std::string& a, const std::string& b) {
        return data::foldedKey(a) < data::foldedKey(b);
    });
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return data::foldedCompare(a, b) < 0; });
    EXPECT_EQ(byKey, names);
}

// Every connection knows the collation, so SQL sorts names the same way.
TEST(Collation, SortsInSql)
{
    const std::filesystem::path file =
        std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / "collation.sqlite";
    std::string error;
    auto connection = data::Connection::open(file, true, 1000, &error);
    ASSERT_TRUE(connection) << error;
    ASSERT_TRUE(connection->exec("DROP TABLE IF EXISTS t; CREATE TABLE t (name TEXT);"));
    for (const char* name : {"zeta",
                             "\xC3\x89"
                             "cole",
                             "Alpha", "beta",
                             "\xC3\xA9"
                             "cole"}) {
        data::Query q = connection->query("INSERT INTO t (name) VALUES (?1)");
        q.bind(1, name);
        ASSERT_TRUE(q.execute());
    }
    std::vector<std::string> names;
    data::Query q = connection->query("SELECT name FROM t ORDER BY name COLLATE DVFOLD");
    while (q.step()) names.push_back(q.text(0));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "zeta",
                                               "\xC3\x89"
                                               "cole",
                                               "\xC3\xA9"
                                               "cole"}));
}
