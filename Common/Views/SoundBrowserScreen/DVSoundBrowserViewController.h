#pragma once
// The sound browser screen: the user picks the sound of the selected group or pad from the factory, user
// or music source, as samples or as kits (instruments in keys mode). The lists, the drill-down and the
// loading belong to the browser view model; this screen owns the source and category buttons, mirrors the
// model's stack of levels as a stack of list screens (reusing detached ones from two caches), keeps the
// checked row in step with what is loaded, previews a loaded sample, follows the pad being played, and
// brings in songs of the music folder and pasted audio through the start/stop editor. Main thread, except
// the model swap and refresh it hands to a global queue.

#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Core/SoundBrowser/DVBrowserDataFactory.h"
#include "Common/Core/SoundBrowser/DVBrowserViewModel.h"
#include "Common/Views/SoundBrowser/DVExpansionTableViewController.h"
#include "Common/Views/SoundBrowser/DVPlainTableViewController.h"
#include "Common/Views/SoundBrowserScreen/DVAudioClipboardPasteViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class DViTunesSongData;
class DVSampleStartStopEditingViewController;
namespace media {
class LocalFilePlayer;
}
class GroupInfo;
class MidiChannel;

namespace soundbrowsernote {
// Object nil: the lists are built; the hosts reveal the browser.
inline constexpr const char* kReadyToDisplay = "DVSoundBrowserReadyToDisplay";
// Object nil: a channel preview started.
inline constexpr const char* kDidStartPlay = "DVSoundBrowserDidStartPlay";
// Asks the browser for its state; it answers with DVReturnSoundBrowserState (sender the browser; userInfo
// "category", "type", "title", "cellTitle", "itemCount", "itemNames").
inline constexpr const char* kRequestState = "DVRequestSoundBrowserState";
inline constexpr const char* kReturnState = "DVReturnSoundBrowserState";
} // namespace soundbrowsernote

class DVSoundBrowserViewController : public ui::ViewController,
                                     public DVPlainTableDelegate,
                                     public DVBrowserViewModelDelegate,
                                     public ui::NavigationControllerDelegate,
                                     public DVAudioClipboardPasteDelegate
{
public:
    static constexpr const char* kLayoutName = "DVSoundBrowserViewController";
    static constexpr double kPadFollowDelay = 0.15;
    static constexpr const char* kProtectedTitle = "Copyright Protected";
    static constexpr const char* kProtectedMessage = "This file is copyright protected and cannot be loaded.";
    static constexpr const char* kNoSpaceTitle = "Error";
    static constexpr const char* kNoSpaceMessage =
        "There is not enough disk space available to import track.";
    static constexpr std::int32_t kPasteFeature = 20;

    // Where the browser reads what it needs of the world; each has the application's default.
    struct Environment
    {
        // The selected group, or null.
        std::function<GroupInfo*()> selectedGroup;
        // The selected group's changed level (0, 1, 2).
        std::function<int()> changedLevel;
        // Whether an object URI names a user-library object, and a saved user sample.
        std::function<bool(const std::string&)> isUserObject;
        std::function<bool(const std::string&)> isSavedUserSample;
        // Live note on (true) or off for an engine channel.
        std::function<void(bool on, int channel, int note, int velocity)> sendNote;
        // Free bytes of the volume holding the song cache.
        std::function<std::uint64_t()> freeBytes;
        // Whether a music-folder song is still indexed and its file still reads.
        std::function<bool(const DViTunesSongData&)> songExists;
        // Opens the start/stop editor on a song, or on a pasted file (path, sender, title without extension);
        // answers the editor shown (null when none), which the browser closes when it goes away.
        std::function<std::shared_ptr<DVSampleStartStopEditingViewController>(
            const std::shared_ptr<DViTunesSongData>&, float previewVolume)>
            openSongEditor;
        std::function<std::shared_ptr<DVSampleStartStopEditingViewController>(
            const std::string& path, const std::optional<std::string>& sender,
            const std::optional<std::string>& name, float previewVolume)>
            openFileEditor;
        // Shows an alert with one "OK" button.
        std::function<void(const std::string& title, const std::string& message)> alert;
        // The folder pasted clips are copied into.
        std::function<std::string()> workingPath;
        // The clipboard the paste screen reads.
        std::function<DVAudioClipboardReader()> clipboard;
        // A player for music-folder previews.
        std::function<std::unique_ptr<media::LocalFilePlayer>()> makePlayer;
    };

    // Registers "DVSoundBrowserViewController" once.
    static void registerLayout();

    // `shell` (not owned): the application around the browser: the busy lock while the lists are rebuilt,
    // and the end of a sequencer recording before a song preview.
    explicit DVSoundBrowserViewController(DVAppShell& shell);
    DVSoundBrowserViewController(DVAppShell& shell, Environment environment);
    ~DVSoundBrowserViewController() override;

    // ---- called by the hosts ----
    DVAppShell* appShell() const { return m_shell; }
    void prepareForDisplay();
    void prepareSoundBrowser();
    void activate();
    void deactivate();

    int activeSoundType() const { return m_activeSoundType; }
    int activeSoundCategory() const { return m_activeSoundCategory; }

    // ---- buttons ----
    void clickFactory();
    void clickUser();
    void clickITunes();
    void clickKits();
    void clickSamples();
    void clickAudioClipboardPaste();

    void setActiveSoundType(int type);
    void setActiveSoundCategory(int category);
    void refreshKitsButtonType();

    // ---- loading ----
    void updateData() { updateData(false); }
    void updateDataForce() { updateData(true); }
    void updateData(bool force);
    void reloadNavigation();
    // The screen fitted to the level: the same screen when its class fits, a new one otherwise; null for
    // a null screen or level.
    ui::Ref<DVPlainTableViewController> getAndSetTableType(const ui::Ref<DVPlainTableViewController>& table,
                                                           const DVNodePtr& data, bool enableBackButton);
    void sendReadyToDisplayNotification();
    std::shared_ptr<DVBaseBrowserViewModel> currentData() const;

    // ---- previews and pad follow ----
    void playSound(MidiChannel* channel);
    void stopSound();
    bool isPreviewing() const { return m_soundTimer != foundation::kInvalidTimerId; }
    void showCurrentChannelNavigation();
    void showCurrentInstrument();
    void showFactorySamples();

    // ---- music folder ----
    void startPlayer();
    void stopPlayer();
    bool isPlayingSong() const { return m_isPlaying; }
    bool isFreeSpaceAvailibleForImportData() const;
    bool checkIfItemExistsInLibrary(const DViTunesSongData& song) const;
    // The paste screen reports a pasted file.
    void didPasteAudioFile(const std::string& path, const std::string& name,
                           const foundation::Dictionary& metadata) override;
    DVAudioClipboardPasteViewController* pasteScreen() const { return m_pasteScreen.lock().get(); }

    void restoreAudioSessionSettings();

    // ---- state for the hosts and the tests ----
    ui::NavigationController* navigation() const { return m_navigation.get(); }
    DVPlainTableViewController* topTable() const;
    std::size_t cachedPlainTables() const { return m_plainTableCache.size(); }
    std::size_t cachedExpansionTables() const { return m_expansionTableCache.size(); }
    bool pendingUpdate() const { return m_pendingUpdate; }
    bool browserStateDirty() const { return m_browserStateDirty; }
    bool isActiveKeysMode() const { return m_isActiveKeysMode; }
    bool isActiveNavigationAnimation() const { return m_isActiveNavigationAnimation; }
    ui::Button* kitsButton() const { return m_kitsButton.get(); }
    ui::Button* samplesButton() const { return m_samplesButton.get(); }
    ui::Button* factoryButton() const { return m_factoryButton.get(); }
    ui::Button* userButton() const { return m_userButton.get(); }
    ui::Button* iTunesButton() const { return m_iTunesButton.get(); }
    ui::Button* audioClipboardPasteButton() const { return m_pasteButton.get(); }
    ui::ImageView* horizontalShadow() const { return m_horizontalShadow.get(); }
    ui::ImageView* verticalShadow() const { return m_verticalShadow.get(); }
    const std::shared_ptr<DViTunesSongData>& playingSong() const { return m_playingSong; }
    const std::shared_ptr<DViTunesSongData>& songToSave() const { return m_songToSave; }

    // ---- DVPlainTableDelegate ----
    void plainTableDidSelectRowAtIndexWithData(DVPlainTableViewController& table,
                                               std::optional<ui::IndexPath> path,
                                               const DVNodePtr& data) override;
    void plainTableDeleteDataAtIndexPath(DVPlainTableViewController& table, ui::IndexPath path) override;
    void backButtonPressedInTableController(DVPlainTableViewController& table) override;
    void importButtonPressedInTableController(DVPlainTableViewController& table) override;
    void plainTableSetInternalEditing(DVPlainTableViewController& table, bool editing) override;
    void plainTableSetEditMode(DVPlainTableViewController& table, bool editing) override;
    void favoriteButtonChangedWithData(const DVNodePtr& data) override;

    // ---- DVBrowserViewModelDelegate ----
    void onBrowserStackRebuild() override;
    void onBrowserNavigatedForward(const DVNodePtr& level) override;
    void onBrowserNavigatedBack(const DVNodePtr& level) override;
    void onBrowserSelectionChanged(const DVNodePtr& row) override;
    void onBrowserSelectionChangedWithIndexPath(const std::optional<DVIndexPath>& path) override;
    void onBrowserShouldPreviewCurrentChannel() override;
    void onBrowserLoadFailed() override;

    // ---- ui::NavigationControllerDelegate ----
    void willShow(ui::NavigationController&, ui::ViewController& controller, bool animated) override;
    void didShow(ui::NavigationController&, ui::ViewController& controller, bool animated) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    DVSoundBrowserViewController(LayoutOnly, Environment environment);
    // What differs between the tablet's browser and a phone's, from the device's table at the build.
    struct Metrics
    {
        bool phone; // the phone's browser: its keys mode, its full-screen paste, its rows and bar artwork
        const char* titleFont;
        double titleSize;
        double listOverlap; // the list runs this far past the browser's foot
    };
    static constexpr Metrics kTabletMetrics{false, "HelveticaNeue-Bold", 14, 0};
    static constexpr Metrics kPhoneMetrics{true, "HelveticaNeue-Light", 16, 1};

    static void build(ui::LayoutContext& ctx, DVSoundBrowserViewController& owner);
    void chooseSource(int type);
    void chooseCategory(int category);
    void resetEditingMode();
    void blockBrowser();
    void unblockBrowser();
    void servePendingUpdate();
    ui::Ref<DVPlainTableViewController> tableViewControllerWithData(const DVNodePtr& data, bool lazy,
                                                                    bool enableBackButton);
    void addToNavigationTableWithData(const DVNodePtr& data, bool animated, bool lazy, bool enableBackButton);
    void selectAndScrollRowInTableByData(DVPlainTableViewController& table);
    void selectAndScrollTable(DVPlainTableViewController& table, ui::IndexPath path, bool animated);
    std::vector<ui::Ref<DVPlainTableViewController>> tableStack() const;
    void processNoteWasPressed(const foundation::Notification& note);
    void processEmptyNoteWasPressed(const foundation::Notification& note);
    void groupDidChange();
    void answerStateQuery();
    void forgetSong(DVPlainTableViewController* table);
    void cleariTunesData();
    float previewGain() const;
    bool viewIsShown() const;
    bool isLoading() const;
    GroupInfo* group() const;

    Environment m_env;
    int m_activeSoundType = 0;
    int m_activeSoundCategory = 0;
    bool m_isActiveKeysMode = false;
    // The shown model, swapped on a worker: the worker holds the slot, never the browser, and makes the
    // browser the model's delegate only while the slot is open (the browser closes it when it goes).
    struct DataSlot
    {
        std::mutex lock;
        std::shared_ptr<DVBaseBrowserViewModel> model;
        bool closed = false;
    };
    std::shared_ptr<DataSlot> m_data = std::make_shared<DataSlot>();
    DVBrowserDataFactory m_dataFactory;
    ui::Ref<ui::NavigationController> m_navigation;
    std::vector<ui::Ref<DVPlainTableViewController>> m_plainTableCache;
    std::vector<ui::Ref<DVPlainTableViewController>> m_expansionTableCache;
    std::optional<std::string> m_previousChannelObjURL;
    bool m_browserStateDirty = false;
    bool m_pendingUpdate = false;
    bool m_viewIsAppearing = false;
    bool m_viewAppeared = false;
    bool m_isActiveNavigationAnimation = false;
    bool m_isEditing = false;
    Metrics m_metrics = kTabletMetrics;
    bool m_isPhone = false; // m_metrics.phone
    DVAppShell* m_shell = nullptr;
    bool m_activated = false;

    // Channel preview.
    foundation::TimerId m_soundTimer = foundation::kInvalidTimerId;
    int m_channelNumber = 0;
    int m_previewNote = -1;
    int m_previewVelocity = 63;
    // Pad follow: the one scheduled move of the lists.
    foundation::TimerId m_padFollowTimer = foundation::kInvalidTimerId;

    // Music folder.
    std::unique_ptr<media::LocalFilePlayer> m_soundPlayer;
    foundation::TimerId m_songEndTimer = foundation::kInvalidTimerId;
    bool m_isPlaying = false;
    std::shared_ptr<DViTunesSongData> m_playingSong;
    std::shared_ptr<DViTunesSongData> m_songToSave;
    std::string m_selectedSongUrl;
    std::string m_selectedSongName;

    std::weak_ptr<DVAudioClipboardPasteViewController> m_pasteScreen;
    // The start/stop editor last opened.
    std::weak_ptr<DVSampleStartStopEditingViewController> m_sampleEditView;

    // Outlets.
    ui::Ref<ui::ImageView> m_headBkg, m_horizontalShadow, m_verticalShadow;
    ui::Ref<ui::Button> m_samplesButton, m_kitsButton, m_userButton, m_factoryButton, m_iTunesButton,
        m_pasteButton;
    ui::Ref<ui::View> m_lockActionsView;
    // Keeps the delayed main-queue steps from running on a browser that has gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
