/*
 * Turns a change of audio route into live engine state, and saves projects by path or by typed
 * name. updateAudioRoute reads the session's route, has dvroute classify it, stores the microphone
 * and speaker states in the live setup, ends recordings the change breaks, and then lets dvroute
 * decide whether the audio session is rebuilt. The accessors hand out an injected service when
 * there is one and otherwise the application's own object. RemoteIO has no such fallback, so it
 * must be set in the services before a route is handled.
 */
#include "Common/Core/Dispatcher/BaseDispatcher.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/Dispatcher/DVAudioRoute.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/Services/Analytics/Analytics.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtils.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

void post(const char* name)
{
    foundation::NotificationCenter::defaultCenter().post(name);
}

} // namespace

std::optional<std::string> projectPathForName(const std::string& name)
{
    if (!foundation::isPlainFileName(name)) return std::nullopt;
    const ConstStrings& s = ConstStrings::sharedString();
    const fs::path relative =
        fs::path(s.userLibraryFolderName()) / s.projectFolderName() / (name + "." + s.projectPathExtV2());
    // The name is one plain component, so this holds; checked once more on the final path, so that no
    // later change of the rules above can write outside the projects folder.
    const fs::path folder =
        (fs::path(s.userContentPath()) / s.userLibraryFolderName() / s.projectFolderName())
            .lexically_normal();
    // lexically_normal works on the text alone, so the project file need not exist yet. For the
    // name Beat the target's parent equals the folder, while a name that added a directory level
    // would give a different parent.
    const fs::path target = (fs::path(s.userContentPath()) / relative).lexically_normal();
    if (target.parent_path() != folder) return std::nullopt;
    return relative.string();
}

BaseDispatcher::BaseDispatcher(DispatcherServices services) : m_services(std::move(services)) {}

ProjectInfo& BaseDispatcher::info() const
{
    return m_services.projectInfo != nullptr ? *m_services.projectInfo : ProjectInfo::get();
}

SessionMgr& BaseDispatcher::session() const
{
    // The application's session as it is now: a start after a quit in the same process makes a new one.
    return m_services.session != nullptr ? *m_services.session : createSessionMgr();
}

AudioEngine& BaseDispatcher::voices() const
{
    return m_services.voices != nullptr ? *m_services.voices : AudioEngine::get();
}

void BaseDispatcher::stopAllVoices()
{
    voices().stopAllVoices(-1);
}

int BaseDispatcher::numVoicesActive() const
{
    return voices().getNumVoicesActive(-1);
}

void BaseDispatcher::updateAudioRoute()
{
    audio::AudioSession& device = remoteIO().session();
    const audio::RouteDescription route = device.currentRoute();
    ProjectInfo& live = info();
    // The old states are taken before the setters below overwrite them. Read later, old and new
    // would be equal, and an arriving Bluetooth device or a move to the receiver would cause no
    // restart.
    const std::int32_t oldMic = live.getInputState();
    const Audio::eSpeakerState oldSpeaker = live.getSpeakerState();

    const dvroute::RouteState state = dvroute::classifyRoute(route);
    if (state.multipleOutputs) foundation::logMessage("MULTIPLE OUTPUTS!!!!!!");
    if (state.multipleInputs) foundation::logMessage("MULTIPLE INPUTS!!!!!!");

    // Port names often carry the owner's name ("Anna's headphones"): usage reports get the types only.
    Analytics::ParamMap params;
    // inputClassified is set only when the route has a first input, so front() has an element
    // here; with a Bluetooth output the report carries no input type.
    if (state.inputClassified)
        params[kALAUDIOIO_RouteChanged_InputType] = dvroute::portTypeName(route.inputs.front().kind);
    if (!route.outputs.empty())
        params[kALAUDIOIO_RouteChanged_OutputType] = dvroute::portTypeName(route.outputs.front().kind);
    Analytics::passCheckpoint(kALAUDIOIO_RouteChanged, params);

    live.setInputState(state.mic);
    live.setSpeakerState(state.speaker);
    live.setMicrophoneAvailable(dvroute::isInputUsable(state.mic));
    live.getMetronome().changeSpeaker(state.speaker);

    // Must follow the setters, because updateStatusForRecording picks its notification from the
    // speaker state just stored.
    updateStatusForRecording();
    // Concerns recorder groups and goes through a virtual hook, which does nothing unless a
    // subclass overrides it.
    if (session().IsRecording() && state.mic == dvroute::kMicBluetooth &&
        session().GetGroupMode(session().GetSelectedGroup()) == eGroupDataModeRecorder)
        stopRecordSync();
    if (state.mic == dvroute::kMicBluetooth) post(kBluetoothConnected);

    const dvroute::RestartDecision decision{oldMic, state.mic, oldSpeaker, state.speaker,
                                            live.isSessionRestartNeeded()};
    if (dvroute::shouldRestartSession(decision)) {
        foundation::logMessage("Restart AudioSession with micState = %i, speakerState = %i", state.mic,
                               static_cast<int>(state.speaker));
        remoteIO().resetSession(true);
    } else {
        foundation::logMessage("Skip Audio Session Restart with micState = %i, speakerState = %i due to "
                               "unnecessary change",
                               state.mic, static_cast<int>(state.speaker));
    }
    // Armed for the next update only: a session rebuilt just now is not rebuilt again.
    if (device.sampleRate() < kMinimumSessionRate) live.setSessionRestartNeeded(true);
    // The arrival has already caused a restart above; while the app is inactive a further one is
    // armed for the next route update. Without screens the activity is unknown and this line arms
    // nothing.
    if (dvroute::bluetoothArrived(decision) && screens() != nullptr && !screens()->isAppActive())
        live.setSessionRestartNeeded(true);

    // Read last, so that after a reset the latency is that of the rebuilt session.
    session().SetOutputLatency(device.outputLatency());
}

void BaseDispatcher::updateStatusForRecording()
{
    if (!session().IsRecordingAudioStream()) return;
    session().StopRecording(false);
    // The receiver counts as internal here: whatever is not kSpeakerExternal posts
    // kInternalSpeakerUsed.
    post(info().getSpeakerState() == Audio::kSpeakerExternal ? kExternalSpeakerUsed : kInternalSpeakerUsed);
}

void BaseDispatcher::updateInterAppTransport()
{
    // An empty callback ends the call here, just as an empty answer does below, so observers hear
    // nothing.
    if (!m_services.hostTransport) return;
    const std::optional<HostTransportState> state = m_services.hostTransport();
    if (!state) return;
    foundation::Dictionary userInfo;
    userInfo.set(kInterAppPlayingKey, state->playing);
    userInfo.set(kInterAppRecordingKey, state->recording);
    foundation::NotificationCenter::defaultCenter().postOnMainThread(
        foundation::Notification{kInterAppTransportChanged, nullptr, {}, std::move(userInfo)});
}

bool BaseDispatcher::saveProject(const std::string& path)
{
    return ProjectIO().saveProjectAs(path);
}

bool BaseDispatcher::saveProjectByName(const std::string& name)
{
    const std::optional<std::string> path = projectPathForName(name);
    if (!path) {
        foundation::logMessage("Refused project name for saving: not a plain file name");
        return false;
    }
    return saveProject(*path);
}
