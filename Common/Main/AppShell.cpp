/*
 * Passes the screens' requests to the delegate, to its session or to process-wide singletons, and
 * keeps almost no state of its own. Transport calls go to the delegate, not straight to the
 * session, because the delegate prefers its device root when there is one. The current screen, the
 * last sampler page and the monitor switch live in the delegate's fields, so they are shared with
 * its other users. Screen moves and root lookups pass through requireRoot and need the device root
 * to exist; starting and stopping playback do not.
 */
#include "Common/Main/AppShell.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Main/BaseAppDelegate.h"
#include "Common/Main/SessionColorSource.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"

#include <cstdio>
#include <cstdlib>

// The delegate passes itself while its own constructor is still running, so its reference is only
// stored here and nothing is called on it.
AppShell::AppShell(BaseAppDelegate& delegate, SessionMgr& session)
    : m_delegate(delegate), m_colors(std::make_unique<SessionColorConnection>(session))
{}

// Defaulted here because the header only forward-declares SessionColorConnection, and unique_ptr
// needs the complete type to delete it.
AppShell::~AppShell() = default;

DVDispatcher& AppShell::dispatcher()
{
    return DVDispatcher::sharedInstance();
}

void AppShell::lockUI(bool locked)
{
    m_delegate.lockUI(locked);
}

void AppShell::refreshProjectTitle()
{
    m_delegate.refreshProjectTitle();
}

std::string AppShell::projectName() const
{
    return ProjectInfo::get().getProjectName();
}

bool AppShell::isContentDatabaseReady() const
{
    return m_delegate.isContentDatabaseReady();
}

void AppShell::loadRecentProject()
{
    m_delegate.loadWorkingCopy();
}

void AppShell::startPlaying()
{
    m_delegate.startPlaying();
}

void AppShell::stopPlaying()
{
    m_delegate.stopPlaying();
}

void AppShell::stopRecording()
{
    // With no recording there is nothing to end, and the toolbar keeps what it shows.
    if (m_delegate.session().IsRecording()) m_delegate.stopRecording();
}

void AppShell::routingPlayToggle()
{
    m_delegate.routingPlayToggle();
}

void AppShell::stuffMidiBuffers(kMIDIBufferStuffEvent event)
{
    m_delegate.session().StuffMidiBuffers(event);
}

DVTransportState AppShell::transportState() const
{
    SessionMgr& session = m_delegate.session();
    DVTransportState t;
    // The null test comes first: without a sequencer the state reads as not counting in, and the
    // other fields are still filled.
    t.countingIn = session.GetSequencer() != nullptr && session.GetSequencer()->getIsCountIn();
    t.musicTime = session.GetCurrMusicTime().Get();
    t.linkConnected = session.IsLinkConnected();
    t.playing = session.IsPlaying();
    return t;
}

void AppShell::requestRecordPermission(std::function<void(bool granted)> done)
{
    m_delegate.requestRecordPermission(std::move(done));
}

bool AppShell::assertBTRecordAvailability()
{
    return ProjectHelper::assertBTRecordAvailability(ProjectInfo::get().getInputState());
}

DVScreen AppShell::currentScreen() const
{
    return m_delegate.currentScreen;
}

void AppShell::setCurrentScreen(DVScreen screen)
{
    m_delegate.currentScreen = screen;
}

void AppShell::moveToScreen(DVScreen screen, bool animated)
{
    requireRoot().moveToScreen(screen, animated);
}

int AppShell::lastSamplerState() const
{
    return m_delegate.lastSamplerState;
}

void AppShell::setLastSamplerState(int page)
{
    // Every value except the record page is stored as the edit page, so an unknown number cannot
    // reach the field through this call.
    m_delegate.lastSamplerState = page == DVSamplerPageRecord ? DVSamplerPageRecord : DVSamplerPageEdit;
}

ui::View& AppShell::rootView()
{
    return rootController().view();
}

ui::ViewController& AppShell::rootController()
{
    return requireRoot();
}

DVBaseInputViewController* AppShell::groupPadsPage()
{
    return requireRoot().groupPadsPage();
}

DVRootBase& AppShell::requireRoot() const
{
    // The base delegate answers null here until a device delegate supplies its root. Callers get a
    // reference and cannot test for that, so the program stops with a message.
    DVRootBase* root = m_delegate.deviceRoot();
    if (root == nullptr) {
        std::fprintf(stderr, "drumvale: a screen asked for the root before the application made it\n");
        std::abort();
    }
    return *root;
}

DVDialogManager& AppShell::dialogManager()
{
    return m_delegate.dialogManager();
}

bool AppShell::isSomeDialogVisible() const
{
    return m_delegate.dialogManager().isSomeDialogVisible();
}

int AppShell::newThingsCount() const
{
    // Two new packs and three undiscovered features give 5.
    return ExpansionManager::sharedManager().newExpansionPacks() +
           static_cast<int>(DVFeatureManager::instance().undiscoveredFeatures().size());
}

int AppShell::peakVoiceCount()
{
    return AudioEngine::get().getPeakVoiceCount();
}

bool AppShell::freeMemoryMB(double megabytes, std::string* refusal)
{
    // Off the main thread this can block until the main run loop has done the purge, so the caller
    // must not hold anything the main thread is waiting for.
    return m_delegate.freeMemoryMB(megabytes, refusal);
}

void AppShell::stopAllVoices()
{
    m_delegate.stopAllVoices();
}

void AppShell::setIsMonitorOn(bool on)
{
    m_delegate.isMonitorOn = on;
}

void AppShell::loadAppStore(std::function<void()> finished)
{
    m_delegate.loadAppStore(std::move(finished));
}

void AppShell::closeAppStore()
{
    m_delegate.closeAppStore();
}
