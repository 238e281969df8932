#pragma once
// The tablet's application delegate: its root controller, made at launch, is the window's root; the
// transport and lock hooks go to that root (the busy overlay, the toolbar's transport, the title).
// Main thread only.
#include "Common/Main/BaseAppDelegate.h"
#include "ipad/Screens/DVRootViewController.h"

class AppDelegatePad : public BaseAppDelegate
{
public:
    // `content` is what the root shows until the screens exist.
    AppDelegatePad(SessionMgr& session, ui::Window& window, ui::Ref<ui::ViewController> content);
    ~AppDelegatePad() override;

    ui::Window* window() const override { return &m_window; }
    bool didFinishLaunching(ui::Application& app) override;

    void lockUI(bool locked) override;
    void refreshProjectTitle() override;
    void processLoadingNewProject() override;
    void processUnloadingProject() override;
    // After a clear changed the pattern's length: the performance screen's tool panel shows it.
    void refreshPerformanceLeftPanel() override;

    DVRootViewController* rootViewController() const { return rootViewController_.get(); }

protected:
    DVRootBase* deviceRoot() const override { return rootViewController_.get(); }

private:
    ui::Window& m_window;
    ui::Ref<ui::ViewController> m_content;
    ui::Ref<DVRootViewController> rootViewController_;
};
