#pragma once
// The one coordinator of whole-project operations (load, save, unload, undo, redo, clear, double) and of
// the audio session's outside events (interruptions, media resets, route changes, installed sound packs).
// One per process, of the device's class (DVDispatcherIPad, DVDispatcherIPhone), reached through
// sharedInstance. Main thread: events delivered on another thread are handled on the main loop.
#include "Common/Core/Dispatcher/BaseDispatcher.h"

#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <vector>

class DVDispatcher : public BaseDispatcher
{
public:
    static constexpr const char* kFirstStartKey = "IsVeryFirstStartUpUserDefault7";

    // The services the shared instance is made with; set before its first use (the launch does). Unset,
    // the shared session facade, RemoteIO and the content services are used. Main thread
    static void setSharedServices(DispatcherServices services);
    // Created on first use, of the tablet or the phone class by the device the launch named (the tablet's
    // without a launch: a run without a window or a test, where no screens are attached and both classes
    // act alike); never destroyed. Main thread
    static DVDispatcher& sharedInstance();
    // The services bound to the program's shared objects.
    static DispatcherServices defaultServices();
    // The launch on its device (the tablet, or a phone): sets the services and, when an earlier start in
    // this process (ended by its quit) made the other device's class, lets that one go so that the next use
    // makes this device's. Main thread
    static void startOnDevice(DispatcherServices services, bool tablet);

    // Runs the start-up (user folders, metronome, event subscriptions). The device classes then call
    // loadApp.
    explicit DVDispatcher(DispatcherServices services);
    ~DVDispatcher() override;

    void interruptionNotification(const foundation::Notification& note);
    void audioRouteChange(const foundation::Notification& note);
    void mediaServicesReset(const foundation::Notification& note);
    void expansionInstalled(const foundation::Notification& note);

    virtual void loadApp();
    virtual void closeApp();
    void undoOperation();
    void redoOperation();
    virtual void clearOperation();
    virtual void doubleOperation();
    virtual void unloadProjectWithoutUnloadingChannels();
    void unloadProjectAndUnloadChannels();
    virtual bool loadRecentProject();
    virtual bool loadProject(const std::string& path);

    bool isVeryFirstStartOfThisApp() const { return isVeryFirstStartOfThisApp_; }

protected:
    // What both device classes do: the load, then the root screen's refresh on success only (a refused
    // or failed load changed nothing the screens show).
    bool loadRecentProjectAndRefresh();
    bool loadProjectAndRefresh(const std::string& path);

    // The device classes' answer to "DVSequencerPatternLengthDidClear" during a clear; unsubscribes.
    virtual void processSequencerPatternLengthDidClear(const foundation::Notification& note);

private:
    // Unsubscribes from every notification and drops what it had queued for the main loop.
    void stopObserving();
    // Runs the handler now on the main thread; from another thread, on the main loop (while this object
    // lives).
    void onMainThread(void (DVDispatcher::*handler)(const foundation::Notification&),
                      const foundation::Notification& note);

    bool isVeryFirstStartOfThisApp_ = false;
    std::vector<foundation::ObserverToken> m_observers;
    foundation::ObserverToken m_clearObserver = foundation::kInvalidObserverToken;
    // Expires with the object, so tasks queued for the main loop do nothing afterwards.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
