#pragma once
// The details screen of one catalogue entry (a pack, or a bundle with its member packs). Its owner is its
// delegate; only the screen on top plays previews. It shows the entry's state as the pack manager reports
// it and offers the one action that state allows: download (or download all, or resume a bundle), cancel,
// or remove. Main thread only.
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Services/SoundPacks/DVExpansionStoreItem.h"
#include "Common/Services/SoundPacks/DVPrehearItemsPlayer.h"
#include "Common/Views/Store/DVExpansionStoreDetailsView.h"
#include "Common/Views/Store/DVHeaderAnimatedViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Layouts.h"

#include <memory>

class DVExpansionStoreDetailsDelegate
{
public:
    virtual ~DVExpansionStoreDetailsDelegate() = default;
    // The screen's close action.
    virtual void expansionStoreDetailsShouldClose() = 0;
    // The user opened a member pack of the bundle shown.
    virtual void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated) = 0;
};

enum DVStoreDetailsState : int {
    DVStoreDetailsStateDownload = 1,
    DVStoreDetailsStateDownloading = 2,
    DVStoreDetailsStateInstalling = 3,
    DVStoreDetailsStateInstalled = 4,
    DVStoreDetailsStateResume = 5,
    DVStoreDetailsStateCancelling = 6,
};

inline constexpr const char* kDVExpansionStoreWillPreheareItem = "DVExpansionStoreWillPreheareItem";
// Posted by the screens that take the audio for themselves (another screen, a popup, recording): a
// playing demo pauses.
inline constexpr const char* kDVScreenWillChange = "DVScreenWillChange";
inline constexpr const char* kDVPopupDialogWillShow = "DVPopupDialogWillShow";
inline constexpr const char* kDVSequencerWillStartRecording = sessionnote::kSequencerWillStartRecording;

class DVExpansionStoreDetails : public DVHeaderAnimatedViewController,
                                private DVExpansionStoreListViewDelegate,
                                private DVPrehearItemsPlayerDelegate,
                                private ui::WebViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVExpansionStoreDetails";

    static ui::Ref<DVExpansionStoreDetails> create();
    // Tests and owners that supply their own stream player (the default plays from the content server).
    static ui::Ref<DVExpansionStoreDetails> create(std::unique_ptr<DVPrehearItemsPlayer> player);
    // Registers the screen's layout once; the constructor does it too.
    static void registerLayout();

    DVExpansionStoreDetails();
    ~DVExpansionStoreDetails() override;

    // Set before the view loads.
    void setExpansionStoreItem(const DVExpansionStoreItemPtr& item) { m_item = item; }
    const DVExpansionStoreItemPtr& expansionStoreItem() const { return m_item; }
    void setDelegate(DVExpansionStoreDetailsDelegate* delegate) { m_delegate = delegate; } // not owned
    DVExpansionStoreDetailsDelegate* delegate() const { return m_delegate; }
    // Gives or takes the preview player; a screen without it stops what it plays.
    void enablePlayback(bool enable);
    bool playbackEnabled() const { return m_playbackEnabled; }

    // The state the entry is in now.
    DVStoreDetailsState calculateEffectiveState() const;
    DVExpansionStoreDetailsView* detailsView() const { return m_screen.get(); }
    DVPrehearItemsPlayer* player() const { return m_player.get(); }
    // What the demo did when the screen last went away (or a track last ended): restored on return.
    DVPrehearPlayerStatus savedStatus() const { return m_savedStatus; }

    // The actions of the screen's controls.
    void goBack();
    void togglePlayPause();
    void nextTrack();
    void previousTrack();
    void handleActionButton();
    // The screen leaves (another screen, the application resigning): the demo's status is kept and it
    // pauses; restoring starts it again when it was playing.
    void processViewWillHide();
    void processViewWillRestore();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    static void build(ui::LayoutContext& ctx, DVExpansionStoreDetails& owner);
    void registerObservers();
    // True when the notification is about the pack shown; its entry then becomes the one shown.
    bool adoptNotifiedItem(const foundation::Notification& note);
    void expansionStateChanged(const foundation::Notification& note);
    void updateDownloadProgress(const foundation::Notification& note);
    void downloadFinishedSuccessfully(const foundation::Notification& note);
    void downloadFailedWithError(const foundation::Notification& note);

    void updateDisplayedState();
    void layoutForState(DVStoreDetailsState state, double kern);
    // Whether the action area of the device of `profile` has room for the sizes beside the label.
    static bool actionAreaShowsSizes(const ui::DeviceProfile& profile);
    void startDownload(DVStoreDetailsState state);
    void cancelDownload();
    void uninstallExpansion();
    void presentAlert(const ui::Ref<ui::AlertController>& alert);

    // DVExpansionStoreListViewDelegate
    void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated) override;
    // DVPrehearItemsPlayerDelegate
    void itemAtIndexWasSelected(unsigned index, const std::string& name) override;
    void prehearPlayerStatusChanged(DVPrehearPlayerStatus status) override;
    void progressWasUpdated(float progress) override;
    void bufferIsEmpty() override;
    void bufferIsFull() override {}
    std::string packName() override;
    // ui::WebViewDelegate
    bool shouldStartLoad(ui::WebView&, const std::string& url, ui::NavigationType type) override;
    void didFinishLoad(ui::WebView&) override;
    void didFailLoad(ui::WebView&, const std::string& domain, int code) override;

    DVExpansionStoreItemPtr m_item;
    DVExpansionStoreDetailsDelegate* m_delegate = nullptr;
    bool m_playbackEnabled = false;
    std::unique_ptr<DVPrehearItemsPlayer> m_player;
    DVPrehearItemsPlayer::PrehearItems m_prehearItems; // the player reads them; kept for its life
    DVPrehearPlayerStatus m_savedStatus = DVPrehearPlayerStatusStopped;
    float m_lastProgress = 0;
    bool m_descriptionStyled = false;
    bool m_actionAreaShowsSizes = true; // the build's device's answer
    ui::Ref<DVExpansionStoreDetailsView> m_screen;
};
