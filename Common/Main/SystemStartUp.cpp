#include "Common/Main/SystemStartUp.h"

#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "platform/foundation/Log.h"

void SystemStartUp::startEngineSystem(SessionMgr& session)
{
    session.Initialize();
    sessionInitialized(session);
    CoreDataManager::sharedInstance().startUp();
    // Made at start-up, not when the sharing screen is first built: a client secret found in the
    // settings moves into the keyring now.
    SoundCloudWebManager::sharedSC();
    setupRoutingController();
    // The dispatcher's first use: it needs the sender port, and creating it prepares the project folders
    // and the metronome.
    updateAudioRoute();
    startAudioSession(true);
}

void SystemStartUp::updateAudioRoute()
{
    DVDispatcher::sharedInstance().updateAudioRoute();
}

void SystemStartUp::startAudioSession(bool startUnit)
{
    RemoteIO& io = RemoteIO::get();
    // A quit takes the session down (DVDispatcher::closeApp): a start after it in the same process sets it
    // up again, or no buffer would run and nothing the engine hands back would be released.
    if (!io.isInitialized() && !io.initializeSessionWithSampleRate(RemoteIO::kSessionSampleRate))
        foundation::logMessage("The audio session could not be set up");
    if (!io.startSession(startUnit)) foundation::logMessage("The audio session did not start");
}
