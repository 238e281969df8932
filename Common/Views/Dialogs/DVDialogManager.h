#pragma once
// The stack of modal dialogs shown over the application's root view: centred, over the shared dimming
// overlay, slid in and out, the next one down shown again when the top one goes, and the top one moved
// out of the keyboard's way. The manager never owns a dialog: it holds its view weakly, so a screen that
// frees a dialog without popping it leaves no dangling entry (such entries are dropped). One instance for
// the whole process. Main thread only.
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

// The dimming overlay's owner (the application delegate).
class DVDialogOverlayHost
{
public:
    virtual ~DVDialogOverlayHost() = default;
    // Nothing while an overlay exists; with `animate` it fades in.
    virtual void showOverlay(bool animate) = 0;
    virtual void hideOverlay() = 0;
    virtual void hideOverlayAnimated() = 0;
};

// The shared dimming overlay: black at 70 % over the whole root view, above what the root view holds.
class DVDimmingOverlay : public DVDialogOverlayHost
{
public:
    static constexpr double kFadeDuration = 0.1;

    explicit DVDimmingOverlay(std::function<ui::View*()> rootView);
    void showOverlay(bool animate) override;
    void hideOverlay() override;
    void hideOverlayAnimated() override;
    ui::View* overlayView() const { return m_overlay.get(); }

private:
    std::function<ui::View*()> m_rootView;
    ui::Ref<ui::View> m_overlay;
};

// One entry of the stack.
struct DVDialogViewInfo
{
    std::weak_ptr<ui::View> view;
    bool isOverlay = false;
    bool isInitialMove = false;
    bool isModallyAnimated = false;

    static DVDialogViewInfo DialogViewInfoItemWithView(const ui::Ref<ui::View>& view, bool overlay);
};

class DVDialogManager
{
public:
    static constexpr const char* kPopupDialogWillShowNotification = "DVPopupDialogWillShow";
    static constexpr double kSlideDuration = 0.25;
    static constexpr double kOverlayFadeOutDelay = 0.125;
    // A slid dialog shown again after a plain one above it goes rises from this far below (points).
    static constexpr double kReturnRiseDistance = 768;

    // What the manager reaches outside itself.
    struct Environment
    {
        std::function<ui::View*()> rootView;
        DVDialogOverlayHost* overlay = nullptr;
        bool isPad = true;
        bool systemAtLeast8 = true;
        foundation::NotificationCenter* center = nullptr;
    };
    // The program's on its device (the tablet, or a phone): the root view of the application additions, the
    // default centre.
    static Environment defaultEnvironment(DVDialogOverlayHost* overlay, bool isPad);

    // The first manager alive becomes the process's shared one until it goes.
    explicit DVDialogManager(Environment environment);
    ~DVDialogManager();
    // The process's dialog stack, for screens created without one; nullptr when none lives.
    static DVDialogManager* shared();
    DVDialogManager(const DVDialogManager&) = delete;
    DVDialogManager& operator=(const DVDialogManager&) = delete;

    void showDialog(const ui::Ref<ui::View>& dialog);
    void showDialog(const ui::Ref<ui::View>& dialog, bool overlay);
    void showDialog(ui::ViewController& dialog, bool overlay = true)
    {
        showDialog(dialog.viewRef(), overlay);
    }
    void addDialog(const ui::Ref<ui::View>& dialog, bool overlay);
    void showDialogWithSlidingAnimation(const ui::Ref<ui::View>& dialog, bool vertical, bool overlay,
                                        std::function<void()> finishHandler);
    void hideDialog(const ui::Ref<ui::View>& dialog);
    void hideDialog(ui::ViewController& dialog) { hideDialog(dialog.viewRef()); }
    void removeDialog(const ui::Ref<ui::View>& dialog);
    void hideDialogWithSlidingAnimation(const ui::Ref<ui::View>& dialog, bool vertical);
    void hideAllDialogs();
    bool isSomeDialogVisible();

    void keyboardWillShow(const foundation::Notification& n);
    void keyboardWillHide(const foundation::Notification& n);
    void layoutView(ui::View& view, double keyboardHeight);

    // State, for the screens' checks and for tests.
    std::size_t dialogCount();
    ui::View* currentView() const { return m_currentView.lock().get(); }
    const DVDialogViewInfo* topEntry();
    bool isKeyboardVisible() const { return m_isKeyboardVisible; }
    double keyboardHeight() const { return m_keyboardHeight; }
    double originalHeight() const { return m_originalHeight; }
    double dialogMinOffset() const { return m_dialogMinOffset; }

private:
    // Drops entries whose view is gone.
    void purge();
    ui::View* root() const { return m_env.rootView ? m_env.rootView() : nullptr; }
    // Steps 1 to 4 of a pop: drop the entry, show the new top (rising back if it was slid in).
    DVDialogViewInfo* popEntry(const ui::Ref<ui::View>& dialog);

    Environment m_env;
    std::weak_ptr<ui::View> m_currentView;
    // The view whose height m_originalHeight holds: a later layout of the same shrunk view must not take
    // its shrunk height as the original, and the keyboard's hiding gives the height back to that view.
    std::weak_ptr<ui::View> m_shrunkView;
    std::vector<DVDialogViewInfo> m_viewArray;
    double m_originalHeight = 0;
    double m_dialogMinOffset = 0;
    double m_keyboardHeight = 0;
    bool m_isKeyboardVisible = false;
    foundation::ObserverToken m_showToken = foundation::kInvalidObserverToken;
    foundation::ObserverToken m_hideToken = foundation::kInvalidObserverToken;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
