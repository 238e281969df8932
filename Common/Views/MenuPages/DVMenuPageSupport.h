#pragma once
// What the help, about and new-features screens share: reading a page shipped with the program whatever
// its encoding, the scroll position a page script answers, the program's version line and the maker's
// addresses (settings in the user defaults, so a build for another site changes them without code).
// Main thread only.
#include <optional>
#include <string>

namespace ui {
class WebView;
}

// User-defaults keys of the maker's website and of its end-user licence agreement page, and their
// defaults.
inline constexpr const char* kDVMakerWebsiteURLKey = "DVMakerWebsiteURL";
inline constexpr const char* kDVLicenseAgreementURLKey = "DVLicenseAgreementURL";
inline constexpr const char* kDVDefaultMakerWebsiteURL = "https://www.drumvale.com";
inline constexpr const char* kDVDefaultLicenseAgreementURL = "https://www.drumvale.com/eula";

namespace menupages {

// The file's text as UTF-8: a byte-order mark picks UTF-8 or UTF-16 (either order); otherwise valid UTF-8
// is taken as it is and anything else as Latin-1. nullopt with a reason in `error` when it cannot be read.
std::optional<std::string> readPageText(const std::string& path, std::string* error);

// The web view's vertical scroll position through its "scrollY" script, in whole points (0 when the
// answer is not a number).
int scrollPosition(ui::WebView& webView);
// Scrolls the page with the "window.scrollTo(0, N);" script.
void scrollTo(ui::WebView& webView, int y);

// The program's version and the branch it was built from.
std::string programVersion();
std::string buildBranch();

std::string makerWebsiteURL();
std::string licenseAgreementURL();

} // namespace menupages
