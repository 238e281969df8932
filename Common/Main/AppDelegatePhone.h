#pragma once
// The phone's application delegate: its root controller holds every screen; the transport hooks go to
// that root. It carries out the home-screen quick actions (asking first when the project has unsaved
// changes) and slides the sound-pack store, and the details of a pack or a bundle over it, in from the
// right over the whole root view and out again. It owns those screens and is the delegate of each.
// Main thread only.
#include "Common/Main/BaseAppDelegate.h"
#include "Common/Main/QuickActions.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/Store/DVExpansionStoreViewController.h"
#include "iphone/Views/RootViewController.h"

#include <set>

class AppDelegatePhone : public BaseAppDelegate,
                         public DVExpansionStoreDelegate,
                         public DVExpansionStoreDetailsDelegate,
                         public DVUnsavedWorkDelegate,
                         public DVAlertViewDelegate
{
public:
    static constexpr double kStoreSlideSeconds = 0.25;

    // `content` is what the root shows until the screens exist.
    AppDelegatePhone(SessionMgr& session, ui::Window& window, ui::Ref<ui::ViewController> content);
    ~AppDelegatePhone() override;

    ui::Window* window() const override { return &m_window; }
    ui::ViewController* phoneRootController() const override { return rootView_.get(); }
    ui::View* phoneRootView() const override { return rootView_ ? &rootView_->rootView() : nullptr; }
    bool didFinishLaunching(ui::Application& app) override;
    void didEnterBackground(ui::Application& app) override;
    ui::OrientationMask supportedInterfaceOrientations(ui::Application&, ui::Window*) override;

    void processLoadingNewProject() override;

    RootViewController* rootViewController() const { return rootView_.get(); }

    // Quick actions: the completion gets whether the action was carried out.
    void performActionForShortcutItem(ui::Application&, const ui::ShortcutItem& item,
                                      std::function<void(bool)> completion) override;
    void unsavedWorkDidCancel() override;
    void unsavedWorkDidDiscard() override;
    void unsavedWorkDidSave() override;

    // The store slides in; `finished` (may be empty) runs when it is in place. Nothing happens, and
    // `finished` is not called, while the store is shown.
    void loadAppStoreWithOnFinishHandler(std::function<void()> finished);
    void loadAppStore(std::function<void()> finished) override
    {
        loadAppStoreWithOnFinishHandler(std::move(finished));
    }
    void closeAppStore() override { closeAppStoreAnimated(true); }
    // Open details screens always slide out; the store slides out with `animated`, else goes at once.
    // The store screen itself is kept for the next opening.
    void closeAppStoreAnimated(bool animated);
    // Opens the details of a pack or a bundle on top; nothing when one of that kind is shown already.
    void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated) override;
    // Closes the pack's details when shown, else the bundle's; the screen below gets the player back.
    void expansionStoreDetailsShouldClose() override;
    // The answer of an alert that offers the store.
    void alertViewDidOk(DVAlertView&) override { loadAppStoreWithOnFinishHandler(nullptr); }

    bool isInAppStore() const { return m_bInAppStore; }
    DVExpansionStoreViewController* storeController() const { return m_storeController.get(); }
    DVExpansionStoreDetails* detailsController() const { return m_detailsController.get(); }
    DVExpansionStoreDetails* bundleController() const { return m_bundleController.get(); }

protected:
    DVRootBase* deviceRoot() const override { return rootView_.get(); }

    // The quick actions are a part of this delegate: they read the session and ask through its root.
    friend class QuickActions;

private:
    ui::Rect slideInPlace() const;
    ui::Rect slideOffRight() const;
    // Slides a details screen out and releases it (`slot` becomes none) when the slide ends.
    void slideOutDetails(ui::Ref<DVExpansionStoreDetails>& slot);

    ui::Window& m_window;
    ui::Ref<ui::ViewController> m_content;
    ui::Ref<RootViewController> rootView_;
    QuickActions m_quickActions;
    bool m_bInAppStore = false;
    ui::Ref<DVExpansionStoreViewController> m_storeController;
    ui::Ref<DVExpansionStoreDetails> m_detailsController;
    ui::Ref<DVExpansionStoreDetails> m_bundleController;
    // Details screens on their way out: not closed a second time, not chosen to close.
    std::set<const DVExpansionStoreDetails*> m_slidingOut;
    // Counts the store's openings and closings: a slide-out that ends after the store was removed at once
    // and opened again leaves the new one alone.
    unsigned m_storeGeneration = 0;
    // Expires with the delegate, so slides that end later touch nothing.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
