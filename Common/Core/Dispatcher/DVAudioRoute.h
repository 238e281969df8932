#pragma once
// The engine's reading of an audio route: where the sound goes (the speaker state the metronome follows)
// and which input may be recorded (the microphone state the record screens follow), and whether a change
// of route needs the audio session rebuilt. Pure functions; any thread.
#include "Common/AudioEngine/ChannelClasses/SpeakerState.h"
#include "platform/audio/AudioDevice.h"

#include <cstdint>

namespace dvroute {

// The live setup's microphone states (ProjectInfo::getInputState).
enum MicState : std::int32_t {
    kMicNoInput = 1,
    kMicBuiltIn = 2,
    kMicExternal = 3,  // line in, headset microphone, USB
    kMicBluetooth = 4, // a Bluetooth device holds the route; its microphone is not used
};

struct RouteState
{
    Audio::eSpeakerState speaker = Audio::kSpeakerBuiltIn;
    std::int32_t mic = kMicNoInput;
    // The first input was classified (a Bluetooth output leaves the inputs unread).
    bool inputClassified = false;
    bool multipleOutputs = false;
    bool multipleInputs = false;
};

// Only the first port of each list counts.
RouteState classifyRoute(const audio::RouteDescription& route);
Audio::eSpeakerState speakerStateFor(audio::PortKind output);
bool isBluetoothOutput(audio::PortKind output);
std::int32_t micStateFor(audio::PortKind input);
// An input may be recorded: neither no input nor Bluetooth.
bool isInputUsable(std::int32_t mic);
// The port type as usage reports name it (never the port's own name, which may carry the owner's name).
const char* portTypeName(audio::PortKind kind);

struct RestartDecision
{
    std::int32_t oldMic = kMicNoInput;
    std::int32_t newMic = kMicNoInput;
    Audio::eSpeakerState oldSpeaker = Audio::kSpeakerBuiltIn;
    Audio::eSpeakerState newSpeaker = Audio::kSpeakerBuiltIn;
    bool restartArmed = false; // the live setup's needsSessionRestart
};

// A Bluetooth device came: the microphone state became Bluetooth.
bool bluetoothArrived(const RestartDecision& d);
// The session is rebuilt when the route moved to the receiver, a Bluetooth device came or went, an input
// appeared, or an earlier update armed a restart. The receiver counts only when the speaker state changes:
// a rebuild may itself report the same route again, which must not rebuild once more.
bool shouldRestartSession(const RestartDecision& d);

} // namespace dvroute
