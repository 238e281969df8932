#pragma once
// Handing URLs to other applications of the desktop, the way the mobile OS opens a URL in the
// application that claims its scheme.
//
// Whether a scheme is claimed follows the freedesktop rules: some desktop entry (*.desktop) in the
// "applications" folder of $XDG_DATA_HOME (default ~/.local/share) or of a folder of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share) lists "x-scheme-handler/<scheme>" among its MimeType values.
// Opening runs the desktop's opener (xdg-open, or the program named by the environment variable
// DRUMVALE_URL_OPENER) with the URL as its only argument, without a shell.
#include <string_view>

namespace foundation {

// True when an installed application claims the URL's scheme (compared case-insensitively). False for
// text without a scheme. Reads the file system: any thread, but not the render thread.
bool canOpenUrl(std::string_view url);

// Runs the opener for the URL and waits for it to finish; true when it exits with status 0. Refuses
// (false) text that does not parse as a URL with a scheme, so nothing can pass for an option of the
// opener. Blocks: call it off the main thread.
bool openUrl(std::string_view url);

} // namespace foundation
