#pragma once
// An application shell for screen tests that build a root or a screen without the application delegate:
// the platform's services (microphone, Bluetooth input, the content database's state, free memory, the
// store's slide) are doubles that count and answer as the test sets them; the transport goes to the
// session facade as the device toolbar would; the dispatcher is the shared one unless the test hands in
// its own. The root and the dialog manager are the test's real ones, set by the test before a screen asks:
// asking for one that was not set stops the test, so no screen runs on a stand-in.
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "platform/ui/ViewController.h"

#include <cstdio>
#include <cstdlib>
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
    int samplerPage = 1;

    DVDispatcher& dispatcher() override
    {
        return dispatcherDouble != nullptr ? *dispatcherDouble : DVDispatcher::sharedInstance();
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
    int lastSamplerState() const override { return samplerPage; }
    void setLastSamplerState(int page) override { samplerPage = page; }
    ui::View& rootView() override { return rootController().view(); }
    ui::ViewController& rootController() override { return *required(root, "the root controller"); }
    DVBaseInputViewController* groupPadsPage() override { return padsPage; }

    DVDialogManager& dialogManager() override { return *required(dialogs, "the dialog manager"); }
    bool isSomeDialogVisible() const override { return dialogVisible; }
    int newThingsCount() const override { return newThings; }
    int peakVoiceCount() override { return peakVoices; }
    bool freeMemoryMB(double) override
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
