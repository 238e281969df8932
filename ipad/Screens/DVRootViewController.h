#pragma once
// The tablet's root: the container of its screens (until they exist, the content it is handed), the busy
// overlay that locks the interface during long operations, the project's title and the refresh after a
// project was loaded or emptied. Main thread only.
#include "Common/Views/Root/DVRootBase.h"
#include "platform/ui/Slider.h"

#include <string>

// Posted on the main thread once the screens show a loaded or emptied project.
inline constexpr const char* kDVReloadProjectDidFinish = "DVReloadProjectDidFinish";

class DVRootViewController : public DVRootBase
{
public:
    // The spinner joins the overlay only when the lock lasts: short operations just block touches.
    static constexpr double kSpinnerDelaySeconds = 0.5;
    static constexpr const char* kUntitled = "Untitled";

    // `projectName` answers the open project's name ("" for a project never saved).
    DVRootViewController(SessionMgr& session, DVRootHooks hooks, ui::Ref<ui::ViewController> content,
                         std::function<std::string()> projectName);
    ~DVRootViewController() override;

    // True: the busy overlay at once over everything, taking every touch, and its spinner after
    // kSpinnerDelaySeconds; false: both go.
    void setIsAppLocked(bool locked);
    bool isAppLocked() const { return m_busyOverlay != nullptr; }
    ui::View* busyOverlay() const { return m_busyOverlay.get(); }
    ui::ActivityIndicatorView* busySpinner() const { return m_spinner.get(); }

    // The title the top toolbar shows: the project's name, or "Untitled".
    void refreshProjectTitle();
    const std::string& projectTitle() const { return m_projectTitle; }
    // After a load: the screens show the new project; posts "DVReloadProjectDidFinish".
    void processLoadingNewProject();
    // After the project was emptied: posts "DVReloadProjectDidFinish", the title becomes "Untitled".
    void processUnloadingProject();

private:
    std::function<std::string()> m_projectName;
    std::string m_projectTitle = kUntitled;
    ui::Ref<ui::View> m_busyOverlay;
    ui::Ref<ui::ActivityIndicatorView> m_spinner;
    foundation::TimerId m_spinnerTimer = foundation::kInvalidTimerId;
};
