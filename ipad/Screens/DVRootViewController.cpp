#include "ipad/Screens/DVRootViewController.h"

#include "platform/foundation/RunLoop.h"

namespace {

constexpr double kBusyOverlayAlpha = 0.5;
constexpr double kSpinnerSize = 40;

void postReloadFinished()
{
    foundation::NotificationCenter::defaultCenter().post(kDVReloadProjectDidFinish);
}

} // namespace

DVRootViewController::DVRootViewController(SessionMgr& session, DVRootHooks hooks,
                                           ui::Ref<ui::ViewController> content,
                                           std::function<std::string()> projectName)
    : DVRootBase(session, std::move(hooks), std::move(content)), m_projectName(std::move(projectName))
{}

DVRootViewController::~DVRootViewController()
{
    foundation::RunLoop::main().invalidateTimer(m_spinnerTimer);
}

void DVRootViewController::setIsAppLocked(bool locked)
{
    auto& loop = foundation::RunLoop::main();
    if (!locked) {
        loop.invalidateTimer(m_spinnerTimer);
        m_spinnerTimer = foundation::kInvalidTimerId;
        if (m_spinner) m_spinner->stopAnimating();
        m_spinner.reset();
        if (m_busyOverlay) m_busyOverlay->removeFromSuperview();
        m_busyOverlay.reset();
        return;
    }
    if (m_busyOverlay) return;
    ui::View& root = view();
    m_busyOverlay = ui::make<ui::View>(root.bounds());
    m_busyOverlay->setBackgroundColor(ui::Color::black().withAlpha(kBusyOverlayAlpha));
    m_busyOverlay->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root.addSubview(m_busyOverlay);
    m_spinnerTimer = loop.scheduleTimer(kSpinnerDelaySeconds, false, [this] {
        m_spinnerTimer = foundation::kInvalidTimerId;
        if (!m_busyOverlay) return;
        const ui::Rect b = m_busyOverlay->bounds();
        m_spinner = ui::make<ui::ActivityIndicatorView>(ui::Rect{
            (b.width() - kSpinnerSize) / 2, (b.height() - kSpinnerSize) / 2, kSpinnerSize, kSpinnerSize});
        m_busyOverlay->addSubview(m_spinner);
        m_spinner->startAnimating();
    });
}

void DVRootViewController::refreshProjectTitle()
{
    const std::string name = m_projectName ? m_projectName() : std::string();
    m_projectTitle = name.empty() ? kUntitled : name;
}

void DVRootViewController::processLoadingNewProject()
{
    // The performance and mixer screens reload here once they exist; the toolbar's title follows now.
    refreshProjectTitle();
    postReloadFinished();
}

void DVRootViewController::processUnloadingProject()
{
    postReloadFinished();
    m_projectTitle = kUntitled;
}
