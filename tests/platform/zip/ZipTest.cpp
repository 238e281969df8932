/*
 * Plays the zip writer and reader against each other on real files. Most tests fill an archive
 * through a ZipWriter in an inner scope, close it, then open it with a ZipReader and compare the
 * entries, the unpacked files or the error code with what went in. Closing comes first because an
 * archive takes its final name only once complete. Archives live in folders emptied beforehand, so
 * the tests share nothing but the sandbox root and need folder names of their own. One test
 * decodes raw directory bytes, and one forks children whose writing fails.
 */
#include "platform/zip/ZipReader.h"
#include "platform/zip/ZipWriter.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh folder of the test's own below the sandbox root.
fs::path freshFolder(const std::string& name)
{
    const fs::path p = fs::path(foundation::tmpPath()) / ("zip-" + name);
    // Clears what an earlier run or an earlier round of a loop left, so checks for missing files
    // start from nothing. A second call with the same name wipes the first call's folder.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::string readText(const fs::path& p)
{
    std::string out;
    // The outcome of the read is not passed on, so callers compare with text that is not empty.
    foundation::readFileText(p.string(), out);
    return out;
}

std::size_t countEntries(const fs::path& p)
{
    // Counts files and folders at every depth, without the folder itself. The iterator throws when
    // the folder does not exist.
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : fs::recursive_directory_iterator(p)) ++n;
    return n;
}

TEST(ZipArchive, RoundTripKeepsFoldersFilesAndBytes)
{
    const fs::path dir = freshFolder("roundtrip");
    const std::string archive = (dir / "pack.zip").string();
    std::string big(300000, '\0');
    // 7919 is odd, so the low byte runs through all 256 values before it repeats (0, 239, 222,
    // ...): zero bytes and bytes above 127 must survive too.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) & 0xff);
    {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(archive));
        ASSERT_TRUE(w.addDirectory("Pack/Kits"));
        ASSERT_TRUE(w.addText("Pack/Projects/one.dvlprj", "<document/>"));
        ASSERT_TRUE(w.addData("Pack/Samples/noise.wav", big.data(), big.size(), 0));
        // The untidy path must unpack as Pack/Samples/deflated.txt, with the "." parts and the
        // doubled slash gone. Level 9 compresses the text, where the 0 above stores the bytes as
        // they are.
        ASSERT_TRUE(w.addText("./Pack//Samples/./deflated.txt", std::string(5000, 'x'), 9));
        ASSERT_TRUE(w.close());
    }
    zip::ZipReader r;
    ASSERT_TRUE(r.open(archive));
    const auto entries = r.entries();
    // One entry for each add call, in the order of the calls; parents such as Pack/Projects get no
    // entry of their own.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_EQ(entries[2].uncompressedSize, big.size());

    const fs::path out = dir / "out";
    std::string why;
    ASSERT_EQ(r.extractAll(out.string(), {}, &why), zip::ZipError::None) << why;
    EXPECT_TRUE(fs::is_directory(out / "Pack/Kits"));
    EXPECT_EQ(readText(out / "Pack/Projects/one.dvlprj"), "<document/>");
    EXPECT_EQ(readText(out / "Pack/Samples/noise.wav"), big);
    EXPECT_EQ(readText(out / "Pack/Samples/deflated.txt"), std::string(5000, 'x'));

    // Unpacking again overwrites in place.
    foundation::writeFileAtomically((out / "Pack/Projects/one.dvlprj").string(), std::string("changed"));
    ASSERT_EQ(r.extractAll(out.string()), zip::ZipError::None);
    EXPECT_EQ(readText(out / "Pack/Projects/one.dvlprj"), "<document/>");
}

// Each entry's DOS time and date words, read from the archive's central directory.
std::map<std::string, std::pair<unsigned, unsigned>> entryDates(const fs::path& archive)
{
    const std::string bytes = readText(archive);
    // Zip numbers are little-endian. Going through unsigned char keeps a byte above 127 from being
    // sign-extended into the upper bits.
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    std::map<std::string, std::pair<unsigned, unsigned>> out;
    // A directory record has 46 fixed bytes and then the name; the bound covers the fixed part.
    // The search goes by signature alone, so the archived contents must not hold those four bytes.
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos && at + 46 <= bytes.size();
         at = bytes.find("PK\x01\x02", at + 4)) {
        // Offset 28 holds the name's length, 12 the time and 14 the date. Folder names keep their
        // closing slash, hence the key "Kits/" in the test below.
        out[bytes.substr(at + 46, u16(at + 28))] = {u16(at + 12), u16(at + 14)};
    }
    return out;
}

std::pair<unsigned, unsigned> dosTimeAndDate(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    // Time packs hour, minute and half-seconds; date packs years since 1980, month and day. For 4
    // March 2021, 05:06:08 local time, that is 5 << 11 | 6 << 5 | 4 = 10436 and 41 << 9 | 3 << 5 |
    // 4 = 21092. Odd seconds round down.
    return {static_cast<unsigned>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2),
            static_cast<unsigned>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday)};
}

TEST(ZipArchive, EntriesCarryTheFilesModificationTimeOrTheTimeOfWriting)
{
    const fs::path dir = freshFolder("dates");
    const fs::path source = dir / "kick.wav";
    foundation::writeFileAtomically(source.string(), std::string("RIFF"));
    std::tm fixed{};
    fixed.tm_year = 2021 - 1900;
    // Months count from 0, so this is March.
    fixed.tm_mon = 2;
    fixed.tm_mday = 4;
    fixed.tm_hour = 5;
    fixed.tm_min = 6;
    fixed.tm_sec = 8;
    // Lets mktime work out whether summer time applies, so the local hour stays 5 in any time
    // zone.
    fixed.tm_isdst = -1;
    const std::time_t modified = std::mktime(&fixed);
    // The first value is the access time, the second the modification time that the entry must
    // carry.
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    const fs::path archive = dir / "dated.zip";
    // Together with the time taken after closing, this brackets the moment of writing for the two
    // entries that have no source file.
    const std::time_t before = std::time(nullptr);
    {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(archive.string()));
        ASSERT_TRUE(w.addFile("Samples/kick.wav", source.string()));
        ASSERT_TRUE(w.addText("Projects/one.dvlprj", "<document/>"));
        ASSERT_TRUE(w.addDirectory("Kits"));
        ASSERT_TRUE(w.close());
    }
    const std::time_t after = std::time(nullptr);
    const auto dates = entryDates(archive);
    ASSERT_EQ(dates.size(), 3u);
    EXPECT_EQ(dates.at("Samples/kick.wav"), dosTimeAndDate(modified));
    for (const char* written : {"Projects/one.dvlprj", "Kits/"}) {
        SCOPED_TRACE(written);
        const auto got = dates.at(written);
        bool withinWriting = false;
        // Tries each second of the bracket, since the clock may tick over while the archive is
        // being written.
        for (std::time_t t = before; t <= after; ++t)
            withinWriting = withinWriting || got == dosTimeAndDate(t);
        EXPECT_TRUE(withinWriting) << "time " << got.first << " date " << got.second;
    }
}

TEST(ZipArchive, HostileArchivesAreRefusedWithNothingWritten)
{
    struct Case
    {
        const char* label;
        const char* name;
        bool symlink;
    };
    const auto cases = std::to_array<Case>({
        {"parent", "../escaped.txt", false},
        {"nested parent", "Pack/../../escaped.txt", false},
        {"absolute", "/tmp/escaped.txt", false},
        {"backslash parent", "..\\escaped.txt", false},
        {"drive letter", "C:/escaped.txt", false},
        {"link", "Pack/link", true},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dir = freshFolder("hostile");
        const std::string archive = (dir / "bad.zip").string();
        {
            zip::ZipWriter w;
            ASSERT_TRUE(w.create(archive));
            // The harmless entry goes in first: if the reader checked names only as it unpacked,
            // this file would already be on disk when the bad one was refused.
            ASSERT_TRUE(w.addText("Pack/Projects/fine.dvlprj", "ok"));
            if (c.symlink)
                ASSERT_TRUE(w.addSymlink(c.name, "/etc"));
            else
                ASSERT_TRUE(w.addText(c.name, "evil"));
            ASSERT_TRUE(w.close());
        }
        // Two levels below the test's folder, so that a climbing name would land where the checks
        // below look: "../escaped.txt" from inner ends up in staging.
        const fs::path staging = dir / "staging" / "inner";
        zip::ZipReader r;
        ASSERT_TRUE(r.open(archive));
        EXPECT_EQ(r.extractAll(staging.string()), zip::ZipError::UnsafeEntry);
        EXPECT_FALSE(fs::exists(staging / "Pack")) << "nothing may be written";
        EXPECT_FALSE(fs::exists(dir / "staging" / "escaped.txt"));
        EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    }
}

TEST(ZipArchive, ALinkAlreadyInTheTargetDoesNotRedirectWrites)
{
    const fs::path dir = freshFolder("prelink");
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    const fs::path target = dir / "target";
    fs::create_directories(target);
    // An unpacker that followed this link would create outside/file.txt.
    fs::create_directory_symlink(outside, target / "Pack");
    const std::string archive = (dir / "a.zip").string();
    {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(archive));
        ASSERT_TRUE(w.addText("Pack/file.txt", "data"));
        ASSERT_TRUE(w.close());
    }
    zip::ZipReader r;
    ASSERT_TRUE(r.open(archive));
    // The entry's name is harmless, so the error is a failed write and not UnsafeEntry.
    EXPECT_EQ(r.extractAll(target.string()), zip::ZipError::WriteFailed);
    EXPECT_EQ(countEntries(outside), 0u);
}

TEST(ZipArchive, DamagedOrLimitedArchivesFailCleanly)
{
    const fs::path dir = freshFolder("damaged");
    const std::string archive = (dir / "a.zip").string();
    {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(archive));
        // Level 0 keeps the text uncompressed, so the byte changed further down is one of the
        // file's own.
        ASSERT_TRUE(w.addText("a.txt", std::string(100000, 'a'), 0));
        ASSERT_TRUE(w.close());
    }
    {
        zip::ZipReader r;
        ASSERT_TRUE(r.open(archive));
        zip::ExtractOptions limited;
        // One byte less than the entry unpacks to.
        limited.maxTotalBytes = 99999;
        EXPECT_EQ(r.extractAll((dir / "limited").string(), limited), zip::ZipError::TooLarge);
        EXPECT_FALSE(fs::exists(dir / "limited" / "a.txt"));
    }
    // Flip bytes in the stored data: the CRC check must catch it.
    std::string bytes = readText(archive);
    // Offset 200 lies past the local header and the short name, well inside the 100000 bytes, and
    // turns 'a' (0x61) into '4' (0x34). The directory stays whole, so opening still succeeds and
    // only unpacking notices.
    bytes[200] = static_cast<char>(bytes[200] ^ 0x55);
    ASSERT_TRUE(foundation::writeFileAtomically(archive, bytes));
    {
        zip::ZipReader r;
        ASSERT_TRUE(r.open(archive));
        EXPECT_EQ(r.extractAll((dir / "crc").string()), zip::ZipError::Corrupt);
    }
    // Not an archive at all.
    ASSERT_TRUE(foundation::writeFileAtomically(archive, std::string("not a zip")));
    zip::ZipReader r;
    EXPECT_FALSE(r.open(archive));
    // A reader whose open failed can still be asked to unpack and answers with an error.
    EXPECT_EQ(r.extractAll((dir / "none").string()), zip::ZipError::CannotOpen);
}

TEST(ZipArchive, SafeRelativeEntryPaths)
{
    struct Case
    {
        std::string_view in;
        std::optional<std::string> want;
    };
    // An accepted name comes back with forward slashes and without "." parts or spare slashes. Any
    // ".." refuses the name, even in "a/../b", which would stay inside the folder, and so does a
    // name with nothing left, such as "./". The name with a NUL gives its length of 3, or the view
    // would end at "a".
    const auto cases = std::to_array<Case>({
        {"a/b.txt", "a/b.txt"},
        {"./a//b/./c", "a/b/c"},
        {"a\\b", "a/b"},
        {"dir/", "dir"},
        {"..", std::nullopt},
        {"a/../b", std::nullopt},
        {"/abs", std::nullopt},
        {"\\abs", std::nullopt},
        {"D:x", std::nullopt},
        {std::string_view("a\0b", 3), std::nullopt},
        {"", std::nullopt},
        {"./", std::nullopt},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        EXPECT_EQ(zip::safeRelativeEntryPath(c.in), c.want);
    }
}

} // namespace

namespace {

std::vector<std::string> entryNamesOf(const std::string& archive)
{
    zip::ZipReader r;
    std::vector<std::string> names;
    // An archive that does not open gives an empty list, which fails a comparison with the
    // expected names.
    if (!r.open(archive)) return names;
    for (const zip::ZipEntry& e : r.entries()) names.push_back(e.name);
    return names;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    // Directory order is unspecified, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// An archive takes the place of an earlier one only once complete: one dropped, one whose writing fails
// (the file size limit standing in for a full disk) and one whose writer is killed half-way all leave the
// earlier archive readable; only the killed writer leaves a temporary, which the start-up clean-up takes.
TEST(ZipArchive, AnArchiveReplacesTheEarlierOneOnlyWhenComplete)
{
    const fs::path dir = freshFolder("replace");
    const std::string archive = (dir / "export.zip").string();
    {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(archive));
        ASSERT_TRUE(w.addText("old.txt", "old"));
        ASSERT_TRUE(w.close());
    }
    const std::vector<std::string> old{"old.txt"};
    {
        zip::ZipWriter dropped;
        ASSERT_TRUE(dropped.create(archive));
        ASSERT_TRUE(dropped.addText("new.txt", "new"));
        dropped.discard();
    }
    EXPECT_EQ(entryNamesOf(archive), old);
    // The dropped writer's temporary must be gone too, not just the old archive kept.
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"export.zip"});

    // At 1 MiB, stored uncompressed, the data is sixteen times the 64 KiB limit set below, so
    // writing it must fail.
    std::string noise(1 << 20, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "failed");
        // The size limit and the signal setting belong to a process, so a child takes them on and
        // the remaining tests are unaffected.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writing past the limit raises SIGXFSZ. Its default action ends the process in the
            // middle of the write; when ignored, the write returns an error that the writer can
            // report.
            std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            zip::ZipWriter w;
            // Results are kept for the exit code, since a test failure recorded in the child would
            // never reach the parent: 3 means the expected failure, 4 anything else.
            const bool started = w.create(archive);
            w.addData("noise.bin", noise.data(), noise.size(), 0);
            std::string error;
            const bool closed = w.close(&error);
            // The system's reason goes with the file's name.
            ::_exit(started && !closed && error == "cannot write " + archive + ": File too large" ? 3 : 4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (killed) {
            EXPECT_TRUE(WIFSIGNALED(status));
            // The killed child ran no clean-up of its own, so exactly one temporary is left to
            // remove. The child has been reaped by now.
            EXPECT_EQ(foundation::removeStaleTemporaryFiles(archive), 1);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        }
        EXPECT_EQ(entryNamesOf(archive), old);
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"export.zip"});
    }
}

// Names stored without the UTF-8 flag are code page 437 by the format; UTF-8 names, which many archivers
// (this one too) store without the flag, stay as they are. Either way the unpacked file has a UTF-8 name.
TEST(ZipArchive, EntryNamesAreReadAsUtf8OrCodePage437)
{
    struct Case
    {
        const char* label;
        std::string stored;
        std::string read;
    };
    // 0x82, 0x81 and 0x9c are é, ü and £ in code page 437. Standing alone they are not valid
    // UTF-8, which tells these names from the ones stored as UTF-8.
    for (const Case& c : std::to_array<Case>({
             {"ascii", "Pack/Kick 01.wav", "Pack/Kick 01.wav"},
             {"utf-8", "Pack/Caf\xc3\xa9 Kick.wav", "Pack/Caf\xc3\xa9 Kick.wav"},
             {"cp437", "Pack/Caf\x82 Kick.wav", "Pack/Caf\xc3\xa9 Kick.wav"},
             {"cp437 folder", "D\x81sseldorf/\x9c 5.wav", "D\xc3\xbcsseldorf/\xc2\xa3 5.wav"},
         })) {
        SCOPED_TRACE(c.label);
        const fs::path dir = freshFolder("names");
        const std::string archive = (dir / "names.zip").string();
        {
            zip::ZipWriter w;
            ASSERT_TRUE(w.create(archive));
            ASSERT_TRUE(w.addText(c.stored, "sound"));
            ASSERT_TRUE(w.close());
        }
        zip::ZipReader r;
        ASSERT_TRUE(r.open(archive));
        const std::vector<zip::ZipEntry> entries = r.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, c.read);
        ASSERT_EQ(r.extractAll((dir / "out").string()), zip::ZipError::None);
        EXPECT_EQ(readText(dir / "out" / c.read), "sound");
        EXPECT_EQ(countEntries(dir / "out"), 2u) << "the folder and the file, nothing else";
    }
}
