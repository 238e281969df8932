#pragma once
// The program's application shell: what the screens reach through DVAppShell, served by the application
// delegate, its device root and the shared dispatcher. The delegate builds it at start-up and hands it to
// its root; it also connects the artwork to the session's group and pad colours for as long as it lives.
// Main thread only, except `freeMemoryMB`.
#include "Common/Core/Dispatcher/DVAppShell.h"

#include <memory>

class BaseAppDelegate;
class DVRootBase;
class SessionColorConnection;
class SessionMgr;

class AppShell final : public DVAppShell
{
public:
    AppShell(BaseAppDelegate& delegate, SessionMgr& session);
    ~AppShell() override;
    AppShell(const AppShell&) = delete;
    AppShell& operator=(const AppShell&) = delete;

    DVDispatcher& dispatcher() override;
    void lockUI(bool locked) override;
    void refreshProjectTitle() override;
    std::string projectName() const override;
    bool isContentDatabaseReady() const override;
    void loadRecentProject() override;

    void startPlaying() override;
    void stopPlaying() override;
    void stopRecording() override;
    void routingPlayToggle() override;
    void stuffMidiBuffers(kMIDIBufferStuffEvent event) override;
    DVTransportState transportState() const override;

    void requestRecordPermission(std::function<void(bool granted)> done) override;
    bool assertBTRecordAvailability() override;

    DVScreen currentScreen() const override;
    void setCurrentScreen(DVScreen screen) override;
    void moveToScreen(DVScreen screen, bool animated) override;
    int lastSamplerState() const override;
    void setLastSamplerState(int page) override;
    ui::View& rootView() override;
    ui::ViewController& rootController() override;
    DVBaseInputViewController* groupPadsPage() override;

    DVDialogManager& dialogManager() override;
    bool isSomeDialogVisible() const override;
    int newThingsCount() const override;
    int peakVoiceCount() override;
    bool freeMemoryMB(double megabytes, std::string* refusal) override;
    void stopAllVoices() override;
    void setIsMonitorOn(bool on) override;

    void loadAppStore(std::function<void()> finished) override;
    void closeAppStore() override;

private:
    // The device root, made at launch; asked for before that is a wiring fault and stops the program.
    DVRootBase& requireRoot() const;

    BaseAppDelegate& m_delegate;
    std::unique_ptr<SessionColorConnection> m_colors;
};
