#pragma once
// An application shell for screen tests that build a root or a screen without the application delegate:
// the platform's services (microphone, Bluetooth input, the content database's state, free memory, the
// store's slide) are doubles that count and answer as the test sets them; the transport goes to the
// session facade as the device toolbar would; the dispatcher is one of the shell's own over the test's
// session (the shared one keeps the session of its first use, which a later test has destroyed) unless the
// test hands in its own. The transport state is the one the test scripts; a move to another screen is
// recorded and, when the test hands in its root's move, carried out by that root. The root and the dialog
// manager are the test's real ones, set by the test before a screen asks: asking for one that was not set
// stops the test, so no screen runs on a stand-in.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "platform/ui/ViewController.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dvtest {

class TestAppShell : public DVAppShell
{
public:
    // Without a session (screens that never reach the engine) the transport only counts.
    TestAppShell() = default;
    explicit TestAppShell(SessionMgr& s) : session(&s) {}

    SessionMgr* session = nullptr;

    // Answers the test sets.
    bool contentReady = true;
    bool permissionGranted = true;
    // Keep the microphone question's answer for the test to give (answer()).
    bool holdPermissionAnswer = false;
    bool btRecordAvailable = true;
    std::string name;
    int newThings = 0;
    int peakVoices = 0;
    bool freeMemoryAnswer = true;
    DVDispatcher* dispatcherDouble = nullptr;
    ui::ViewController* root = nullptr;
    DVDialogManager* dialogs = nullptr;
    bool dialogVisible = false;
    DVBaseInputViewController* padsPage = nullptr;
    DVTransportState transport;
    // The test's root's own move, when the test has a device root.
    std::function<void(DVScreen, bool)> moveRoot;

    // What the screens asked.
    int permissionQuestions = 0;
    bool lastQuestionHadHandler = false;
    std::function<void(bool)> heldAnswer;
    int btChecks = 0;
    int loads = 0;
    int locks = 0, unlocks = 0;
    std::vector<bool> lockCalls;
    int titleRefreshes = 0;
    int starts = 0, stops = 0, recordingStops = 0, routingToggles = 0;
    std::vector<kMIDIBufferStuffEvent> midiStuffs;
    int freeMemoryRequests = 0, voiceStops = 0;
    bool monitorOn = true;
    int storeLoads = 0, storeCloses = 0;
    DVScreen screen = DVScreenPerformance;
    std::vector<DVScreen> screenMoves;
    int samplerPage = 1;

    DVDispatcher& dispatcher() override
    {
        if (dispatcherDouble != nullptr) return *dispatcherDouble;
        if (!m_dispatcher) {
            required<SessionMgr>(session, "the dispatcher, which needs the test's session");
            DispatcherServices services;
            services.session = session;
            services.voices = &AudioEngine::get();
            services.startUp = false;
            m_dispatcher = std::make_unique<DVDispatcher>(services);
        }
        return *m_dispatcher;
    }
    void lockUI(bool locked) override
    {
        ++(locked ? locks : unlocks);
        lockCalls.push_back(locked);
    }
    void refreshProjectTitle() override { ++titleRefreshes; }
    std::string projectName() const override { return name; }
    bool isContentDatabaseReady() const override { return contentReady; }
    void loadRecentProject() override { ++loads; }

    void startPlaying() override
    {
        ++starts;
        if (session) session->StartPlaying();
    }
    void stopPlaying() override
    {
        ++stops;
        if (session) session->StopPlaying();
    }
    void stopRecording() override
    {
        ++recordingStops;
        if (session && session->IsRecording()) session->StopRecording(false);
    }
    void routingPlayToggle() override { ++routingToggles; }
    void stuffMidiBuffers(kMIDIBufferStuffEvent event) override
    {
        midiStuffs.push_back(event);
        if (session) session->StuffMidiBuffers(event);
    }
    DVTransportState transportState() const override { return transport; }

    void requestRecordPermission(std::function<void(bool granted)> done) override
    {
        ++permissionQuestions;
        lastQuestionHadHandler = static_cast<bool>(done);
        if (holdPermissionAnswer) {
            heldAnswer = std::move(done);
            return;
        }
        if (done) done(permissionGranted);
    }
    // Gives the held microphone answer.
    void answer(bool granted)
    {
        auto done = std::move(heldAnswer);
        heldAnswer = nullptr;
        if (done) done(granted);
    }
    bool assertBTRecordAvailability() override
    {
        ++btChecks;
        return btRecordAvailable;
    }

    DVScreen currentScreen() const override { return screen; }
    void setCurrentScreen(DVScreen s) override { screen = s; }
    void moveToScreen(DVScreen s, bool animated) override
    {
        screenMoves.push_back(s);
        if (moveRoot)
            moveRoot(s, animated);
        else
            screen = s;
    }
    int lastSamplerState() const override { return samplerPage; }
    void setLastSamplerState(int page) override { samplerPage = page; }
    ui::View& rootView() override { return rootController().view(); }
    ui::ViewController& rootController() override { return *required(root, "the root controller"); }
    DVBaseInputViewController* groupPadsPage() override { return padsPage; }

    DVDialogManager& dialogManager() override { return *required(dialogs, "the dialog manager"); }
    bool isSomeDialogVisible() const override { return dialogVisible; }
    int newThingsCount() const override { return newThings; }
    int peakVoiceCount() override { return peakVoices; }
    bool freeMemoryMB(double, std::string*) override
    {
        ++freeMemoryRequests;
        return freeMemoryAnswer;
    }
    void stopAllVoices() override { ++voiceStops; }
    void setIsMonitorOn(bool on) override { monitorOn = on; }

    void loadAppStore(std::function<void()> finished) override
    {
        ++storeLoads;
        if (finished) finished();
    }
    void closeAppStore() override { ++storeCloses; }

private:
    std::unique_ptr<DVDispatcher> m_dispatcher;

    template <class T> static T* required(T* p, const char* what)
    {
        if (p == nullptr) {
            std::fprintf(stderr, "TestAppShell: a screen asked for %s, which the test did not set\n", what);
            std::abort();
        }
        return p;
    }
};

} // namespace dvtest
