/*
 * Turns the bytes of a shipped page into UTF-8, reads and sets a web view's scroll position
 * through scripts, and answers the program's version, branch and addresses. readPageText picks the
 * encoding and hands both orders of UTF-16 to fromUtf16. Version and branch are fixed at compile
 * time, while the addresses are looked up in the user defaults at every call, so a changed setting
 * counts from the next call on.
 */
#include "Common/Views/MenuPages/DVMenuPageSupport.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/WebView.h"

#include <charconv>
#include <cstdint>
#include <vector>

#ifndef DV_PROGRAM_VERSION
#define DV_PROGRAM_VERSION "0"
#endif
#ifndef DV_BUILD_BRANCH
#define DV_BUILD_BRANCH "unknown"
#endif

namespace menupages {

namespace {

// Takes two bytes at a time from `start`, which lies behind the byte-order mark. A single byte
// left over at the end is dropped.
std::string fromUtf16(const std::vector<std::uint8_t>& bytes, std::size_t start, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        char32_t unit =
            bigEndian ? char32_t((bytes[i] << 8) | bytes[i + 1]) : char32_t((bytes[i + 1] << 8) | bytes[i]);
        // A high surrogate is joined with the low one after it, if four bytes are left to read:
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = bigEndian ? char32_t((bytes[i + 2] << 8) | bytes[i + 3])
                                           : char32_t((bytes[i + 3] << 8) | bytes[i + 2]);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                // Steps over the low half, which the next round would otherwise read as a lone
                // surrogate.
                i += 2;
            }
        }
        // A lone surrogate is no character: it reads as the replacement character.
        if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
        foundation::utf8::append(out, unit);
    }
    return out;
}

// An empty stored value counts as not set and gives the fallback.
std::string setting(const char* key, const char* fallback)
{
    const auto value = foundation::UserDefaults::standard().stringForKey(key);
    return value && !value->empty() ? *value : std::string(fallback);
}

} // namespace

// The order of the tests matters: marks first, then the UTF-8 check, and Latin-1 last, because it
// accepts any bytes. So only a failed read gives nullopt, and an empty file gives an empty text.
std::optional<std::string> readPageText(const std::string& path, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    if (!foundation::readFileBytes(path, bytes)) {
        if (error) *error = "The file \"" + path + "\" couldn't be opened because there is no such file.";
        return std::nullopt;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return std::string(bytes.begin() + 3, bytes.end());
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return fromUtf16(bytes, 2, true);
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return fromUtf16(bytes, 2, false);
    std::string text(bytes.begin(), bytes.end());
    if (foundation::utf8::isValid(text)) return text;
    std::string latin;
    latin.reserve(text.size() * 2);
    // A Latin-1 byte is its own code point, and takes at most two bytes in UTF-8: E9 becomes C3
    // A9.
    for (const std::uint8_t b : bytes) foundation::utf8::append(latin, char32_t(b));
    return latin;
}

int scrollPosition(ui::WebView& webView)
{
    const std::string answer = webView.evaluateScript("scrollY");
    double y = 0;
    // The answer may have a fraction, so it is parsed as a double and then cut: "412.5" gives 412.
    const auto [end, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), y);
    (void)end;
    return ec == std::errc() ? int(y) : 0;
}

void scrollTo(ui::WebView& webView, int y)
{
    webView.evaluateScript("window.scrollTo(0, " + std::to_string(y) + ");");
}

std::string programVersion()
{
    return DV_PROGRAM_VERSION;
}

std::string buildBranch()
{
    return DV_BUILD_BRANCH;
}

std::string makerWebsiteURL()
{
    return setting(kDVMakerWebsiteURLKey, kDVDefaultMakerWebsiteURL);
}

std::string licenseAgreementURL()
{
    return setting(kDVLicenseAgreementURLKey, kDVDefaultLicenseAgreementURL);
}

} // namespace menupages
