#include "platform/audio/RtAudioDevice.h"

#include "platform/audio/RtAudioModule.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <system_error>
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

// Where the running program may load the module from (RtAudioDevice::modulePathsFor).
std::vector<std::string> modulePaths()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return RtAudioDevice::modulePathsFor(exe.string());
}

// The module's entry point, loaded on the first call (and kept: the module is never unloaded); null, said
// once in the log, when it cannot be loaded, and the device then finds no sound system. any thread
rtaudiomodule::CreateFunction moduleEntry()
{
    static const rtaudiomodule::CreateFunction entry = []() -> rtaudiomodule::CreateFunction {
        std::string errors;
        for (const std::string& path : modulePaths()) {
            void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                const char* error = ::dlerror();
                errors += std::string(errors.empty() ? "" : "; ") + (error != nullptr ? error : path.c_str());
                continue;
            }
            if (void* symbol = ::dlsym(handle, rtaudiomodule::kCreateSymbol))
                return reinterpret_cast<rtaudiomodule::CreateFunction>(symbol);
            errors += std::string(errors.empty() ? "" : "; ") + path + ": no " + rtaudiomodule::kCreateSymbol;
            ::dlclose(handle);
        }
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

std::vector<std::string> RtAudioDevice::modulePathsFor(const std::string& program)
{
    std::vector<std::string> paths;
    const std::filesystem::path exe(program);
    if (!exe.is_absolute()) return paths;
    std::error_code ec;
    const std::filesystem::path installed =
        exe.parent_path().parent_path() / DV_INSTALL_LIBDIR / "drumvale" / rtaudiomodule::kFileName;
    if (std::filesystem::is_regular_file(installed, ec)) paths.push_back(installed.string());
    // Inside the build tree: the tree's folder is compared component by component, links resolved as
    // far as the folder still exists, so "/build-old" is not inside "/build".
    const std::filesystem::path tree = std::filesystem::weakly_canonical(DV_BUILD_TREE, ec);
    if (ec) return paths;
    const std::filesystem::path where = exe.lexically_normal();
    const auto [treeEnd, whereAt] = std::mismatch(tree.begin(), tree.end(), where.begin(), where.end());
    if (treeEnd == tree.end() && whereAt != where.end()) paths.emplace_back(DV_RTAUDIO_MODULE_BUILT);
    return paths;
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
