#pragma once
// The boundary between the device layer and its RtAudio module, libdrumvale-rtaudio.so, which the program
// loads only when a real sound device is probed or opened. RtAudio and what it links (PulseAudio with its
// X11, D-Bus and codec libraries, ALSA, JACK) are three dozen shared libraries that the mixdown, --info and
// every run on the null device never use, and a program that links them pays for loading them at each
// start. The module links nothing of ours: what it needs of the program comes in through Hooks.
#include "platform/audio/AudioDevice.h"

#include <cstdint>
#include <string>

namespace audio::rtaudiomodule {

struct Hooks
{
    std::uint64_t (*now)() noexcept = nullptr; // hosttime::now
    PortKind (*outputKind)(const std::string& name) = nullptr;
    PortKind (*inputKind)(const std::string& name) = nullptr;
};

// The systems a device tries, in the order given; the module leaves out those its RtAudio lacks.
enum class System : int { Pulse = 0, Alsa = 1, Jack = 2 };

// The module's one entry point: a new device (the caller owns it) trying `count` systems from `systems`.
// `hooks` must outlive the device.
using CreateFunction = AudioDevice* (*)(const System* systems, int count, const Hooks* hooks);
inline constexpr const char* kCreateSymbol = "drumvale_rtaudio_create";
inline constexpr const char* kFileName = "libdrumvale-rtaudio.so";

} // namespace audio::rtaudiomodule
