/*
 * Holds a run's panel and its repeating timer; close and the destructor stop the timer before they
 * let go of the panel.
 */
#include "Common/Views/Export/DVExportProgress.h"

#include <utility>

DVExportProgress::~DVExportProgress()
{
    stopPolling();
    if (m_overlay) m_overlay->setDelegate(nullptr);
}

DVProgressOverlayViewController& DVExportProgress::show(ui::View* parent, DVProgressOverlayDelegate* delegate)
{
    m_overlay = ui::make<DVProgressOverlayViewController>();
    m_overlay->setDelegate(delegate);
    m_overlay->showOver(parent);
    return *m_overlay;
}

void DVExportProgress::poll(double interval, std::function<void()> tick)
{
    stopPolling();
    m_timer = foundation::RunLoop::main().scheduleTimer(interval, true, std::move(tick));
}

void DVExportProgress::stopPolling()
{
    if (m_timer == foundation::kInvalidTimerId) return;
    foundation::RunLoop::main().invalidateTimer(m_timer);
    m_timer = foundation::kInvalidTimerId;
}

void DVExportProgress::close()
{
    stopPolling();
    if (!m_overlay) return;
    // Moving the panel out makes overlay() null at once, before the dismissal ends; the copy in
    // the empty callback keeps the panel alive meanwhile.
    ui::Ref<DVProgressOverlayViewController> overlay = std::move(m_overlay);
    overlay->setDelegate(nullptr);
    overlay->dismiss([overlay] {});
}

bool DVExportProgress::isShown() const
{
    // isViewLoaded comes first because view() could otherwise load the view just to ask for its
    // window.
    return m_overlay && m_overlay->isViewLoaded() && m_overlay->view().window();
}
