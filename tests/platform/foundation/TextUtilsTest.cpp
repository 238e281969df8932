/*
 * Checks the text helpers mostly through tables that pair an input with its expected result:
 * trimming, markup escaping, and conversion between UTF-8, code points, wide strings and older
 * one-byte encodings. Malformed input matters as much as good input here, since some functions
 * replace bad bytes, others preserve them and others reinterpret them. Non-ASCII text is written
 * as escapes, so the tested bytes do not depend on how the source is saved. The tests share no
 * state, and the tables name the current row through SCOPED_TRACE when a check fails.
 */
#include "platform/foundation/TextUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace foundation;

TEST(TextUtils, TrimmedTakesAsciiWhiteSpaceOffBothEnds)
{
    struct Case
    {
        std::string_view in, out;
    };
    // std::to_array counts the rows itself, and the temporary array lives until the loop ends.
    for (const Case c : std::to_array<Case>({
             {"  a b \t\n", "a b"},
             {"", ""},
             {" \t\n\v\f\r", ""},
             {"\xc3\xa9 ", "\xc3\xa9"},
             {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"}, // a no-break space is not ASCII white space
         })) {
        SCOPED_TRACE(std::string(c.in));
        EXPECT_EQ(trimmed(c.in), c.out);
    }
}

TEST(TextUtils, MarkupEscapingWritesTheMarkupCharactersAsReferences)
{
    struct Case
    {
        std::string_view in;
        // False leaves both kinds of quote alone, as in text between tags; true also escapes them,
        // as an attribute value needs.
        bool quotes;
        std::string_view out;
    };
    for (const Case c : std::to_array<Case>({
             {"a < b && c > d", false, "a &lt; b &amp;&amp; c &gt; d"},
             {"&amp;", false, "&amp;amp;"}, // a reference in the text is text, not a reference
             {"say \"it's\"", false, "say \"it's\""},
             {"say \"it's\"", true, "say &quot;it&#x27;s&quot;"},
             {"\xc3\xa9\t\n", true, "\xc3\xa9\t\n"},
             {"", true, ""},
         })) {
        SCOPED_TRACE(std::string(c.in));
        EXPECT_EQ(markupEscaped(c.in, c.quotes), c.out);
    }
}

// A malformed sequence yields one replacement, not one per byte: the four bytes f4 90 80 80 give a
// single one. Decoding resumes at the first byte that cannot belong to the broken sequence, so in
// e2 82 2f the slash survives.
TEST(TextUtils, LenientDecodingReplacesWhatIsNotPlainUtf8)
{
    constexpr char32_t R = utf8::kReplacement;
    struct Case
    {
        const char* name;
        std::string_view in;
        std::u32string out;
    };
    for (const Case& c : std::to_array<Case>({
             {"ascii", "ab", U"ab"},
             {"two to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", U"\u00e9\u20ac\U0001F600"},
             {"overlong slash", "\xc0\xaf", std::u32string{R}},
             {"surrogate", "\xed\xa0\x80", std::u32string{R}},
             {"past U+10FFFF", "\xf4\x90\x80\x80", std::u32string{R}},
             {"cut at the end", "a\xe2\x82", std::u32string{U'a', R}},
             {"cut by ascii", "\xe2\x82/", std::u32string{R, U'/'}},
             {"stray continuation", "\x80x", std::u32string{R, U'x'}},
             {"no lead byte", "\xf8", std::u32string{R}},
         })) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8::decode(c.in), c.out);
        // The expected text is copied one element per code point, which needs a wchar_t wide
        // enough for U+1F600, so 32 bits rather than 16.
        EXPECT_EQ(utf8::toWide(c.in), std::wstring(c.out.begin(), c.out.end()));
    }
}

// Unlike the lenient decoding above, each byte that is not part of valid UTF-8 becomes a code
// point of its own. The overlong pair c0 af therefore counts 2 here, where decode gives one
// replacement, and a cut sequence after "a" counts 1 + 2 = 3.
TEST(TextUtils, DecodingKeepingBytesLosesNothingAndValidationAgrees)
{
    struct Case
    {
        const char* name;
        std::string_view in;
        bool valid;
        std::size_t codePoints; // as decodeKeepingBytes sees them
    };
    for (const Case& c : std::to_array<Case>({
             {"ascii", "abc", true, 3},
             {"multi-byte", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true, 3},
             {"empty", "", true, 0},
             {"overlong", "\xc0\xaf", false, 2},
             {"surrogate", "\xed\xa0\x80", false, 3},
             {"past U+10FFFF", "\xf4\x90\x80\x80", false, 4},
             {"cut", "a\xe2\x82", false, 3},
             {"stray continuation", "\x80", false, 1},
             {"latin-1 byte", "caf\xe9", false, 4},
         })) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8::isValid(c.in), c.valid);
        const std::vector<char32_t> cps = utf8::decodeKeepingBytes(c.in);
        EXPECT_EQ(cps.size(), c.codePoints);
        std::string back;
        for (const char32_t cp : cps) utf8::appendKeepingBytes(back, cp);
        // Holds for the invalid rows too, so text can be taken apart and rebuilt without changing
        // a byte.
        EXPECT_EQ(back, c.in);
    }
}

// Names from old disks and archives become valid UTF-8 naming the same characters; UTF-8 stays as it is.
TEST(TextUtils, LegacyNamesBecomeUtf8)
{
    struct Case
    {
        const char* name;
        std::string_view in;
        // Decided sequence by sequence, not for the whole name: in c3 a9 e9 the valid pair is kept
        // and only the stray e9 is converted, giving the same character twice. Bytes 81 and 9d,
        // which Windows-1252 leaves open, become the code points with the same numbers.
        std::string_view windows1252; // fromUtf8OrWindows1252
        // Converts each byte from 80 up without looking for UTF-8, so a name already in UTF-8
        // comes out changed: c3 a9 turns into two box and sign characters.
        std::string_view cp437;       // fromCodePage437
    };
    for (const Case& c : std::to_array<Case>({
             {"ascii", "Kick 01.wav", "Kick 01.wav", "Kick 01.wav"},
             {"latin-1", "Caf\xe9 Kick", "Caf\xc3\xa9 Kick", "Caf\xce\x98 Kick"},
             {"cp437", "Caf\x82 Kick", "Caf\xe2\x80\x9a Kick", "Caf\xc3\xa9 Kick"},
             {"windows-1252 dash and euro", "a\x96\x80", "a\xe2\x80\x93\xe2\x82\xac", "a\xc3\xbb\xc3\x87"},
             {"open in windows-1252", "\x81\x9d", "\xc2\x81\xc2\x9d", "\xc3\xbc\xc2\xa5"},
             {"utf-8 kept", "Caf\xc3\xa9", "Caf\xc3\xa9", "Caf\xe2\x94\x9c\xe2\x8c\x90"},
             {"utf-8 beside a stray byte", "\xc3\xa9\xe9", "\xc3\xa9\xc3\xa9",
              "\xe2\x94\x9c\xe2\x8c\x90\xce\x98"},
             {"last byte", "\xff", "\xc3\xbf", "\xc2\xa0"},
         })) {
        SCOPED_TRACE(c.name);
        const std::string fixed = utf8::fromUtf8OrWindows1252(c.in);
        EXPECT_EQ(fixed, c.windows1252);
        EXPECT_EQ(utf8::fromCodePage437(c.in), c.cp437);
        EXPECT_TRUE(utf8::isValid(fixed));
        // A second pass changes nothing, because the first one's output is valid UTF-8 and is
        // kept.
        EXPECT_EQ(utf8::fromUtf8OrWindows1252(fixed), fixed);
    }
}

TEST(TextUtils, CodePointCountsAndOffsetsNeverCutASequence)
{
    const std::string_view text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"; // a, e acute, euro, a face
    EXPECT_EQ(utf8::codePointCount(text), 4u);
    // The characters take 1, 2, 3 and 4 bytes, so they start at 0, 1, 3 and 6 and the text ends at
    // 10. The sixth entry asks for index 5, past the four code points, and gets the end of the
    // text again.
    const std::array<std::size_t, 6> offsets = {0, 1, 3, 6, 10, 10};
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(utf8::byteOffset(text, i), offsets[i]);
        EXPECT_EQ(utf8::prefix(text, i), text.substr(0, offsets[i]));
    }
}

TEST(TextUtils, WideStringsRoundTripAndOddUnitsBecomeTheReplacement)
{
    const std::wstring wide = L"a\u00e9\U0001F600";
    EXPECT_EQ(utf8::fromWide(wide), "a\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(utf8::toWide(utf8::fromWide(wide)), wide);
    // A lone surrogate and the first value past U+10FFFF have no UTF-8 form, so each becomes one
    // U+FFFD, written ef bf bd.
    EXPECT_EQ(utf8::fromWide(std::wstring{static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)}),
              "\xef\xbf\xbd\xef\xbf\xbd");
}

} // namespace
