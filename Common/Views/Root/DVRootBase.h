#pragma once
// What the two device roots (tablet and phone) have in common. The root's view holds every screen; until
// the screens exist it shows the content it is given (the controls gallery). When its view loads it asks
// for the microphone, and it loads the working copy once the content database is ready (at once when it
// already is, else on "DVCoreDataInitComplete"), unless the device root says not to, and then posts
// `kContentReady`. The application
// shell it is given is the screens' one way into the program; the root hands it to the screens it makes.
// The device roots take the transport through their top toolbar; until the toolbar has loaded, the base
// drives the session itself and tells the routing hosts. Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <string>

class DVBaseInputViewController;
class SessionMgr;

class DVRootBase : public ui::ViewController
{
public:
    // Posted (object: the root) once the content database is ready and the working copy, if it was to
    // load, has loaded: what waited for the program's content may go on.
    static constexpr const char* kContentReady = "DVRootContentReady";

    // `shell` is the application around the root (not owned; it outlives the root); the root hands it to
    // the screens it makes.
    DVRootBase(std::string layoutName, SessionMgr& session, DVAppShell& shell,
               ui::Ref<ui::ViewController> content);
    // A root without a layout of its own (a plain view the size of the screen).
    DVRootBase(SessionMgr& session, DVAppShell& shell, ui::Ref<ui::ViewController> content)
        : DVRootBase({}, session, shell, std::move(content))
    {}
    ~DVRootBase() override;

    // The transport the application delegate forwards: the device roots take it through their top toolbar.
    virtual void startPlaying();
    virtual void stopPlaying();
    virtual void stopRecording();
    // Shows `screen`. The device roots slide between their screens; this base has only its content, so
    // it just records the screen.
    virtual void moveToScreen(DVScreen screen, bool animated);
    // The pads page of the selected group on screen, if one shows.
    virtual DVBaseInputViewController* groupPadsPage() { return nullptr; }

    DVAppShell& shell() const { return *m_shell; }

    ui::ViewController* content() const { return m_content.get(); }
    bool recentProjectLoaded() const { return m_recentProjectLoaded; }
    // Whether `kContentReady` has been posted.
    bool isContentReady() const { return m_contentReady; }

    void viewDidLoad() override;

protected:
    // Only for building the device root's layout where no program runs (the layout check): no session, no
    // shell, and the root is never loaded or shown.
    explicit DVRootBase(std::string layoutName);
    SessionMgr& session() { return *m_session; }
    // Whether the working copy should load now that the content database is ready.
    virtual bool shouldLoadRecentProject() const { return true; }
    // The content database is ready and the working copy, if it was to load, has loaded.
    virtual void contentDatabaseDidBecomeReady() {}

private:
    void contentDatabaseReady();

    SessionMgr* m_session;
    DVAppShell* m_shell;
    ui::Ref<ui::ViewController> m_content;
    foundation::ObserverToken m_contentReadyObserver = foundation::kInvalidObserverToken;
    bool m_recentProjectLoaded = false;
    bool m_contentReady = false;
};
