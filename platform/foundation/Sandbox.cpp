/*
 * Works out the folders the program keeps its data in and reads its resources from. The data root,
 * the resources and the app group each come from an override, else from an environment variable,
 * else from a default, which the app group lacks; the remaining folders are joined below the data
 * root. Nothing is cached, so a changed override shows in the next call while paths handed out
 * earlier stay as they were. Arguments should therefore be applied before createSandboxFolders is
 * called.
 */
#include "platform/foundation/Sandbox.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#ifndef DV_DEFAULT_RESOURCES_DIR
// Being relative, this default is resolved against the working folder at the time of each call.
#define DV_DEFAULT_RESOURCES_DIR "resources"
#endif

namespace foundation {

namespace {
struct Overrides
{
    std::mutex mutex;
    std::optional<std::string> root;
    std::optional<std::string> resources;
    std::optional<std::string> appGroup;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
Overrides& overrides()
{
    static Overrides o;
    return o;
}

std::optional<std::string> envValue(const char* name)
{
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset, and the next source is tried.
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
}

// Works on the text alone: the folder need not exist and links are not followed, so "/a/b/../c"
// becomes "/a/c" even when b is a link.
std::string absoluteClean(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    // Without a working folder to build on, the path is kept as given and may still be relative.
    if (ec) return standardizedPathSeparators(path);
    return standardizedPathSeparators(abs.lexically_normal().string());
}

// Returns a copy made under the lock, so a setter on another thread cannot change the string while
// the caller uses it.
std::optional<std::string> overrideOf(std::optional<std::string> Overrides::*member)
{
    Overrides& o = overrides();
    std::lock_guard lock(o.mutex);
    return o.*member;
}
} // namespace

// Stores the path as it stands, without making it absolute; nullopt removes the override.
void setSandboxRootOverride(std::optional<std::string> root)
{
    std::lock_guard lock(overrides().mutex);
    overrides().root = std::move(root);
}

void setResourcesPathOverride(std::optional<std::string> path)
{
    std::lock_guard lock(overrides().mutex);
    overrides().resources = std::move(path);
}

void setAppGroupPathOverride(std::optional<std::string> path)
{
    std::lock_guard lock(overrides().mutex);
    overrides().appGroup = std::move(path);
}

// Takes its own flags out of argv and closes the gaps: "prog --root /d x --resources=/r" leaves
// "prog x" with argc 2. A flag without a folder is logged, removed and makes the result false, but
// the scan goes on.
bool applySandboxArguments(int& argc, char** argv)
{
    struct Flag
    {
        const char* name;
        void (*apply)(std::optional<std::string>);
    };
    static const Flag kFlags[] = {{"--root", setSandboxRootOverride},
                                  {"--resources", setResourcesPathOverride},
                                  {"--app-group", setAppGroupPathOverride}};
    bool ok = true;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        bool consumed = false;
        for (const Flag& f : kFlags) {
            const std::size_t n = std::strlen(f.name);
            if (std::strcmp(argv[i], f.name) == 0) {
                if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                    logMessage("Missing folder after %s", f.name);
                    ok = false;
                } else {
                    f.apply(absoluteClean(argv[++i]));
                }
                // The character after the name must be '=', so a longer option such as "--rooted"
                // is left for others.
                consumed = true;
            } else if (std::strncmp(argv[i], f.name, n) == 0 && argv[i][n] == '=') {
                const char* value = argv[i] + n + 1;
                if (*value == '\0') {
                    logMessage("Missing folder after %s", f.name);
                    ok = false;
                } else {
                    f.apply(absoluteClean(value));
                }
                consumed = true;
            }
            if (consumed) break;
        }
        if (!consumed) argv[out++] = argv[i];
    }
    // Clears the freed slots, so that argv[argc] is null as C programs expect.
    for (int i = out; i < argc; ++i) argv[i] = nullptr;
    argc = out;
    return ok;
}

std::string sandboxRootPath()
{
    if (auto o = overrideOf(&Overrides::root)) return *o;
    if (auto env = envValue("DRUMVALE_ROOT")) return absoluteClean(*env);
    // A relative XDG_DATA_HOME is ignored and HOME is tried next.
    if (auto xdg = envValue("XDG_DATA_HOME"); xdg && isAbsolutePath(*xdg))
        return appendingPathComponent(*xdg, "drumvale");
    if (auto home = envValue("HOME")) return appendingPathComponent(*home, ".local/share/drumvale");
    // No home at all (a bare service account): keep the data beside the working folder.
    return absoluteClean("drumvale-data");
}

std::string documentsPath()
{
    return appendingPathComponent(sandboxRootPath(), "Documents");
}

std::string libraryPath()
{
    return appendingPathComponent(sandboxRootPath(), "Library");
}

std::string cachesPath()
{
    return appendingPathComponent(libraryPath(), "Caches");
}

std::string preferencesPath()
{
    return appendingPathComponent(libraryPath(), "Preferences");
}

std::string tmpPath()
{
    return appendingPathComponent(sandboxRootPath(), "tmp");
}

namespace {
// An installed program finds its resources beside it: PREFIX/bin/drumvale reads PREFIX/share/drumvale.
std::optional<std::string> installedResourcesPath()
{
    std::error_code ec;
    // The kernel's link names the real executable, so starting the program through a link in
    // another folder still finds the right prefix.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    const std::filesystem::path share = exe.parent_path().parent_path() / "share" / "drumvale";
    // Without that folder, as when running from a build folder, resourcesPath falls back to its
    // default.
    if (!std::filesystem::is_directory(share, ec)) return std::nullopt;
    return share.string();
}
} // namespace

std::string resourcesPath()
{
    if (auto o = overrideOf(&Overrides::resources)) return *o;
    if (auto env = envValue("DRUMVALE_RESOURCES")) return absoluteClean(*env);
    if (auto installed = installedResourcesPath()) return *installed;
    return absoluteClean(DV_DEFAULT_RESOURCES_DIR);
}

std::optional<std::string> appGroupPath()
{
    if (auto o = overrideOf(&Overrides::appGroup)) return o;
    if (auto env = envValue("DRUMVALE_APP_GROUP")) return absoluteClean(*env);
    // Callers must cope with having no group folder; none is made up.
    return std::nullopt;
}

bool createSandboxFolders()
{
    bool ok = true;
    // Parents are listed before the folders inside them. A failure does not end the loop, so the
    // others are still tried and each failure is logged.
    for (const std::string& dir :
         {sandboxRootPath(), documentsPath(), libraryPath(), cachesPath(), preferencesPath(), tmpPath()}) {
        std::string error;
        if (!createDirectories(dir, &error)) {
            logMessage("Unable to create folder %s: %s", dir.c_str(), error.c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace foundation
