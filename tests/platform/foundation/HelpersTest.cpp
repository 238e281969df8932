/*
 * Checks the small foundation helpers for digests, Base64, URLs, UUIDs, time, logging and atomic
 * writes against fixed expected values. Most tests walk a table of inputs and name the current
 * case with SCOPED_TRACE, so a failure tells which input broke. Tests that write files work in the
 * sandbox's tmp folder and create the sandbox folders first. The log tests swap the sink shared by
 * the whole process, and must take it out again before the vector it fills goes away.
 */
#include "platform/foundation/Base64.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Md5.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TimeUtils.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/Uuid.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

using namespace foundation;

TEST(Md5, KnownDigests)
{
    struct Case
    {
        const char* text;
        const char* hex;
    };
    // RFC 1321 test suite.
    for (auto c : std::to_array<Case>({
             {"", "d41d8cd98f00b204e9800998ecf8427e"},
             {"a", "0cc175b9c0f1b6a831c399e269772661"},
             {"abc", "900150983cd24fb0d6963f7d28e17f72"},
             {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
             {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
              "57edf4a22be3c955ac49da2e2107b67a"},
         })) {
        SCOPED_TRACE(c.text);
        // The 80-character text is longer than MD5's 64-byte block, so it also covers state
        // carried from one block into the next.
        EXPECT_EQ(md5Hex(std::string_view(c.text)), c.hex);
    }
}

TEST(Md5, FilesAndDescriptorsReadFromTheCurrentPosition)
{
    ASSERT_TRUE(createSandboxFolders());
    const std::string empty = appendingPathComponent(tmpPath(), "empty.bin");
    const std::string big = appendingPathComponent(tmpPath(), "big.bin");
    ASSERT_TRUE(writeFileAtomically(empty, std::string_view()));
    std::string content;
    // The cast keeps the low byte, so i = 37 gives 259 - 256 = 3. The values include zero bytes,
    // which a digest that stopped at a terminator would cut short.
    for (int i = 0; i < 10000; ++i) content += static_cast<char>(i * 7);
    ASSERT_TRUE(writeFileAtomically(big, content));

    EXPECT_EQ(md5HexOfFile(empty), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5HexOfFile(big), md5Hex(content)); // spans several 4096-byte reads
    // A missing file gives no digest at all, which keeps it apart from an empty file, whose digest
    // is the one above.
    EXPECT_EQ(md5HexOfFile(big + ".missing"), std::nullopt);

    int fd = ::open(big.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Moving to 5000 leaves the last 5000 of 10000 bytes to hash; a function that rewound the
    // descriptor first would return the whole file's digest. The descriptor stays the caller's to
    // close.
    ASSERT_EQ(::lseek(fd, 5000, SEEK_SET), 5000);
    EXPECT_EQ(md5HexOfFileDescriptor(fd), md5Hex(std::string_view(content).substr(5000)));
    ::close(fd);
}

TEST(Base64, EncodesAndDecodesTheRfcVectors)
{
    struct Case
    {
        const char* plain;
        const char* coded;
    };
    // Lengths 0 to 6 cover each remainder by three: one byte left over is padded with "==", two
    // with "=", none with nothing.
    for (auto c : std::to_array<Case>({{"", ""},
                                       {"f", "Zg=="},
                                       {"fo", "Zm8="},
                                       {"foo", "Zm9v"},
                                       {"foob", "Zm9vYg=="},
                                       {"fooba", "Zm9vYmE="},
                                       {"foobar", "Zm9vYmFy"}})) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(base64Encode(std::string_view(c.plain)), c.coded);
        auto back = base64Decode(c.coded);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(std::string(back->begin(), back->end()), c.plain);
    }
    // 00 FB FF splits into the six-bit values 0, 15, 47 and 63, which gives "APv/": a leading zero
    // byte is kept, and 63 is written as "/".
    const std::vector<std::uint8_t> all = {0x00, 0xFB, 0xFF, 0x3E, 0x3F};
    EXPECT_EQ(base64Encode(all), "APv/Pj8=");
    EXPECT_EQ(base64Decode("APv/Pj8="), all);
}

TEST(Base64, RejectsBadInput)
{
    // Beside wrong lengths, misplaced padding and foreign characters, unused low bits must be
    // zero: "Zg==" is "f", while "Zh==" would decode to the same byte with a stray bit set, so it
    // is refused.
    for (const char* bad :
         {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zg==Zg==", "=Zg=", "Zh==", "Zm9=", "Zm 9v", "Zm9v\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(base64Decode(bad), std::nullopt);
    }
}

TEST(Url, SplitsIntoParts)
{
    struct Case
    {
        const char* url;
        std::optional<std::string> scheme, host;
        std::optional<int> port;
        std::string path;
        std::optional<std::string> query, fragment;
    };
    // Parts come back as written, with letter case and percent escapes kept; only the brackets
    // around an IPv6 host are dropped. A colon with no digits after it counts as no port.
    const std::vector<Case> cases = {
        {"http://example.com", "http", "example.com", std::nullopt, "", std::nullopt, std::nullopt},
        {"HTTPS://Host.Example:8443/a/b%20c?x=1&y=2#frag", "HTTPS", "Host.Example", 8443, "/a/b%20c",
         "x=1&y=2", "frag"},
        {"http://127.0.0.1:0/", "http", "127.0.0.1", 0, "/", std::nullopt, std::nullopt},
        {"http://[::1]:80/p", "http", "::1", 80, "/p", std::nullopt, std::nullopt},
        {"http://host:/p?", "http", "host", std::nullopt, "/p", "", std::nullopt},
        {"file:///tmp/a.wav", "file", "", std::nullopt, "/tmp/a.wav", std::nullopt, std::nullopt},
        {"Drumvale2://migrate", "Drumvale2", "migrate", std::nullopt, "", std::nullopt, std::nullopt},
        {"/relative/path?q", std::nullopt, std::nullopt, std::nullopt, "/relative/path", "q", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto p = parseUrl(c.url);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->scheme, c.scheme);
        EXPECT_EQ(p->host, c.host);
        EXPECT_EQ(p->port, c.port);
        EXPECT_EQ(p->path, c.path);
        EXPECT_EQ(p->query, c.query);
        EXPECT_EQ(p->fragment, c.fragment);
        EXPECT_EQ(parseUrl(urlString(*p)), p); // joins back to the same parts
    }
    auto user = parseUrl("ftp://me:pw@host/x");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->user, "me");
    EXPECT_EQ(user->password, "pw");

    // A port must be a number that fits 16 bits, so 99999 fails, and a scheme may not begin with a
    // digit.
    for (const char* bad : {"http://host:99999/", "http://host:12a/", "1http://x", "http://exa mple.com",
                            "http://[::1/", "ht tp://x",
                            // Hosts that would join back into another URL: brackets or ":" inside a name.
                            "//@[[.g]:?/.", "//:\xD5:", "http://a:1:2/"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseUrl(bad), std::nullopt);
    }
}

TEST(Url, PercentCoding)
{
    // Exactly two hex digits of either case are taken after "%", so "%41b" is "A" followed by a
    // plain "b".
    EXPECT_EQ(percentDecode("%41b%2fc%20d"), "Ab/c d");
    // Plus becomes a space only when the second argument asks for it, since in a path it stands
    // for itself.
    EXPECT_EQ(percentDecode("a+b", true), "a b");
    EXPECT_EQ(percentDecode("a+b"), "a+b");
    for (const char* bad : {"%", "%4", "%zz", "a%g0"}) EXPECT_EQ(percentDecode(bad), std::nullopt) << bad;
    // Encoding goes byte by byte: "ü" is two bytes in UTF-8 and gives two escapes. "/" is escaped
    // too unless the second argument lists it, as the next check does.
    EXPECT_EQ(percentEncode("a b/ü~"), "a%20b%2F%C3%BC~");
    EXPECT_EQ(percentEncode("a b/c", "/"), "a%20b/c");
    EXPECT_EQ(fileUrlFromPath("/tmp/My Kit.dvlgrp"), "file:///tmp/My%20Kit.dvlgrp");
    EXPECT_EQ(pathFromFileUrl("file:///tmp/My%20Kit.dvlgrp"), "/tmp/My Kit.dvlgrp");
    EXPECT_EQ(pathFromFileUrl("http://x/y"), std::nullopt);
}

TEST(Uuid, UpperCaseRandomVersion4)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string u = makeUuidString();
        // Asserted, not just expected, because the checks below index into the string.
        ASSERT_TRUE(isUuidString(u)) << u;
        // In the 8-4-4-4-12 layout, index 14 opens the third group and holds the version; index 19
        // opens the fourth, where the variant bits 10xx allow only 8, 9, A or B.
        EXPECT_EQ(u[14], '4');
        EXPECT_NE(std::string("89AB").find(u[19]), std::string::npos);
        for (char c : u) EXPECT_FALSE(c >= 'a' && c <= 'f');
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_FALSE(isUuidString("not-a-uuid"));
}

TEST(TimeUtils, ReferenceDateIs2001)
{
    const double unixNow = static_cast<double>(std::time(nullptr));
    const double ref = timeIntervalSinceReferenceDate();
    // 1970 to 2001 is 11323 days, and 11323 * 86400 = 978307200 seconds. The wide tolerance takes
    // in std::time's whole seconds and a slow run.
    EXPECT_NEAR(ref + 978307200.0, unixNow, 5.0);
    EXPECT_NEAR(timeIntervalSince1970() - ref, kReferenceDateUnixOffset, 1e-3);
}

TEST(Log, EveryMessageIsOneLineWhateverTextItCarries)
{
    struct Case
    {
        // A std::string, since one case holds a NUL byte and is built with its length of 19.
        std::string text;
        std::string logged;
    };
    for (const Case& c : std::to_array<Case>({
             {"x\r\n2026-01-01 00:00:00.000 drumvale[1:1] Forged",
              "x\\r\\n2026-01-01 00:00:00.000 drumvale[1:1] Forged"},
             {"a\nb\n", "a\\nb\\n"},
             {std::string("nul\0bell\a esc\x1b del\x7f", 19), "nul\\x00bell\\x07 esc\\x1b del\\x7f"},
             {"tab\tand \xc3\xa9 stay", "tab\tand \xc3\xa9 stay"},
         })) {
        SCOPED_TRACE(c.logged);
        EXPECT_EQ(escapedForLog(c.text), c.logged);
        std::vector<std::string> got;
        setLogSink([&](std::string_view m) { got.emplace_back(m); });
        testing::internal::CaptureStderr();
        logMessage("Opened URL not handled (scheme %s)", c.text.c_str());
        const std::string line = testing::internal::GetCapturedStderr();
        setLogSink(nullptr);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\r'), 0);
        EXPECT_EQ(line.back(), '\n');
        // "%s" stops at the first NUL, so the expected text is cut the same way through c_str():
        // that case logs only "nul".
        const std::string shown =
            "Opened URL not handled (scheme " + escapedForLog(std::string(c.text.c_str())) + ")";
        // Only the end of the line is compared, as the time and the ids before it change from run
        // to run; the sink gets the message without them.
        EXPECT_EQ(line.substr(line.size() - shown.size() - 1), shown + "\n");
        EXPECT_EQ(got, std::vector<std::string>{shown});
    }
}

TEST(Log, FormatsAndHandsMessagesToTheSink)
{
    std::vector<std::string> got;
    setLogToStderr(false);
    setLogSink([&](std::string_view m) { got.emplace_back(m); });
    logMessage("Error: Unable to create directory: %s (%d)", "x", 5);
    // logString takes its text as it is, so the "%s" must come out unformatted.
    logString("plain text with %s kept");
    setLogSink(nullptr);
    setLogToStderr(true);
    EXPECT_EQ(got, (std::vector<std::string>{"Error: Unable to create directory: x (5)",
                                             "plain text with %s kept"}));

    testing::internal::CaptureStderr();
    setLogProgramName("drumvale");
    logMessage("hello %d", 1);
    const std::string line = testing::internal::GetCapturedStderr();
    // "YYYY-MM-DD hh:mm:ss.mmm drumvale[pid:tid] hello 1\n"
    EXPECT_EQ(line[4], '-');
    // The date and time to the second fill indexes 0 to 18, so the dot before the milliseconds is
    // at 19.
    EXPECT_EQ(line[19], '.');
    EXPECT_NE(line.find(" drumvale["), std::string::npos);
    EXPECT_EQ(line.substr(line.size() - 10), "] hello 1\n");
}

TEST(FileUtils, AtomicWriteReplacesWholeOrNothing)
{
    ASSERT_TRUE(createSandboxFolders());
    const std::string path = appendingPathComponent(tmpPath(), "atomic.txt");
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("first")));
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("second")));
    std::string text;
    ASSERT_TRUE(readFileText(path, text));
    EXPECT_EQ(text, "second");

    // A folder that does not exist: the write fails and says why.
    std::string error;
    // The write does not create missing parent folders.
    EXPECT_FALSE(writeFileAtomically(appendingPathComponent(tmpPath(), "no/such/file"), std::string_view("x"),
                                     &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(readFileText(path + ".missing", text));
    EXPECT_EQ(text, "second"); // untouched on failure
}
