#include "io/src/utils/StringHelper.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using KV::DVIO::StringHelper;

TEST(StringHelper, DecodesLenientlyAndReplacesEveryMalformedForm)
{
    struct Case
    {
        const char* bytes;
        std::wstring want;
    };
    const std::wstring fffd(1, static_cast<wchar_t>(0xFFFD));
    const auto cases = std::to_array<Case>({
        {"\xC3\xA9", L"\u00e9"},
        {"\xC3", fffd},
        {"\xC3"
         "A",
         fffd + L"A"},
        {"\x80", fffd},
        {"\xE2\x82\xC3\xA9", L"\u00e9"}, // an interrupted sequence is dropped
        {"\xF8", fffd},
        {"\xF0\x9F\x8E\xB5", L"\U0001F3B5"},
        // Overlong forms of "/" and ".", a surrogate and a value above U+10FFFF never decode to themselves.
        {"\xC0\xAF", fffd},
        {"\xE0\x80\xAE", fffd},
        {"\xF0\x80\x80\xAF", fffd},
        {"\xED\xA0\x80", fffd},
        {"\xF4\x90\x80\x80", fffd},
        {"a\xC0\xAE\xC0\xAE/b", L"a" + fffd + fffd + L"/b"},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(StringHelper::convertUtf8ToWString(c.bytes), c.want);
    }
}

TEST(StringHelper, EncodesWithSlashesAndReplacesNonScalarValues)
{
    EXPECT_EQ(StringHelper::convertWStringToUtf8(L"Kits\\My Kit\u00e9.dvlgrp"), "Kits/My Kit\xC3\xA9.dvlgrp");
    std::wstring bad = L"a";
    bad.push_back(static_cast<wchar_t>(0xD800));
    bad.push_back(static_cast<wchar_t>(0x110000));
    EXPECT_EQ(StringHelper::convertWStringToUtf8(bad), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    const std::wstring round = L"Caf\u00e9 \U0001F3B5 / \u4e2d";
    EXPECT_EQ(StringHelper::convertUtf8ToWString(StringHelper::convertWStringToUtf8(round)), round);
}
