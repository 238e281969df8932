/*
 * Takes the phone application from launch to teardown around one root controller. Launch starts
 * the system, registers the layouts and shows the window, then creates the root and installs it.
 * Until then the root is null, which is why the forwarding methods test it. Shortcut items go to
 * the quick actions, and each answer to the unsaved-work question first releases the question's
 * view and then continues there. Teardown dismisses what lies on the root before detaching it from
 * the window.
 */
#include "Common/Main/AppDelegatePhone.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Main/BaseAppDelegate.h"
#include "Common/Main/ScreenLayouts.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"

AppDelegatePhone::AppDelegatePhone(SessionMgr& session, ui::Window& window,
                                   ui::Ref<ui::ViewController> content)
    : BaseAppDelegate(session, false), m_window(window), m_content(std::move(content)), m_quickActions(*this)
{}

AppDelegatePhone::~AppDelegatePhone()
{
    // The question's answer would reach a delegate that is gone.
    if (rootView_) rootView_->releaseUnsaveWorkView();
    // Dialogs still up go while the root view their overlay lies on is there.
    dialogManager().hideAllDialogs();
    // The root calls back into this delegate: the window does not keep it beyond the delegate.
    if (rootView_ && m_window.rootViewController() == rootView_.get())
        m_window.setRootViewController(nullptr);
    // These screens can outlive the delegate, since a slide still running holds a reference to its
    // details screen. Clearing their delegate keeps them from calling an object that is gone.
    if (m_storeController) m_storeController->setDelegate(nullptr);
    for (const auto& details : {m_detailsController, m_bundleController})
        if (details) details->setDelegate(nullptr);
}

bool AppDelegatePhone::didFinishLaunching(ui::Application&)
{
    startSystem();
    registerScreenLayouts();
    m_window.makeKeyAndVisible();
    // The root keeps a callback that captures this delegate, which is one more reason the
    // destructor takes the root off the window.
    rootView_ =
        ui::make<RootViewController>(session(), shell(), m_content, [this] { return saveOpenProject(); });
    installRoot(m_window, rootView_);
    m_bInAppStore = false;
    return true;
}

void AppDelegatePhone::didEnterBackground(ui::Application& app)
{
    // The root hears of the change before the shared background handling in the base class runs.
    if (rootView_) rootView_->appDidEnterBackground();
    BaseAppDelegate::didEnterBackground(app);
}

ui::OrientationMask AppDelegatePhone::supportedInterfaceOrientations(ui::Application&, ui::Window*)
{
    return phoneOrientations(routingController() != nullptr, routingState(),
                             UIApplicationDVAdditional::isPresentingViewController());
}

void AppDelegatePhone::processLoadingNewProject()
{
    if (rootView_) rootView_->processLoadingNewProject();
}

void AppDelegatePhone::performActionForShortcutItem(ui::Application&, const ui::ShortcutItem& item,
                                                    std::function<void(bool)> completion)
{
    m_quickActions.perform(item, std::move(completion));
}

void AppDelegatePhone::unsavedWorkDidCancel()
{
    // The question's view is released before the quick action learns the answer, in all three
    // answers alike.
    if (rootView_) rootView_->releaseUnsaveWorkView();
    m_quickActions.unsavedWorkDidCancel();
}

void AppDelegatePhone::unsavedWorkDidDiscard()
{
    if (rootView_) rootView_->releaseUnsaveWorkView();
    m_quickActions.unsavedWorkDidDiscard();
}

void AppDelegatePhone::unsavedWorkDidSave()
{
    if (rootView_) rootView_->releaseUnsaveWorkView();
    m_quickActions.unsavedWorkDidSave();
}
