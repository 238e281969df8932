/*
 * Covers the root view with a splash and a progress bar while the content database is prepared.
 * The start notification, or a database not yet ready at load, brings the splash up; progress
 * notifications and a repeating timer both redraw the bar. The completion notification hides it,
 * but not before kSplashMinimum has passed since m_dbInitViewStartTime.
 */
#include "iphone/Views/RootViewController.h"

#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

// --- The content database splash --------------------------------------------------------------------------

void RootViewController::loadSplash()
{
    // The splash is the layout's; it lies over everything the root added since.
    view().bringSubviewToFront(*m_splash);
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_initStartedObserver = center.addObserver(CoreDataManager::kInitStarted,
                                               [this](const foundation::Notification&) { showDBInitView(); });
    m_initProgressObserver =
        center.addObserver(CoreDataManager::kInitProgress, [this](const foundation::Notification& n) {
            m_dbInitCurrProgress = n.userInfo.get("progress").doubleOr(0);
            updateProgressBar();
        });
    // The start notification may have been posted before the observer above existed, so the state
    // is asked for as well.
    if (!shell().isContentDatabaseReady()) showDBInitView();
}

void RootViewController::viewDidAppear(bool)
{
    // Restarts the clock, so the minimum time counts from when the view appears.
    m_dbInitViewStartTime = foundation::RunLoop::main().now();
    m_dbInitCurrProgress = 0;
}

void RootViewController::showDBInitView()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    // This method can run both at load and on the start notification; the token check keeps a
    // second observer from being added.
    if (m_initCompleteObserver == foundation::kInvalidObserverToken)
        m_initCompleteObserver =
            center.addObserver(CoreDataManager::kInitComplete,
                               [this](const foundation::Notification&) { backgroundCoreDataInitComplete(); });
    m_splash->setHidden(false);
    view().bringSubviewToFront(*m_splash);
    m_dbInitViewStartTime = foundation::RunLoop::main().now();
    // With a ready database only the elapsed time holds the bar back.
    m_dbInitCurrProgress = shell().isContentDatabaseReady() ? 1 : 0;
    m_splashFill = 0;
    updateProgressBar();
    auto& loop = foundation::RunLoop::main();
    if (!loop.isTimerValid(m_dbInitUpdateTimer))
        m_dbInitUpdateTimer = loop.scheduleTimer(kSplashTick, true, [this] { updateProgressBar(); });
}

void RootViewController::updateProgressBar()
{
    // However fast the rebuild, the bar takes kSplashMinimum to fill.
    const double elapsed = foundation::RunLoop::main().now() - m_dbInitViewStartTime;
    // The slower of time and progress wins: at half of kSplashMinimum, progress 0.8 fills 0.5 and
    // progress 0.3 fills 0.3.
    m_splashFill = std::clamp(std::min(elapsed / kSplashMinimum, m_dbInitCurrProgress), 0.0, 1.0);
    const ui::Rect b = m_splash->bounds();
    const double width = b.width() * 0.6;
    // In a view 400 wide the full bar is 240 wide from x 80; half filled it is 120, growing from
    // the left edge.
    m_splashBar->setFrame({(b.width() - width) / 2, b.height() * 0.75, width * m_splashFill, 4});
}

void RootViewController::backgroundCoreDataInitComplete()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_initCompleteObserver);
    // Resetting the token lets the next showDBInitView register again.
    m_initCompleteObserver = foundation::kInvalidObserverToken;
    // The working copy loads in the base once the database is ready.
    auto& loop = foundation::RunLoop::main();
    const double elapsed = loop.now() - m_dbInitViewStartTime;
    if (elapsed > kSplashMinimum) {
        hideDBInitView();
        return;
    }
    loop.invalidateTimer(m_splashHideTimer);
    // Waits only for the rest of the minimum time.
    m_splashHideTimer = loop.scheduleTimer(kSplashMinimum - elapsed, false, [this] { hideDBInitView(); });
}

void RootViewController::hideDBInitView()
{
    m_splash->setHidden(true);
    auto& loop = foundation::RunLoop::main();
    // The timer repeats, so it would go on redrawing the hidden bar unless stopped here.
    loop.invalidateTimer(m_dbInitUpdateTimer);
    m_dbInitUpdateTimer = 0;
    m_splashHideTimer = 0;
}
