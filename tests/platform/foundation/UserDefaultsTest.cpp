/*
 * Exercises a settings store that keeps its values in memory and saves them to a property list
 * file as they are set. A test typically changes one UserDefaults object and then opens a second
 * one on the same path, which shows what really reached the disk. The failure cases damage the
 * file, cut a write short or offer values that cannot be stored, and then check that earlier
 * values survive and later saves work.
 */
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace foundation;

namespace {
// Gives each test its own settings file inside the sandbox's preferences folder.
class UserDefaultsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(createSandboxFolders());
        // Named after the running test, so no two tests of this fixture share a file; removing it
        // below clears what an earlier run left.
        m_path = appendingPathComponent(preferencesPath(),
                                        testing::UnitTest::GetInstance()->current_test_info()->name() +
                                            std::string(".plist"));
        removeItem(m_path);
    }

    // Counts every entry in the folder, whatever its name, so a stray temporary file shows up as a
    // difference between two calls.
    std::size_t filesInPreferences() const
    {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(preferencesPath())) {
            (void)e;
            ++n;
        }
        return n;
    }

    dvtest::LogCapture m_log; // refusals are logged; the tests keep them off stderr
    std::string m_path;
};
} // namespace

TEST_F(UserDefaultsTest, TypedValuesSurviveAReload)
{
    {
        // The inner scope ends this object before the next one opens the file, so the values
        // checked below can come only from disk. No synchronize call is needed: the setters save
        // by themselves.
        UserDefaults d(m_path);
        d.setBool("b", true);
        d.setInteger("i", -12);
        d.setDouble("x", 2.5);
        d.setString("s", "text");
        d.setData("d", Data{1, 2, 3});
        d.setArray("a", Array{1, "x"});
        d.setDictionary("m", Dictionary{{"k", 1}});
        d.setString("gone", "soon");
        d.removeObjectForKey("gone");
    }
    UserDefaults d(m_path);
    EXPECT_TRUE(d.boolForKey("b"));
    EXPECT_EQ(d.integerForKey("i"), -12);
    EXPECT_EQ(d.doubleForKey("x"), 2.5);
    EXPECT_EQ(d.stringForKey("s"), "text");
    EXPECT_EQ(d.dataForKey("d"), (Data{1, 2, 3}));
    EXPECT_EQ(d.arrayForKey("a"), (Array{1, "x"}));
    EXPECT_EQ(d.dictionaryForKey("m"), (Dictionary{{"k", 1}}));
    EXPECT_FALSE(d.contains("gone"));
    EXPECT_FALSE(d.stringForKey("i").has_value()); // wrong type
    EXPECT_EQ(d.integerForKey("missing", 7), 7);
    // The stored 2.5 is cut to 2, whereas a number asked for as a string above gives no value.
    EXPECT_EQ(d.integerForKey("x"), 2); // numbers convert

    // The file is an ordinary property list with exactly the stored keys.
    Value onDisk;
    ASSERT_TRUE(readPropertyListFile(m_path, onDisk));
    EXPECT_EQ(*onDisk.getDictionary(), d.dictionaryRepresentation());
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerButAreNotWritten)
{
    UserDefaults d(m_path);
    // Registered values form a layer below the stored ones: volume reads 0.8, then 0.5 once set,
    // and 0.8 again when the stored value is removed.
    d.registerDefaults(Dictionary{{"volume", 0.8}, {"name", "x"}});
    EXPECT_EQ(d.doubleForKey("volume"), 0.8);
    d.setDouble("volume", 0.5);
    EXPECT_EQ(d.doubleForKey("volume"), 0.5);
    d.removeObjectForKey("volume");
    EXPECT_EQ(d.doubleForKey("volume"), 0.8);
    // Storing an unrelated key forces a save, so the check that follows looks at a file that was
    // really written with the registered name in memory.
    d.setBool("other", true);
    EXPECT_FALSE(UserDefaults(m_path).contains("name"));
}

TEST_F(UserDefaultsTest, TornWriteLeavesThePreviousFileIntact)
{
    UserDefaults d(m_path);
    d.setString("keep", "me");
    Data before;
    ASSERT_TRUE(readFileBytes(m_path, before));
    // Taken after the first save, so the count already includes the settings file itself.
    const std::size_t filesBefore = filesInPreferences();

    // Make the next write run out of room half-way: the file size limit stops it after a few bytes.
    {
        dvtest::FileSizeLimit limit(64);
        // The text alone is 4096 bytes against a limit of 64, so this save must fail; the value
        // still stays in memory for the synchronize call further down.
        d.setString("big", std::string(4096, 'x'));
    }

    Data after;
    ASSERT_TRUE(readFileBytes(m_path, after));
    // Holds only if the new contents are completed elsewhere before they replace the old file.
    EXPECT_EQ(after, before);
    EXPECT_EQ(filesInPreferences(), filesBefore); // no half-written temporary left behind
    EXPECT_EQ(UserDefaults(m_path).stringForKey("keep"), "me");

    // Once there is room again, synchronize writes what is held in memory.
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(UserDefaults(m_path).stringForKey("big")->size(), 4096u);
}

TEST_F(UserDefaultsTest, CorruptFileIsKeptUntilTheNextChange)
{
    // Begins like a binary property list but has no valid body, so it is parsing that fails, not
    // opening.
    ASSERT_TRUE(writeFileAtomically(m_path, std::string_view("bplist00 torn")));
    UserDefaults d(m_path);
    EXPECT_FALSE(d.contains("anything"));
    EXPECT_FALSE(d.reload());
    std::string text;
    ASSERT_TRUE(readFileText(m_path, text));
    EXPECT_EQ(text, "bplist00 torn"); // reading never destroys it

    // The first change replaces the unreadable file with a valid one, which is why the same reload
    // now succeeds.
    d.setInteger("n", 3);
    EXPECT_TRUE(d.reload());
    EXPECT_EQ(d.integerForKey("n"), 3);
}

TEST_F(UserDefaultsTest, ReloadSeesAnotherWriterAndKeepsValuesOnFailure)
{
    // Both objects read the path before anything is stored; each then holds its own copy, so b
    // learns of a's change only by reloading.
    UserDefaults a(m_path);
    UserDefaults b(m_path);
    a.setInteger("n", 1);
    EXPECT_FALSE(b.contains("n"));
    EXPECT_TRUE(b.reload());
    EXPECT_EQ(b.integerForKey("n"), 1);

    // This file parses without error, so the refusal rests on the type of its root alone.
    ASSERT_TRUE(writePropertyListFile(m_path, Value(Array{1}), PlistFormat::Xml)); // root not a dictionary
    EXPECT_FALSE(b.reload());
    EXPECT_EQ(b.integerForKey("n"), 1);
}

TEST_F(UserDefaultsTest, UnwritableValuesAreRefusedAndLaterSavesStillWork)
{
    struct Case
    {
        const char* what;
        std::string key;
        Value value;
    };
    // Strings with a NUL inside are built with an explicit length, because a plain literal would
    // end at the NUL and the case would test nothing.
    const Case cases[] = {
        {"null inside", "a", Value(Array{1, Value()})},
        {"Latin-1 text", "s", Value("\xE9t\xE9")},
        {"NUL in text", "s", Value(std::string("a\0b", 3))},
        {"NUL in key", std::string("k\0ey", 4), Value(1)},
        {"key not UTF-8", "\xFFkey", Value(1)},
        {"NUL in nested key", "d", Value(Dictionary{{std::string("x\0", 2), 1}})},
        {"date past 2069", "when", Value(Date{2.2e9})},
        {"date not finite", "when", Value(Date{std::numeric_limits<double>::infinity()})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts without a file, so the key count at the end is not affected by the
        // case before it.
        removeItem(m_path);
        UserDefaults d(m_path);
        d.setString("s", "before");
        d.setObject(c.key, c.value);
        EXPECT_EQ(d.stringForKey("s"), "before"); // a refused value keeps the key's previous one
        // Cases that use the key s are left out here, since s rightly still holds its earlier
        // value.
        if (c.key != "s") {
            EXPECT_FALSE(d.contains(c.key));
        }
        d.setInteger("later", 2);
        // A refused value must not linger in memory, or this and every later save would fail
        // because of it.
        EXPECT_TRUE(d.synchronize());
        UserDefaults fresh(m_path); // what the next start sees
        EXPECT_EQ(fresh.integerForKey("later"), 2);
        EXPECT_EQ(fresh.stringForKey("s"), "before");
        // Just s and later: the refused key must not have reached the file.
        EXPECT_EQ(fresh.dictionaryRepresentation().size(), 2u);
    }
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing)
{
    UserDefaults d(m_path);
    std::vector<std::thread> writers;
    // The thread number is captured by value because t changes while earlier threads are already
    // running. The store itself is shared by reference, without a lock on the caller's side.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) d.setInteger("k" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    for (auto& w : writers) w.join();
    UserDefaults fresh(m_path);
    // Four threads with 25 distinct keys each make 100; a save built from an outdated copy would
    // lose some of them.
    EXPECT_EQ(fresh.dictionaryRepresentation().size(), 100u);
    EXPECT_EQ(fresh.integerForKey("k3_24"), 24);
}

TEST_F(UserDefaultsTest, StandardLivesInLibraryPreferences)
{
    EXPECT_EQ(UserDefaults::standard().filePath(),
              preferencesPath() + "/" + std::string(kBundleIdentifier) + ".plist");
    // Compares addresses: repeated calls must return the one shared object, not equal copies.
    EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::standard());
}
