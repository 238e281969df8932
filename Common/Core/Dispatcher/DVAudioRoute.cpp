/*
 * Maps the ports of an audio route to speaker and microphone states, and decides whether going
 * from the old pair of states to the new one needs a session rebuild. classifyRoute looks at the
 * output first, because a Bluetooth output settles the microphone state as well. Its result, next
 * to the earlier states, fills the RestartDecision that shouldRestartSession judges. Nothing is
 * kept between calls.
 */
#include "Common/Core/Dispatcher/DVAudioRoute.h"

namespace dvroute {

using audio::PortKind;

bool isBluetoothOutput(PortKind output)
{
    return output == PortKind::BluetoothA2DP || output == PortKind::BluetoothLE ||
           output == PortKind::BluetoothHFP;
}

Audio::eSpeakerState speakerStateFor(PortKind output)
{
    switch (output) {
    case PortKind::LineOut:
    case PortKind::Headphones:
    case PortKind::BluetoothA2DP:
    case PortKind::BluetoothLE:
    case PortKind::BluetoothHFP:
    case PortKind::HDMI:
    case PortKind::USBAudio:
        return Audio::kSpeakerExternal;
    case PortKind::BuiltInReceiver:
        return Audio::kSpeakerReceiver;
    default:
        // The built-in speaker, a network sink, and anything unknown.
        return Audio::kSpeakerBuiltIn;
    }
}

std::int32_t micStateFor(PortKind input)
{
    switch (input) {
    case PortKind::BuiltInMic:
        return kMicBuiltIn;
    case PortKind::LineIn:
    case PortKind::HeadsetMic:
    case PortKind::USBAudio:
        return kMicExternal;
    case PortKind::BluetoothHFP:
        return kMicBluetooth;
    // The A2DP and LE Bluetooth kinds end here too: as inputs, only HFP maps to kMicBluetooth.
    default:
        return kMicNoInput;
    }
}

bool isInputUsable(std::int32_t mic)
{
    return mic != kMicNoInput && mic != kMicBluetooth;
}

RouteState classifyRoute(const audio::RouteDescription& route)
{
    RouteState state;
    state.multipleOutputs = route.outputs.size() > 1;
    if (!route.outputs.empty()) {
        const PortKind out = route.outputs.front().kind;
        state.speaker = speakerStateFor(out);
        // An A2DP output with a built-in microphone as input gives mic 4 and the external speaker
        // state, and leaves inputClassified and multipleInputs false, since the branch below is
        // skipped.
        if (isBluetoothOutput(out)) state.mic = kMicBluetooth;
    }
    if (state.mic != kMicBluetooth) {
        state.multipleInputs = route.inputs.size() > 1;
        if (!route.inputs.empty()) {
            state.mic = micStateFor(route.inputs.front().kind);
            state.inputClassified = true;
        }
    }
    return state;
}

const char* portTypeName(PortKind kind)
{
    switch (kind) {
    case PortKind::BuiltInMic:
        return "BuiltInMic";
    case PortKind::HeadsetMic:
        return "HeadsetMic";
    case PortKind::LineIn:
        return "LineIn";
    case PortKind::USBAudio:
        return "USBAudio";
    case PortKind::BuiltInSpeaker:
        return "BuiltInSpeaker";
    case PortKind::BuiltInReceiver:
        return "BuiltInReceiver";
    case PortKind::Headphones:
        return "Headphones";
    case PortKind::LineOut:
        return "LineOut";
    case PortKind::HDMI:
        return "HDMI";
    case PortKind::BluetoothA2DP:
        return "BluetoothA2DPOutput";
    case PortKind::BluetoothLE:
        return "BluetoothLE";
    case PortKind::BluetoothHFP:
        return "BluetoothHFP";
    case PortKind::NetworkOutput:
        return "NetworkOutput";
    case PortKind::Other:
        break;
    }
    // Reached by Other and by a value outside the enumerators. The switch has no default, so
    // compilers can warn when a new kind lacks a name.
    return "Other";
}

bool bluetoothArrived(const RestartDecision& d)
{
    return d.newMic == kMicBluetooth && d.oldMic != kMicBluetooth;
}

bool shouldRestartSession(const RestartDecision& d)
{
    const bool toReceiver =
        d.newSpeaker == Audio::kSpeakerReceiver && d.oldSpeaker != Audio::kSpeakerReceiver;
    // Microphone states going from 1 to 2 mean an input appeared, and from 4 to 2 that Bluetooth
    // went; both rebuild. Going from 2 to 3 rebuilds only if the sound also moved to the receiver
    // or a restart is armed.
    const bool inputAppeared = d.oldMic == kMicNoInput && d.newMic != kMicNoInput;
    const bool bluetoothWent = d.oldMic == kMicBluetooth && d.newMic != kMicBluetooth;
    return toReceiver || bluetoothArrived(d) || inputAppeared || bluetoothWent || d.restartArmed;
}

} // namespace dvroute
