// What the application delegate does between launch and exit: the life-cycle handlers, the reaction to
// routing changes, the URLs that open the program and the one-time project recovery alert.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Main/BaseAppDelegate.h"
#include "Common/ProjectIO/DVAlertService.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "Common/Services/SoundPacks/AppStoreCacheManager.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Services/SoundPacks/StoreKitInterface.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

bool BaseAppDelegate::engineShouldStopNow() const
{
    return engineShouldStop(routingState(), m_session.IsPlaying(), m_session.IsRecording());
}

void BaseAppDelegate::endBackgroundSave()
{
    if (m_saveInBGTask == ui::kInvalidBackgroundTask) return;
    ui::Application::shared().endBackgroundTask(m_saveInBGTask);
    m_saveInBGTask = ui::kInvalidBackgroundTask;
}

bool BaseAppDelegate::saveWorkingCopy()
{
    // ProjectIO writes a temporary file beside the working copy, flushes it and renames it over the old
    // one, so an interrupted save leaves the previous copy whole.
    ProjectIO io;
    const bool ok = io.saveTmpProject();
    if (!ok) foundation::logString(io.saveFailureMessage());
    return ok;
}

void BaseAppDelegate::stopAllVoices()
{
    AudioEngine::get().stopAllVoices(-1);
}

void BaseAppDelegate::didBecomeActive(ui::Application&)
{
    m_appIsActive = true;
    CoreDataManager::sharedInstance().spawnAppGroupUpdateTask();
    importWaveOrProject();
    correctProjectExtensions();
    m_session.SetLinkActive(true);
    updateAudioRoute();
    appnote::post(appnote::kAppWillGoForeground);
}

void BaseAppDelegate::willResignActive(ui::Application&)
{
    // A background save still running belongs to an earlier departure; it is not waited for any more.
    endBackgroundSave();
    if (engineShouldStopNow()) stopPlaying();
    m_session.StuffMidiBuffers(kMIDIBufferStuffEventHeavy);
    m_appIsActive = false;
}

void BaseAppDelegate::didEnterBackground(ui::Application& app)
{
    appnote::post(appnote::kAppWillGoBackground);
    if (engineShouldStopNow()) {
        m_session.StopPlaying();
        stopAudioSession(true);
        m_session.SetLinkActive(false);
    }
    m_saveInBGTask = app.beginBackgroundTask(
        [this] { foundation::RunLoop::main().post([this] { endBackgroundSave(); }); });
    const ui::BackgroundTaskId task = m_saveInBGTask;
    // Queued: it runs after this handler has returned. Quitting waits for the task, so the save is never
    // cut off by the process ending.
    foundation::RunLoop::main().post([this, task] {
        saveWorkingCopy();
        if (engineShouldStopNow()) stopAllVoices();
        if (m_saveInBGTask == task) endBackgroundSave();
    });
    foundation::UserDefaults::standard().synchronize();
    m_session.StuffMidiBuffers(kMIDIBufferStuffEventHeavy);
}

void BaseAppDelegate::willEnterForeground(ui::Application&)
{
    updateAppStoreCache();
    m_session.Enable3DTouch(has3DTouch());
    refreshProjectBrowser();
    startAudioSession(true);
    appnote::post(appnote::kAppWillGoForeground);
}

void BaseAppDelegate::updateAppStoreCache()
{
    ExpansionManager::sharedManager().storeKit().cacheManager().updateAppStoreCache();
}

void BaseAppDelegate::willTerminate(ui::Application&)
{
    // The queued background save has run by now (the application runs the loop once before this call);
    // a pending task only means it is still writing, which the application waits for.
    closeApplication();
}

void BaseAppDelegate::didReceiveMemoryWarning(ui::Application&)
{
    // Left behind for the next start in case the warning ends in the process being killed.
    m_session.DumpUndoStackStats();
    deleteUnusedSamples();
    saveWorkingCopy();
}

void BaseAppDelegate::routingStateChanged()
{
    const RoutingState routing = routingState();
    m_session.SetRoutingConnected(routing.hostConnected);
    const bool background = ui::Application::shared().state() == ui::ApplicationState::Background;
    if (background && !routing.connected && !routing.activeMember) {
        m_session.StopPlaying();
        stopAllVoices();
        stopPlaying();
        stopAudioSession(true);
    }
    interAppAudioDisconnected();
}

void BaseAppDelegate::requestRecordPermission(std::function<void(bool)> done)
{
    RemoteIO::get().session().requestRecordPermission([done = std::move(done)](bool granted) {
        // The answer may come on another thread; the alert and the caller belong to the main thread.
        foundation::RunLoop::main().post([done, granted] {
            if (!granted)
                DVAlertService::raise(
                    "Warning",
                    "Microphone is disabled for Drumvale. Enable the microphone on Settings -> "
                    "Privacy -> Microphone section.",
                    "OK");
            if (done) done(granted);
        });
    });
}

bool BaseAppDelegate::openURL(ui::Application&, const std::string& url)
{
    if (handleSoundCloudURL(url)) return true;
    if (handleMigrateURL(url)) return true;
    foundation::logMessage("Opened URL not handled (scheme %s)", url.substr(0, url.find(':')).c_str());
    return true;
}

bool BaseAppDelegate::handleSoundCloudURL(const std::string& url)
{
    if (!isSoundCloudCallbackURL(url, SoundCloudWebManager::kCallbackURL)) return false;
    SoundCloudWebManager::sharedSC().handleAuthorizationCallback(url);
    return true;
}

bool BaseAppDelegate::handleMigrateURL(const std::string& url)
{
    if (!isMigrateURL(url)) return false;
    refreshProjectBrowser();
    return true;
}

void BaseAppDelegate::refreshProjectBrowser()
{
    appnote::post(appnote::kDrumvale1MigrationFinished);
}

void BaseAppDelegate::correctProjectExtensions()
{
    const auto names = ProjectIO::correctDVAL2ProjectExtensions();
    if (!names || names->empty()) return;
    DVAlertService::raise("Project Recovered", projectRecoveryMessage(*names), "OK");
}

ui::OrientationMask BaseAppDelegate::supportedInterfaceOrientations(ui::Application&, ui::Window*)
{
    return padOrientations(m_routing != nullptr, routingState(), false);
}
