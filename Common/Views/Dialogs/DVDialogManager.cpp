/*
 * Stacks modal dialogs over one dimming view and keeps the top one clear of the keyboard. Showing
 * a dialog pushes an entry on m_viewArray and makes its view m_currentView; hiding pops the entry
 * and shows the new top again. The keyboard's coming moves or shrinks m_currentView, and its going
 * recentres it and gives a shrunk height back. Entries are weak, so purge() has to run before the
 * back of the array is read.
 */
#include "Common/Views/Dialogs/DVDialogManager.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Additional/UIView+DVAdditional.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>
#include <cmath>

namespace {

// Nearest whole point, halves away from zero, in single precision.
double roundPoint(double v)
{
    return static_cast<double>(std::round(static_cast<float>(v)));
}

// The `changes` blocks passed here capture the caller's locals by reference, so they have to run
// before ui::animate returns. The `done` blocks may run later and capture by value.
void animateFor(double duration, const std::function<void()>& changes, ui::Completion done = {})
{
    ui::AnimationOptions o;
    o.duration = duration;
    ui::animate(o, changes, std::move(done));
}

} // namespace

// DVDimmingOverlay

DVDimmingOverlay::DVDimmingOverlay(std::function<ui::View*()> rootView) : m_rootView(std::move(rootView)) {}

void DVDimmingOverlay::showOverlay(bool animate)
{
    if (m_overlay) return;
    ui::View* root = m_rootView ? m_rootView() : nullptr;
    if (!root) return;
    m_overlay = ui::make<ui::View>(root->bounds());
    m_overlay->setBackgroundColor(UIColorDVAdditional::overlayColor());
    m_overlay->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(m_overlay);
    if (!animate) return;
    m_overlay->setAlpha(0);
    ui::View& v = *m_overlay;
    animateFor(kFadeDuration, [&] { v.setAlpha(1); });
}

void DVDimmingOverlay::hideOverlay()
{
    if (m_overlay) m_overlay->removeFromSuperview();
    m_overlay.reset();
}

void DVDimmingOverlay::hideOverlayAnimated()
{
    if (!m_overlay) return;
    ui::Ref<ui::View> fading = m_overlay;
    animateFor(
        kFadeDuration, [&] { fading->setAlpha(0); },
        [this, fading](bool) {
            fading->removeFromSuperview();
            // If hideOverlay() and then showOverlay() ran during the fade, m_overlay is a newer
            // view and has to stay.
            if (m_overlay == fading) m_overlay.reset();
        });
}

// DVDialogViewInfo

DVDialogViewInfo DVDialogViewInfo::DialogViewInfoItemWithView(const ui::Ref<ui::View>& view, bool overlay)
{
    DVDialogViewInfo info;
    info.view = view;
    info.isOverlay = overlay;
    return info;
}

// DVDialogManager

DVDialogManager::Environment DVDialogManager::defaultEnvironment(DVDialogOverlayHost* overlay, bool isPad)
{
    Environment env;
    env.rootView = [] { return UIApplicationDVAdditional::rootView(); };
    env.overlay = overlay;
    env.isPad = isPad;
    env.systemAtLeast8 = UIDevicePlatform::isiOS8();
    env.center = &foundation::NotificationCenter::defaultCenter();
    return env;
}

namespace {
DVDialogManager* g_sharedManager = nullptr;
} // namespace

DVDialogManager* DVDialogManager::shared()
{
    return g_sharedManager;
}

DVDialogManager::DVDialogManager(Environment environment) : m_env(std::move(environment))
{
    if (!g_sharedManager) g_sharedManager = this;
    if (!m_env.center) m_env.center = &foundation::NotificationCenter::defaultCenter();
    m_dialogMinOffset = m_env.isPad ? 10 : 0;
    m_showToken =
        m_env.center->addObserver(std::string(ui::kKeyboardWillShowNotification),
                                  [this](const foundation::Notification& n) { keyboardWillShow(n); });
    m_hideToken =
        m_env.center->addObserver(std::string(ui::kKeyboardWillHideNotification),
                                  [this](const foundation::Notification& n) { keyboardWillHide(n); });
}

DVDialogManager::~DVDialogManager()
{
    *m_alive = false;
    if (g_sharedManager == this) g_sharedManager = nullptr;
    m_env.center->removeObserver(m_showToken);
    m_env.center->removeObserver(m_hideToken);
}

// After this call each entry left can be locked, which popEntry() counts on when it uses the new
// top without a null check.
void DVDialogManager::purge()
{
    std::erase_if(m_viewArray, [](const DVDialogViewInfo& e) { return e.view.expired(); });
}

std::size_t DVDialogManager::dialogCount()
{
    purge();
    return m_viewArray.size();
}

const DVDialogViewInfo* DVDialogManager::topEntry()
{
    purge();
    return m_viewArray.empty() ? nullptr : &m_viewArray.back();
}

bool DVDialogManager::isSomeDialogVisible()
{
    return dialogCount() > 0;
}

void DVDialogManager::showDialog(const ui::Ref<ui::View>& dialog)
{
    showDialog(dialog, true);
}

void DVDialogManager::showDialog(const ui::Ref<ui::View>& dialog, bool overlay)
{
    if (!dialog) return;
    addDialog(dialog, overlay);
    // Posted with the entry already on the stack but the view not yet in the root, so an observer
    // that asks dialogCount() finds this dialog counted.
    m_env.center->post(kPopupDialogWillShowNotification);
    if (ui::View* r = root()) {
        UIViewDVAdditional::alignToCenterOf(*dialog, *r);
        r->addSubview(dialog);
    }
}

// Does only the stack's part of showing: overlay up, previous top hidden if need be, entry pushed.
// Adding the view to the root is left to the caller, as in showDialog().
void DVDialogManager::addDialog(const ui::Ref<ui::View>& dialog, bool overlay)
{
    if (!dialog) return;
    purge();
    if (overlay && m_env.overlay) m_env.overlay->showOverlay(false);
    if (!m_viewArray.empty()) {
        const DVDialogViewInfo& top = m_viewArray.back();
        // Only a plain dialog under a new overlay stays visible, dimmed.
        if (!overlay || top.isOverlay)
            if (auto v = top.view.lock()) v->setHidden(true);
    }
    m_viewArray.push_back(DVDialogViewInfo::DialogViewInfoItemWithView(dialog, overlay));
    m_currentView = dialog;
}

// Slides in from below (vertical) or from the right. Unlike showDialog() it leaves the previous
// top visible and posts no notification. Without a root view the entry is still pushed, but
// finishHandler is not called.
void DVDialogManager::showDialogWithSlidingAnimation(const ui::Ref<ui::View>& dialog, bool vertical,
                                                     bool overlay, std::function<void()> finishHandler)
{
    if (!dialog) return;
    purge();
    if (overlay && m_env.overlay) m_env.overlay->showOverlay(true);
    if (ui::View* r = root()) {
        UIViewDVAdditional::alignToCenterOf(*dialog, *r);
        const ui::Rect centred = dialog->frame();
        const ui::Rect rb = r->bounds();
        // The start lies a full root size away: in a root 768 high, a dialog centred at y 234
        // starts at y 1002 when vertical.
        dialog->setFrame(centred.offsetBy(vertical ? 0 : rb.width(), vertical ? rb.height() : 0));
        r->addSubview(dialog);
        ui::View* v = dialog.get();
        animateFor(
            kSlideDuration, [&] { v->setFrame(centred); },
            [finishHandler = std::move(finishHandler)](bool) {
                if (finishHandler) finishHandler();
            });
    }
    DVDialogViewInfo info = DVDialogViewInfo::DialogViewInfoItemWithView(dialog, overlay);
    info.isModallyAnimated = vertical;
    m_viewArray.push_back(info);
    m_currentView = dialog;
}

void DVDialogManager::hideDialog(const ui::Ref<ui::View>& dialog)
{
    if (dialog) dialog->removeFromSuperview();
    removeDialog(dialog);
}

// Erases the dialog's entry wherever it stands, then makes the last entry current and visible. A
// null or unknown dialog erases nothing, yet the top is still shown. The returned pointer is into
// m_viewArray, so the next push or erase ends its use.
DVDialogViewInfo* DVDialogManager::popEntry(const ui::Ref<ui::View>& dialog)
{
    purge();
    auto it = std::find_if(m_viewArray.begin(), m_viewArray.end(),
                           [&](const DVDialogViewInfo& e) { return e.view.lock() == dialog; });
    if (dialog && it != m_viewArray.end()) m_viewArray.erase(it);
    if (m_viewArray.empty()) {
        m_currentView.reset();
        return nullptr;
    }
    DVDialogViewInfo& top = m_viewArray.back();
    const ui::Ref<ui::View> view = top.view.lock();
    // Only a vertically slid dialog that was hidden rises again. Its frame is moved down before
    // setHidden(false), so it does not appear at its final place first.
    if (top.isModallyAnimated && view->isHidden()) {
        const ui::Rect home = view->frame();
        view->setFrame(home.offsetBy(0, kReturnRiseDistance));
        ui::View* v = view.get();
        animateFor(kSlideDuration, [&] { v->setFrame(home); });
    }
    view->setHidden(false);
    m_currentView = view;
    return &top;
}

void DVDialogManager::removeDialog(const ui::Ref<ui::View>& dialog)
{
    const DVDialogViewInfo* top = popEntry(dialog);
    // The overlay follows the new top alone: it goes when the stack is empty or the top is a plain
    // dialog.
    if ((!top || !top->isOverlay) && m_env.overlay) m_env.overlay->hideOverlay();
    if (m_isKeyboardVisible)
        if (auto v = m_currentView.lock()) layoutView(*v, m_keyboardHeight);
}

void DVDialogManager::hideDialogWithSlidingAnimation(const ui::Ref<ui::View>& dialog, bool vertical)
{
    if (!dialog) return;
    if (ui::View* r = root()) {
        const ui::Rect rb = r->bounds();
        const ui::Rect from = dialog->frame();
        ui::Ref<ui::View> keep = dialog;
        animateFor(
            kSlideDuration,
            [&] { keep->setFrame(from.offsetBy(vertical ? 0 : rb.width(), vertical ? rb.height() : 0)); },
            [keep](bool) { keep->removeFromSuperview(); });
    }
    // Only a vertical slide takes the overlay down, starting half-way through (0.125 of 0.25 s).
    // The timer can outlive the manager, so it first checks that m_alive still exists.
    if (vertical && m_env.overlay) {
        std::weak_ptr<bool> alive = m_alive;
        foundation::RunLoop::main().performAfterDelay(
            kOverlayFadeOutDelay,
            [this, alive] {
                if (alive.lock() && m_env.overlay) m_env.overlay->hideOverlayAnimated();
            },
            foundation::TimerMode::Common);
    }
    popEntry(dialog);
}

void DVDialogManager::hideAllDialogs()
{
    purge();
    // hideDialog() erases from m_viewArray, so the loop walks a copy, top first.
    const auto entries = m_viewArray;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (auto v = it->view.lock()) hideDialog(v);
}

void DVDialogManager::keyboardWillShow(const foundation::Notification& n)
{
    // A second show without a hide between is ignored, so the first height holds until
    // keyboardWillHide().
    if (m_isKeyboardVisible) return;
    const ui::Rect r = ui::keyboardRect(n.userInfo);
    // Before iOS 8 the keyboard's rectangle did not turn with the interface, so in landscape its
    // width is the height on screen: 352 x 1024 gives 352. From 8 on, one wider than tall, such as
    // 1024 x 352, is already turned and its height is taken.
    double k = m_env.isPad ? r.width() : r.height();
    if (m_env.isPad && m_env.systemAtLeast8 && r.height() < r.width()) k = r.height();
    m_keyboardHeight = k;
    purge();
    DVDialogViewInfo* top = m_viewArray.empty() ? nullptr : &m_viewArray.back();
    // A dialog's first keyboard move is immediate; the flag set in the block makes later ones
    // slide.
    const double duration = top && top->isInitialMove ? kSlideDuration : 0;
    animateFor(duration, [&] {
        if (top) top->isInitialMove = true;
        if (auto v = m_currentView.lock()) layoutView(*v, m_keyboardHeight);
    });
    m_isKeyboardVisible = true;
}

// Centres the current view above the keyboard, or pins it near the top when it does not fit.
// `view` is only measured; the frame that changes is m_currentView's.
void DVDialogManager::layoutView(ui::View& view, double keyboardHeight)
{
    const ui::View* r = root();
    const auto current = m_currentView.lock();
    if (!r || !current) return;
    const double available = r->bounds().height() - keyboardHeight;
    // With a root of 768 and a keyboard of 352, 416 points are left: a dialog 300 high gets y 58,
    // while one of 420 gives -2 and, being below the minimum offset, takes the second branch.
    const double y = roundPoint((available - view.frame().height()) / 2);
    ui::Rect f = current->frame();
    if (y > m_dialogMinOffset) {
        f.origin.y = y;
    } else {
        if (m_originalHeight == 0 || m_shrunkView.lock() != current) {
            // A second shrinking view first gets its predecessor's height back.
            if (auto earlier = m_shrunkView.lock(); earlier && earlier != current && m_originalHeight != 0) {
                ui::Rect e = earlier->frame();
                e.size.height = m_originalHeight;
                earlier->setFrame(e);
            }
            m_originalHeight = f.height();
            m_shrunkView = current;
        }
        f.origin.y = m_dialogMinOffset;
        // The tablet also shrinks the dialog, here to 416 - 20 = 396; the phone keeps its height
        // and only moves it.
        if (m_env.isPad) f.size.height = available - 2 * m_dialogMinOffset;
    }
    current->setFrame(f);
}

void DVDialogManager::keyboardWillHide(const foundation::Notification&)
{
    const ui::View* r = root();
    const double rootHeight = r ? r->bounds().height() : 0;
    // Centres in the full root height, but not above its top edge: a height of 420 in 768 gives y
    // 174.
    auto recentre = [&](ui::View& v, double height) {
        ui::Rect f = v.frame();
        f.size.height = height;
        const double y = roundPoint((rootHeight - f.height()) / 2);
        f.origin.y = y > 0 ? y : 0;
        v.setFrame(f);
    };
    animateFor(kSlideDuration, [&] {
        const auto shrunk = m_shrunkView.lock();
        const auto current = m_currentView.lock();
        // The shrunk view gets its height back even when another dialog came on top meanwhile.
        if (shrunk && m_originalHeight != 0 && shrunk != current) recentre(*shrunk, m_originalHeight);
        if (current)
            recentre(*current, shrunk == current && m_originalHeight != 0 ? m_originalHeight
                                                                          : current->frame().height());
        // Cleared after both views have used it; zero and an empty m_shrunkView tell the next
        // layoutView() that no height is being kept.
        m_originalHeight = 0;
        m_shrunkView.reset();
        m_isKeyboardVisible = false;
    });
}
