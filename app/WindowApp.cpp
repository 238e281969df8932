#include "app/WindowApp.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Main/BaseAppDelegate.h"
#include "Common/Main/QuickActions.h"
#include "Common/ProjectIO/DVAlertService.h"
#include "Common/ProjectIO/DVDialogService.h"
#include "Common/ProjectIO/ProjectIO.h"
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "app/ControlsGallery.h"
#include "app/UrlHandling.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/SdlHost.h"

#include <cstdio>

namespace app {

namespace {

constexpr const char* kBundleIdentifier = "org.drumvale.Drumvale";
constexpr const char* kMigrationScheme = "Drumvale2";
// How long quitting waits for the background save and other background tasks.
constexpr double kQuitWaitSeconds = 10.0;
constexpr double kContentWaitSeconds = 120.0;

class DesktopAppDelegate : public BaseAppDelegate
{
public:
    DesktopAppDelegate(SessionMgr& session, ui::SdlHost& host)
        : BaseAppDelegate(session), m_host(host), m_quickActions(quickActionHooks(session))
    {}
    ui::Window* window() const override { return &m_host.window(); }

    bool didFinishLaunching(ui::Application& app) override
    {
        BaseAppDelegate::didFinishLaunching(app);
        m_host.window().makeKeyAndVisible();
        const auto root = makeControlsGallery();
        m_host.setRoot(root);
        setToolTipParentView(root->viewRef());
        // The working copy loads once the content database can resolve its sounds.
        foundation::RunLoop::main().runUntil([] { return CoreDataManager::sharedInstance().isReady(); },
                                             kContentWaitSeconds);
        ProjectIO io;
        io.loadTmpProject();
        if (!io.movedAsidePath().empty())
            DVAlertService::raise("Warning",
                                  "The last working copy could not be read. It was kept as " +
                                      io.movedAsidePath() + " and the demo project was opened.",
                                  "OK");
        return true;
    }

    void performActionForShortcutItem(ui::Application&, const ui::ShortcutItem& item,
                                      std::function<void(bool)> completion) override
    {
        m_quickActions.perform(item, std::move(completion));
    }

private:
    QuickActions::Hooks quickActionHooks(SessionMgr& session)
    {
        QuickActions::Hooks h;
        h.dismissKeyboard = [] {
            foundation::NotificationCenter::defaultCenter().post("DVDismissAnyQwertyKeyboard");
        };
        h.hasUnsavedChanges = [&session] { return session.HasCurrentProjectChanged(); };
        h.askAboutUnsavedWork = [this] {
            auto dialog = std::make_shared<DVUnsavedWorkDialog>();
            dialog->message = "Save your project before starting a new one?";
            dialog->onAnswer = [this](DVUnsavedWorkAnswer answer) {
                switch (answer) {
                case DVUnsavedWorkAnswer::Cancel:
                    m_quickActions.unsavedWorkDidCancel();
                    break;
                case DVUnsavedWorkAnswer::Discard:
                    m_quickActions.unsavedWorkDidDiscard();
                    break;
                case DVUnsavedWorkAnswer::Save:
                    // The question's Save stores the open project under its name; without a name, or when
                    // writing fails, the action waits no longer and the project stays as it was.
                    if (saveOpenProject())
                        m_quickActions.unsavedWorkDidSave();
                    else
                        m_quickActions.unsavedWorkDidCancel();
                    break;
                }
            };
            DVDialogService::show(dialog);
        };
        h.unloadProjectKeepingChannels = [] {
            DVDispatcher::sharedInstance().unloadProjectWithoutUnloadingChannels();
        };
        // The screens' openers arrive with their issues; until then the action only says what it would do.
        h.openSampleRecord = [] { foundation::logMessage("Quick action: sample recording opens"); };
        h.openDefaultScreen = [] { foundation::logMessage("Quick action: performance screen opens"); };
        h.logEvent = [](const std::string& e) { foundation::logMessage("%s", e.c_str()); };
        return h;
    }

    static bool saveOpenProject()
    {
        const std::string& name = ProjectInfo::get().getProjectName();
        if (!name.empty() && DVDispatcher::sharedInstance().saveProjectByName(name)) return true;
        DVAlertService::raise("Warning", "The project could not be saved. Save it from the menu first.",
                              "OK");
        return false;
    }

    ui::SdlHost& m_host;
    QuickActions m_quickActions;
};

} // namespace

int runWindow(const WindowOptions& options)
{
    const ui::DeviceProfile* profile = nullptr;
    try {
        profile = &ui::DeviceProfile::named(options.profile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drumvale: %s\n", e.what());
        return 2;
    }
    ui::SdlHost host(*profile, {.title = "Drumvale", .zoom = options.zoom, .pressure = options.pressure});
    std::string error;
    if (!host.open(&error)) {
        std::fprintf(stderr, "drumvale: no window: %s\n", error.c_str());
        return 1;
    }
    const std::unique_ptr<net::UrlHandoffListener> urlListener = startUrlListener();
    SessionMgr& session = createSessionMgr();
    DesktopAppDelegate delegate(session, host);
    ui::Application& app = ui::Application::shared();
    app.setDelegate(&delegate);
    app.setOwnSchemes({kMigrationScheme, SoundCloudWebManager::kCallbackScheme});
    setOpenedUrlHandler([&app](const std::string& url) { app.handleIncomingURL(url); });
    host.setKeyCommandHandler([&delegate, &session](const ui::KeyCommand& k) {
        if (k.name != "Space") return false;
        if (session.IsPlaying())
            delegate.stopPlaying();
        else
            delegate.startPlaying();
        return true;
    });

    app.launch();
    app.becomeActive();
    if (!options.url.empty()) app.handleIncomingURL(options.url);
    if (!options.quickAction.empty()) {
        if (const auto item = QuickActions::fromOption(options.quickAction, kBundleIdentifier))
            app.performShortcut(*item, [](bool done) {
                foundation::logMessage("Quick action %s", done ? "carried out" : "not carried out");
            });
    }
    host.run();
    app.terminate(kQuitWaitSeconds);
    setOpenedUrlHandler(nullptr);
    app.setDelegate(nullptr);
    return 0;
}

} // namespace app
