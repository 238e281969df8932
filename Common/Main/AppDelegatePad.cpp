#include "Common/Main/AppDelegatePad.h"

#include "Common/Main/ScreenLayouts.h"
#include "platform/ui/Window.h"

AppDelegatePad::AppDelegatePad(SessionMgr& session, ui::Window& window, ui::Ref<ui::ViewController> content)
    : BaseAppDelegate(session, true), m_window(window), m_content(std::move(content))
{}

AppDelegatePad::~AppDelegatePad()
{
    // Dialogs still up go while the root view their overlay lies on is there.
    dialogManager().hideAllDialogs();
    // The root calls back into this delegate: the window does not keep it beyond the delegate.
    if (rootViewController_ && m_window.rootViewController() == rootViewController_.get())
        m_window.setRootViewController(nullptr);
}

bool AppDelegatePad::didFinishLaunching(ui::Application&)
{
    startSystem();
    registerScreenLayouts();
    m_window.makeKeyAndVisible();
    rootViewController_ = ui::make<DVRootViewController>(session(), shell(), m_content);
    installRoot(m_window, rootViewController_);
    return true;
}

void AppDelegatePad::lockUI(bool locked)
{
    if (rootViewController_) rootViewController_->setIsAppLocked(locked);
}

void AppDelegatePad::refreshProjectTitle()
{
    if (rootViewController_) rootViewController_->refreshProjectTitle();
}

void AppDelegatePad::processLoadingNewProject()
{
    if (rootViewController_) rootViewController_->processLoadingNewProject();
}

void AppDelegatePad::processUnloadingProject()
{
    if (rootViewController_) rootViewController_->processUnloadingProject();
}

void AppDelegatePad::refreshPerformanceLeftPanel()
{
    if (rootViewController_) rootViewController_->refreshPerformanceLeftPanel();
}
