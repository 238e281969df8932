#pragma once
// The machine's sound system through RtAudio: PulseAudio (and PipeWire through it) first, then ALSA, then
// JACK (or only the one system named); one duplex stream (output-only when there is no input) of 16-bit
// interleaved stereo. Port kinds are read from the device names (Bluetooth, USB, HDMI, headphones; otherwise
// the built-in ones). RtAudio itself is in a module loaded on the first probe or open (RtAudioModule.h), so
// a program that never opens a real device never loads it; when the module cannot be loaded, the device
// finds no sound system.
#include "platform/audio/AudioDevice.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace audio {

class RtAudioDevice final : public AudioDevice
{
public:
    // The sound systems it may use, tried in this order.
    enum class System { Pulse = 0, Alsa = 1, Jack = 2 }; // the module's numbers
    static constexpr System kSystemOrder[] = {System::Pulse, System::Alsa, System::Jack};

    // Every system in kSystemOrder, or only `only`.
    explicit RtAudioDevice(std::optional<System> only = std::nullopt);
    ~RtAudioDevice() override;
    RtAudioDevice(const RtAudioDevice&) = delete;
    RtAudioDevice& operator=(const RtAudioDevice&) = delete;

    DeviceDescription probe() override;
    Status open(const DeviceConfig& config, DeviceCallback& callback) override;
    Status start() override;
    Status stop() override;
    void close() override;
    bool isOpen() const override;
    bool isRunning() const override;
    DeviceDescription description() const override;

    // The port kind a device name suggests. any thread
    static PortKind outputKindFromName(const std::string& name);
    static PortKind inputKindFromName(const std::string& name);
    // The system a name chooses ("pulse", "alsa", "jack", in any case); none for any other. any thread
    static std::optional<System> systemNamed(std::string_view name);
    // Loads the RtAudio module if it is not yet loaded; false when it cannot be (the log says why). any
    // thread
    static bool loadModule();
    // Whether the group `group` holds no account but `owner`: no other account has it as its primary group
    // and its member list is empty or names only `owner`. A folder or file such a group may write is as
    // much its owner's as one only the owner may write (many desktops give each user a group of their own
    // and leave what they make writable by it). any thread
    using GroupHoldsOnly = bool (*)(gid_t group, uid_t owner);
    // The system's answer, from the group and password databases; false for a group with no entry. any
    // thread
    static bool groupHoldsOnly(gid_t group, uid_t owner);
    // Where the program at `program` (an absolute path without links, as /proc/self/exe names it) may
    // load the module from, found from its own place only. Beside an installed program: PREFIX/bin/x loads
    // PREFIX/LIBDIR/drumvale/<module>, when that file and every folder from it up to PREFIX belong to root
    // or to this user and no one else may write them (their group only when `holdsOnly` says it holds
    // only their owner), none of them a link: anyone else able to change one could make the program run
    // their code (a copy unpacked in a folder everyone may write, say). And, while the program still sits
    // in the build tree that made it, where that build put the module. A program moved out of its build
    // tree never looks in it: by then that folder may be gone and anyone's to make again. any thread
    static std::vector<std::string> modulePathsFor(const std::string& program,
                                                   GroupHoldsOnly holdsOnly = &groupHoldsOnly);
    // Why the module beside the program at `program` is not loaded although there is one (the folder or
    // file that others may change and how to stop them, or the program not in a folder named bin); empty
    // when it is loaded or when there is none. any thread
    static std::string installedModuleRefusal(const std::string& program,
                                              GroupHoldsOnly holdsOnly = &groupHoldsOnly);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace audio
