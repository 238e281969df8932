#pragma once
// The application as the screens and views reach it, beyond the engine's main-thread model: the one object
// the application delegate builds at start-up and hands to the device root, which hands it down to every
// screen it makes. It carries what only the program can do: whole-project operations and the busy lock,
// the transport through the device's top toolbar (so the toolbar's buttons always follow), recording
// stops, the microphone and Bluetooth questions, the shown screen and the root's views, the dialogs, the
// memory and voice clean-up before an export, and the sound-pack store. The program's implementation
// lives in the application shell; tests build their own with doubles of the platform's services.
// Every service is required: there is no fallback when one is missing. Main thread only, except
// `freeMemoryMB`.
#include <cstdint>
#include <functional>
#include <string>

enum kMIDIBufferStuffEvent : std::int32_t;

class DVBaseInputViewController;
class DVDialogManager;
class DVDispatcher;
namespace ui {
class View;
class ViewController;
} // namespace ui

// The screen a device root shows in its main area.
enum DVScreen : int { DVScreenMenu = 0, DVScreenPerformance = 1, DVScreenMixer = 2 };

// What the screens read of the transport: the count-in display and the idle clean-up poll it.
struct DVTransportState
{
    bool countingIn = false;
    // Music time in kMusicTimePerBeat units, negative during the count-in.
    std::int64_t musicTime = 0;
    bool linkConnected = false;
    bool playing = false;
};

class DVAppShell
{
public:
    virtual ~DVAppShell() = default;

    // --- Projects ---
    // The shared dispatcher: load, save, unload, undo, redo, clear, double.
    virtual DVDispatcher& dispatcher() = 0;
    // Locks the root screen against touches while a project loads (the busy overlay on the tablet).
    virtual void lockUI(bool locked) = 0;
    // Shows the open project's name again where the device shows it (the tablet's toolbar).
    virtual void refreshProjectTitle() = 0;
    // The open project's name ("" for a project never saved).
    virtual std::string projectName() const = 0;
    virtual bool isContentDatabaseReady() const = 0;
    // Loads the working copy (the recent project) and lets the screens show it.
    virtual void loadRecentProject() = 0;

    // --- Transport: through the device's top toolbar, so its buttons follow ---
    virtual void startPlaying() = 0;
    virtual void stopPlaying() = 0;
    // Ends a running sequencer recording.
    virtual void stopRecording() = 0;
    // Tells the routing hosts the transport's play state; every transport change ends with it.
    virtual void routingPlayToggle() = 0;
    // Plans the sequencer further ahead once, before work that may hold the main thread (menus, store
    // pages), so playback does not run dry meanwhile.
    virtual void stuffMidiBuffers(kMIDIBufferStuffEvent event) = 0;
    virtual DVTransportState transportState() const = 0;

    // --- Questions before a recording ---
    // Asks for the microphone; `done` (may be empty) gets the answer on the main thread.
    virtual void requestRecordPermission(std::function<void(bool granted)> done) = 0;
    // False, after telling the user, when an audio-input recording cannot run on the current input (a
    // Bluetooth headset's microphone).
    virtual bool assertBTRecordAvailability() = 0;

    // --- The root's screens ---
    virtual DVScreen currentScreen() const = 0;
    virtual void setCurrentScreen(DVScreen screen) = 0;
    // The root shows `screen`, sliding when `animated` (the tablet's root slides by its own rule).
    virtual void moveToScreen(DVScreen screen, bool animated) = 0;
    // The sample screen's last page (0 record, 1 edit).
    virtual int lastSamplerState() const = 0;
    virtual void setLastSamplerState(int page) = 0;
    // The view panels and popups cover (the phone root's whole view, the tablet root's view).
    virtual ui::View& rootView() = 0;
    // The root controller: it presents the share sheet and hosts the export screens.
    virtual ui::ViewController& rootController() = 0;
    // The pads page of the selected group on screen under the panels (null when none shows): a panel
    // that embeds pads of its own deactivates it, so one pads page is active at a time.
    virtual DVBaseInputViewController* groupPadsPage() = 0;

    // --- Dialogs, badges, clean-up ---
    virtual DVDialogManager& dialogManager() = 0;
    virtual bool isSomeDialogVisible() const = 0;
    // The badge of new things: new sound packs plus undiscovered features.
    virtual int newThingsCount() const = 0;
    // The peak number of voices since the previous read (reading resets it).
    virtual int peakVoiceCount() = 0;
    // Frees unused samples and answers whether `megabytes` are free afterwards; a refusal says why, for
    // the user, in `refusal` when given. any thread
    virtual bool freeMemoryMB(double megabytes, std::string* refusal) = 0;
    // Releases the voices of every channel.
    virtual void stopAllVoices() = 0;
    // Input monitoring (off before an export).
    virtual void setIsMonitorOn(bool on) = 0;

    // --- The sound-pack store (the phone slides it over the root) ---
    // `finished` (may be empty) runs once the store is in place.
    virtual void loadAppStore(std::function<void()> finished) = 0;
    virtual void closeAppStore() = 0;
};

// The shell a screen was made with. A screen takes its shell when it is made, so only one made for the
// layout check has none; using such a screen is a wiring fault: this stops the program naming `where`, so
// no screen ever runs on a stand-in.
DVAppShell& requireAppShell(DVAppShell* shell, const char* where);
