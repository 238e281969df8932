#pragma once
// What the two device roots (tablet and phone) have in common. The root's view holds every screen; until
// the screens exist it shows the content it is given (the controls gallery). When its view loads it asks
// for the microphone, and it loads the working copy once the content database is ready (at once when it
// already is, else on "DVCoreDataInitComplete"), unless the device root says not to. It drives the
// transport as the top toolbar will: start, stop, end a recording, then tell the routing hosts.
// Main thread only.
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

#include <functional>

class SessionMgr;

// The screen a device root shows in its main area.
enum DVScreen : int { DVScreenMenu = 0, DVScreenPerformance = 1, DVScreenMixer = 2 };

// What a root needs of the application delegate above it.
struct DVRootHooks
{
    // The delegate's microphone question; the root asks it with no answer handler.
    std::function<void(std::function<void(bool granted)>)> requestRecordPermission;
    std::function<bool()> isContentDatabaseReady;
    // Loads the working copy (the dispatcher's recent-project load).
    std::function<void()> loadRecentProject;
    // The play/stop state shown to routing hosts follows the transport.
    std::function<void()> routingPlayToggle;
    // The application delegate keeps the shown screen where every screen reads it.
    std::function<void(DVScreen)> setCurrentScreen;
    // Whether a modal dialog is up (presses under it do nothing).
    std::function<bool()> isSomeDialogVisible;
    // The peak number of voices since the previous read (reading resets it).
    std::function<int()> peakVoiceCount;
    // The badge of new things: new sound packs plus undiscovered features.
    std::function<int()> newThingsCount;
};

class DVRootBase : public ui::ViewController
{
public:
    DVRootBase(SessionMgr& session, DVRootHooks hooks, ui::Ref<ui::ViewController> content);
    ~DVRootBase() override;

    // The top toolbar's transport, which the application delegate's hooks reach.
    void startPlaying();
    void stopPlaying();
    void stopRecording();

    ui::ViewController* content() const { return m_content.get(); }
    bool recentProjectLoaded() const { return m_recentProjectLoaded; }

    void viewDidLoad() override;

protected:
    SessionMgr& session() { return m_session; }
    const DVRootHooks& hooks() const { return m_hooks; }
    // Whether the working copy should load now that the content database is ready.
    virtual bool shouldLoadRecentProject() const { return true; }
    // The content database is ready and the working copy, if it was to load, has loaded.
    virtual void contentDatabaseDidBecomeReady() {}

private:
    void contentDatabaseReady();

    SessionMgr& m_session;
    DVRootHooks m_hooks;
    ui::Ref<ui::ViewController> m_content;
    foundation::ObserverToken m_contentReadyObserver = foundation::kInvalidObserverToken;
    bool m_recentProjectLoaded = false;
};
