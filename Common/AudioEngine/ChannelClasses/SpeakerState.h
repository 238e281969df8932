#pragma once

#include <cstdint>

namespace Audio {
// Where the output sound goes, as the route handling reports it.
enum eSpeakerState : std::int32_t {
    kSpeakerBuiltIn = 0,  // the built-in speaker (and wireless display mirroring)
    kSpeakerReceiver = 1, // the phone receiver
    kSpeakerExternal = 2, // line out, headphones, Bluetooth, HDMI or USB output
};
} // namespace Audio
