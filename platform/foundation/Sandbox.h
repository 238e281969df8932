#pragma once
// Where the program keeps its data: one sandbox root holding Documents, Library, Library/Caches and
// tmp, beside the read-only resources (bundle) folder and the optional shared folder of the
// first-generation application.
//
// The root comes from, in this order: a `--root DIR` command-line flag (applySandboxArguments), the
// environment variable DRUMVALE_ROOT, $XDG_DATA_HOME/drumvale, ~/.local/share/drumvale. The resources
// folder: `--resources DIR`, DRUMVALE_RESOURCES, PREFIX/share/drumvale beside an installed PREFIX/bin,
// the repository's resources/ folder (where the build puts the factory library). The app-group folder:
// `--app-group DIR`, DRUMVALE_APP_GROUP, otherwise absent.
//
// Paths are absolute strings without a trailing "/". Any thread may read them; flags are applied once
// at start-up on the main thread before other threads start.
#include <optional>
#include <string>
#include <vector>

namespace foundation {

// Removes the sandbox flags (--root, --resources, --app-group, each "--flag DIR" or "--flag=DIR")
// from argv, adjusting argc, and applies them. Returns false (and logs) when a flag has no value.
// main thread, at start-up
bool applySandboxArguments(int& argc, char** argv);

// Overrides set in code (tests, the command line); std::nullopt falls back to environment/defaults.
// any thread
void setSandboxRootOverride(std::optional<std::string> root);
void setResourcesPathOverride(std::optional<std::string> path);
void setAppGroupPathOverride(std::optional<std::string> path);

// any thread
std::string sandboxRootPath();
std::string documentsPath();               // <root>/Documents
std::string libraryPath();                 // <root>/Library
std::string cachesPath();                  // <root>/Library/Caches
std::string preferencesPath();             // <root>/Library/Preferences
std::string tmpPath();                     // <root>/tmp
std::string resourcesPath();               // the bundle folder (read-only factory content)
std::optional<std::string> appGroupPath(); // shared folder of the first-generation app; nullopt = absent

// The bundle identifier, used for the defaults file name.
inline constexpr const char* kBundleIdentifier = "com.drumvale.app";

// Creates root, Documents, Library, Library/Caches, Library/Preferences and tmp when missing.
// Returns false and logs the failing folder when one cannot be created. any thread
bool createSandboxFolders();

} // namespace foundation
