#pragma once
// The busy panel an export or upload dialog shows over the application while its work runs, and the timer
// that refreshes it: shown once per run, polled while shown, closed when the run ends. The dialogs share it
// so that the panel opens, refreshes and goes away the same way in each. Main thread.
#include "Common/Views/Dialogs/DVProgressOverlayViewController.h"
#include "platform/foundation/RunLoop.h"

#include <functional>

class DVExportProgress
{
public:
    DVExportProgress() = default;
    // Stops the timer and lets go of the panel without dismissing it: its delegate is going away.
    ~DVExportProgress();
    DVExportProgress(const DVExportProgress&) = delete;
    DVExportProgress& operator=(const DVExportProgress&) = delete;

    // Puts a new panel over parent (the window's root view when null), reporting Cancel to delegate.
    DVProgressOverlayViewController& show(ui::View* parent, DVProgressOverlayDelegate* delegate);
    // Runs tick on the main loop every interval seconds until stopped or closed.
    void poll(double interval, std::function<void()> tick);
    void stopPolling();
    // Stops the timer and dismisses the panel; nothing when none is shown.
    void close();

    // The panel of this run; null before it is shown and once it is closed.
    DVProgressOverlayViewController* overlay() const { return m_overlay.get(); }
    // The panel stands in a window.
    bool isShown() const;

private:
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
    ui::Ref<DVProgressOverlayViewController> m_overlay;
};
