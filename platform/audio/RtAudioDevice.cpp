#include "platform/audio/RtAudioDevice.h"

#include "platform/audio/RtAudioModule.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UniqueFd.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace audio {

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool contains(const std::string& haystack, const char* needle)
{
    return haystack.find(needle) != std::string::npos;
}

static_assert(static_cast<int>(RtAudioDevice::System::Pulse) ==
                  static_cast<int>(rtaudiomodule::System::Pulse) &&
              static_cast<int>(RtAudioDevice::System::Alsa) ==
                  static_cast<int>(rtaudiomodule::System::Alsa) &&
              static_cast<int>(RtAudioDevice::System::Jack) == static_cast<int>(rtaudiomodule::System::Jack));

const rtaudiomodule::Hooks kHooks{&hosttime::now, &RtAudioDevice::outputKindFromName,
                                  &RtAudioDevice::inputKindFromName};

// The installed module, opened, or why there is none (`why` empty: no module there at all).
struct InstalledModule
{
    std::string path;
    foundation::UniqueFd file;
    std::string why;
};

// `path` as one word of a shell command, quoted when it holds anything the shell would read itself.
std::string shellWord(const std::string& path)
{
    const auto plain = [](unsigned char c) {
        return std::isalnum(c) != 0 || (c != 0 && std::strchr("/._-+,:@%=", c) != nullptr);
    };
    if (!path.empty() && std::all_of(path.begin(), path.end(), plain)) return path;
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Why `path`, opened as `fd`, is not to be trusted with code the program runs, and how to make it so;
// empty when only root or this user can change it: it belongs to one of them, no one else may write it,
// and its group may write it only when `holdsOnly` says that group holds only its owner (a sticky bit
// does not help: whoever may add a file to a folder may add this one).
std::string untrusted(int fd, const std::string& path, RtAudioDevice::GroupHoldsOnly holdsOnly)
{
    struct stat st
    {};
    if (::fstat(fd, &st) != 0) return path + ": " + std::strerror(errno);
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return path + " belongs to user " + std::to_string(st.st_uid) + ", neither root nor this user";
    // The group is looked up only when it may write: most installs never read the account databases.
    const bool byGroup = (st.st_mode & S_IWGRP) != 0 && !holdsOnly(st.st_gid, st.st_uid);
    if ((st.st_mode & S_IWOTH) != 0)
        return path + " may be written by anyone: removing " +
               (byGroup ? "its group's and others' write bits (chmod go-w "
                        : "others' write bit (chmod o-w ") +
               shellWord(path) + ") lets the module load";
    if (byGroup)
        return path +
               " may be written by its group, which may hold other accounts than its owner: removing " +
               "the group's write bit (chmod g-w " + shellWord(path) + ") lets the module load";
    return {};
}

// The size the reentrant account lookups start with; they are given twice the room while they say it is
// too small (ERANGE), up to kMaxAccountBuffer.
constexpr std::size_t kAccountBuffer = 1024;
constexpr std::size_t kMaxAccountBuffer = std::size_t{1} << 20;

// What `lookup(buffer, size)`, a reentrant account lookup into `buffer`, returns once `buffer` is large
// enough for its entry (or has reached kMaxAccountBuffer).
template <typename Lookup> int withRoom(std::vector<char>& buffer, Lookup lookup)
{
    if (buffer.empty()) buffer.resize(kAccountBuffer);
    for (;;) {
        const int error = lookup(buffer.data(), buffer.size());
        if (error != ERANGE || buffer.size() >= kMaxAccountBuffer) return error;
        buffer.resize(buffer.size() * 2);
    }
}

// Why `name` in the folder `at` could not be opened as a folder (`wantFolder`) or a plain file.
std::string unopenable(int at, const std::string& name, const std::string& path, int error, bool wantFolder)
{
    struct stat st
    {};
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) return path + " is a symbolic link";
        if (wantFolder && !S_ISDIR(st.st_mode)) return path + " is not a folder";
    }
    return path + ": " + std::strerror(error);
}

// The module beside the installed program at `exe` (an absolute path), opened, as modulePathsFor
// describes: PREFIX/LIBDIR/drumvale/<module> for a program PREFIX/bin/<name>. Each folder from PREFIX
// down is opened without following a link and checked as it is held, so what is checked is what the next
// step opens in, and the file is checked on the descriptor it is loaded through.
InstalledModule openInstalled(const std::filesystem::path& exe, RtAudioDevice::GroupHoldsOnly holdsOnly)
{
    namespace fs = std::filesystem;
    InstalledModule found;
    const fs::path prefix = exe.parent_path().parent_path();
    const fs::path libdir(DV_INSTALL_LIBDIR);
    const fs::path module = prefix / libdir / "drumvale" / rtaudiomodule::kFileName;
    found.path = module.string();
    if (exe.parent_path().filename() != "bin") {
        struct stat st
        {};
        if (::lstat(found.path.c_str(), &st) == 0)
            found.why = "the program at " + exe.string() + " is not in a folder named bin";
        return found;
    }
    // An absolute LIBDIR (set when the build was configured) is checked from the root down.
    fs::path at = libdir.is_absolute() ? fs::path("/") : prefix;
    foundation::UniqueFd folder(::open(at.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        found.why = at.string() + ": " + std::strerror(errno);
        return found;
    }
    if (std::string why = untrusted(folder.get(), at.string(), holdsOnly); !why.empty()) {
        found.why = std::move(why);
        return found;
    }
    for (const fs::path& part : (libdir.relative_path() / "drumvale")) {
        if (part.empty() || part == ".") continue;
        at /= part;
        if (part == "..") {
            found.why = at.string() + " climbs out of the folder it is in";
            return found;
        }
        foundation::UniqueFd next(
            ::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            const int error = errno;
            if (error != ENOENT)
                found.why = unopenable(folder.get(), part.string(), at.string(), error, true);
            return found;
        }
        if (std::string why = untrusted(next.get(), at.string(), holdsOnly); !why.empty()) {
            found.why = std::move(why);
            return found;
        }
        folder = std::move(next);
    }
    // Not blocking: a pipe under the module's name would hold the open until someone wrote to it.
    foundation::UniqueFd file(
        ::openat(folder.get(), rtaudiomodule::kFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        if (error != ENOENT)
            found.why = unopenable(folder.get(), rtaudiomodule::kFileName, found.path, error, false);
        return found;
    }
    struct stat st
    {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        found.why = found.path + " is not a plain file";
        return found;
    }
    if (std::string why = untrusted(file.get(), found.path, holdsOnly); !why.empty()) {
        found.why = std::move(why);
        return found;
    }
    found.file = std::move(file);
    return found;
}

// The module the build tree made, when the program at `exe` still sits in that tree.
std::optional<std::string> builtModuleFor(const std::filesystem::path& exe)
{
    // The tree's folder is compared component by component, links resolved as far as the folder still
    // exists, so "/build-old" is not inside "/build".
    std::error_code ec;
    const std::filesystem::path tree = std::filesystem::weakly_canonical(DV_BUILD_TREE, ec);
    if (ec) return std::nullopt;
    const std::filesystem::path where = exe.lexically_normal();
    const auto [treeEnd, whereAt] = std::mismatch(tree.begin(), tree.end(), where.begin(), where.end());
    if (treeEnd == tree.end() && whereAt != where.end()) return std::string(DV_RTAUDIO_MODULE_BUILT);
    return std::nullopt;
}

// The module's entry point in the library `handle`; null (and the library closed, the reason added to
// `errors`) when it has none.
rtaudiomodule::CreateFunction entryIn(void* handle, const std::string& path, std::string& errors)
{
    if (handle == nullptr) {
        const char* error = ::dlerror();
        errors += std::string(errors.empty() ? "" : "; ") + (error != nullptr ? error : path.c_str());
        return nullptr;
    }
    if (void* symbol = ::dlsym(handle, rtaudiomodule::kCreateSymbol))
        return reinterpret_cast<rtaudiomodule::CreateFunction>(symbol);
    errors += std::string(errors.empty() ? "" : "; ") + path + ": no " + rtaudiomodule::kCreateSymbol;
    ::dlclose(handle);
    return nullptr;
}

// The module's entry point, loaded on the first call (and kept: the module is never unloaded); null, said
// once in the log, when it cannot be loaded, and the device then finds no sound system. An installed
// module is loaded through the descriptor it was checked on, so a file put in its place after the check
// is never the one loaded. any thread
rtaudiomodule::CreateFunction moduleEntry()
{
    static const rtaudiomodule::CreateFunction entry = []() -> rtaudiomodule::CreateFunction {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec || !exe.is_absolute()) {
            foundation::logMessage("The sound system's module could not be looked for: the program's own "
                                   "place is unknown: no sound device can open");
            return nullptr;
        }
        std::string errors;
        const InstalledModule installed = openInstalled(exe, &RtAudioDevice::groupHoldsOnly);
        if (installed.file.get() >= 0) {
            const std::string through = "/proc/self/fd/" + std::to_string(installed.file.get());
            if (const auto create =
                    entryIn(::dlopen(through.c_str(), RTLD_NOW | RTLD_LOCAL), installed.path, errors))
                return create;
        } else if (!installed.why.empty()) {
            foundation::logMessage("The sound system's module %s is not loaded: %s", installed.path.c_str(),
                                   installed.why.c_str());
            errors = installed.path + " refused";
        }
        if (const std::optional<std::string> built = builtModuleFor(exe)) {
            if (const auto create = entryIn(::dlopen(built->c_str(), RTLD_NOW | RTLD_LOCAL), *built, errors))
                return create;
        }
        if (errors.empty()) errors = "none beside the program, and it is not in the build tree that made it";
        foundation::logMessage("The sound system's module could not be loaded (%s): no sound device can open",
                               errors.c_str());
        return nullptr;
    }();
    return entry;
}

} // namespace

struct RtAudioDevice::Impl
{
    std::vector<rtaudiomodule::System> systems; // to try, in order
    std::unique_ptr<AudioDevice> device;        // the module's, made on first use
    bool tried = false;

    // The module's device; null when the module cannot be loaded. main thread
    AudioDevice* get()
    {
        if (!tried) {
            tried = true;
            if (const rtaudiomodule::CreateFunction create = moduleEntry())
                device.reset(create(systems.data(), static_cast<int>(systems.size()), &kHooks));
        }
        return device.get();
    }
};

RtAudioDevice::RtAudioDevice(std::optional<System> only) : m_impl(std::make_unique<Impl>())
{
    for (System system : kSystemOrder)
        if (!only || *only == system) m_impl->systems.push_back(static_cast<rtaudiomodule::System>(system));
}

std::optional<RtAudioDevice::System> RtAudioDevice::systemNamed(std::string_view name)
{
    const std::string n = lower(std::string(name));
    if (n == "pulse") return System::Pulse;
    if (n == "alsa") return System::Alsa;
    if (n == "jack") return System::Jack;
    return std::nullopt;
}

bool RtAudioDevice::groupHoldsOnly(gid_t group, uid_t owner)
{
    std::vector<char> groupRoom;
    struct group entry
    {};
    struct group* found = nullptr;
    const int groupError = withRoom(groupRoom, [&](char* room, std::size_t size) {
        return ::getgrgid_r(group, &entry, room, size, &found);
    });
    if (groupError != 0 || found == nullptr) return false;
    if (entry.gr_mem != nullptr && entry.gr_mem[0] != nullptr) {
        std::vector<char> ownerRoom;
        struct passwd ownerEntry
        {};
        struct passwd* ownerFound = nullptr;
        const int ownerError = withRoom(ownerRoom, [&](char* room, std::size_t size) {
            return ::getpwuid_r(owner, &ownerEntry, room, size, &ownerFound);
        });
        if (ownerError != 0 || ownerFound == nullptr) return false;
        for (char** member = entry.gr_mem; *member != nullptr; ++member)
            if (std::strcmp(*member, ownerEntry.pw_name) != 0) return false;
    }
    // The accounts whose primary group it is are not in its member list: every account is read. The
    // password database keeps one place in its walk for the whole process, so one thread at a time walks it.
    static std::mutex walking;
    const std::lock_guard lock(walking);
    std::vector<char> accountRoom;
    bool alone = true;
    ::setpwent();
    for (;;) {
        struct passwd account
        {};
        struct passwd* next = nullptr;
        const int error = withRoom(accountRoom, [&](char* room, std::size_t size) {
            return ::getpwent_r(&account, room, size, &next);
        });
        if (error == ENOENT || (error == 0 && next == nullptr)) break;
        // An account that cannot be read might be one whose primary group it is.
        if (error != 0 || (account.pw_gid == group && account.pw_uid != owner)) {
            alone = false;
            break;
        }
    }
    ::endpwent();
    return alone;
}

std::vector<std::string> RtAudioDevice::modulePathsFor(const std::string& program, GroupHoldsOnly holdsOnly)
{
    std::vector<std::string> paths;
    const std::filesystem::path exe(program);
    if (!exe.is_absolute()) return paths;
    if (const InstalledModule installed = openInstalled(exe, holdsOnly); installed.file.get() >= 0)
        paths.push_back(installed.path);
    if (std::optional<std::string> built = builtModuleFor(exe)) paths.push_back(std::move(*built));
    return paths;
}

std::string RtAudioDevice::installedModuleRefusal(const std::string& program, GroupHoldsOnly holdsOnly)
{
    const std::filesystem::path exe(program);
    return exe.is_absolute() ? openInstalled(exe, holdsOnly).why : std::string();
}

bool RtAudioDevice::loadModule()
{
    return moduleEntry() != nullptr;
}

RtAudioDevice::~RtAudioDevice()
{
    close();
}

PortKind RtAudioDevice::outputKindFromName(const std::string& name)
{
    const std::string n = lower(name);
    if (contains(n, "bluez") || contains(n, "bluetooth") || contains(n, "a2dp"))
        return PortKind::BluetoothA2DP;
    if (contains(n, "hfp") || contains(n, "hsp")) return PortKind::BluetoothHFP;
    if (contains(n, "usb")) return PortKind::USBAudio;
    if (contains(n, "raop")) return PortKind::NetworkOutput; // PulseAudio's network audio sinks
    if (contains(n, "hdmi") || contains(n, "displayport")) return PortKind::HDMI;
    if (contains(n, "headphone") || contains(n, "headset")) return PortKind::Headphones;
    if (contains(n, "line")) return PortKind::LineOut;
    return PortKind::BuiltInSpeaker;
}

PortKind RtAudioDevice::inputKindFromName(const std::string& name)
{
    const std::string n = lower(name);
    if (contains(n, "bluez") || contains(n, "bluetooth") || contains(n, "hfp")) return PortKind::BluetoothHFP;
    if (contains(n, "usb")) return PortKind::USBAudio;
    if (contains(n, "headset")) return PortKind::HeadsetMic;
    if (contains(n, "line")) return PortKind::LineIn;
    return PortKind::BuiltInMic;
}

DeviceDescription RtAudioDevice::probe()
{
    AudioDevice* device = m_impl->get();
    return device != nullptr ? device->probe() : DeviceDescription{};
}

Status RtAudioDevice::open(const DeviceConfig& config, DeviceCallback& callback)
{
    AudioDevice* device = m_impl->get();
    return device != nullptr ? device->open(config, callback) : kErrNoDevice;
}

Status RtAudioDevice::start()
{
    return m_impl->device ? m_impl->device->start() : kErrUninitialized;
}

Status RtAudioDevice::stop()
{
    return m_impl->device ? m_impl->device->stop() : kNoErr;
}

void RtAudioDevice::close()
{
    if (m_impl->device) m_impl->device->close();
}

bool RtAudioDevice::isOpen() const
{
    return m_impl->device && m_impl->device->isOpen();
}

bool RtAudioDevice::isRunning() const
{
    return m_impl->device && m_impl->device->isRunning();
}

DeviceDescription RtAudioDevice::description() const
{
    return m_impl->device ? m_impl->device->description() : DeviceDescription{};
}

} // namespace audio
