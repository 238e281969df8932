/*
 * Shows the content it was given, asks for the microphone and brings the program's content up once
 * the content database is ready. Loading the view either finds the database ready and goes on at
 * once, or waits for a single notification; both ways meet in contentDatabaseReady(). The
 * transport methods drive the session directly and then update the routing hosts.
 */
#include "Common/Views/Root/DVRootBase.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CoreDataManager.h"

DVRootBase::DVRootBase(std::string layoutName, SessionMgr& session, DVAppShell& shell,
                       ui::Ref<ui::ViewController> content)
    : ui::ViewController(std::move(layoutName)), m_session(&session), m_shell(&shell),
      m_content(std::move(content))
{}

DVRootBase::DVRootBase(std::string layoutName)
    : ui::ViewController(std::move(layoutName)), m_session(nullptr), m_shell(nullptr)
{}

DVRootBase::~DVRootBase()
{
    // Needed when the root goes away before the database is ready, since the waiting handler
    // captures this root.
    foundation::NotificationCenter::defaultCenter().removeObserver(m_contentReadyObserver);
}

void DVRootBase::viewDidLoad()
{
    ui::View& root = view();
    if (m_content) {
        addChild(m_content);
        ui::View& shown = m_content->view();
        shown.setFrame(root.bounds());
        shown.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
        root.addSubview(m_content->viewRef());
    }
    // Asked early, so the first recording does not wait for the system's question.
    m_shell->requestRecordPermission(nullptr);
    if (m_shell->isContentDatabaseReady()) {
        contentDatabaseReady();
        return;
    }
    // The rebuild posts its end on the main loop, never inside this turn, so nothing is missed here.
    m_contentReadyObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        CoreDataManager::kInitComplete, [this](const foundation::Notification&) {
            // The handler serves one notification: it unregisters itself, so a later rebuild of
            // the database does not load the recent project again.
            foundation::NotificationCenter::defaultCenter().removeObserver(m_contentReadyObserver);
            m_contentReadyObserver = foundation::kInvalidObserverToken;
            contentDatabaseReady();
        });
}

// The order matters to listeners: the recent project loads first, then the subclass hook runs,
// then the flag is set, and the notification goes out last. A receiver that asks isContentReady()
// therefore gets true.
void DVRootBase::contentDatabaseReady()
{
    if (shouldLoadRecentProject()) {
        m_recentProjectLoaded = true;
        m_shell->loadRecentProject();
    }
    contentDatabaseDidBecomeReady();
    m_contentReady = true;
    foundation::NotificationCenter::defaultCenter().post(kContentReady, this);
}

void DVRootBase::startPlaying()
{
    // The session changes before the routing hosts are told, so they hear of the toggle after it
    // has happened.
    m_session->StartPlaying();
    m_shell->routingPlayToggle();
}

void DVRootBase::stopPlaying()
{
    m_session->StopPlaying();
    m_shell->routingPlayToggle();
}

void DVRootBase::stopRecording()
{
    if (m_session->IsRecording()) m_session->StopRecording(false);
}

void DVRootBase::moveToScreen(DVScreen screen, bool)
{
    m_shell->setCurrentScreen(screen);
}
