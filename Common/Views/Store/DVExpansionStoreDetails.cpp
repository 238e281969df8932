/*
 * Runs the details screen of one store entry: it fills the view from the entry, drives the demo
 * player and keeps the action area in step with the pack manager. The layout builds the view
 * first; viewDidLoad then fills it, wires the controls, registers the observers and hands the
 * player its tracks. After that, control arrives as notifications, player callbacks and taps. A
 * pack notification first passes adoptNotifiedItem, which drops those about other packs. State
 * changes go through updateDisplayedState, which derives the state afresh from the entry and lays
 * the action area out for it, so the screen stores no state of its own for the download.
 */
#include "Common/Views/Store/DVExpansionStoreDetails.h"

#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/ProjectIO/DVAlertService.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"

#include <algorithm>
#include <cstdio>

namespace {

// "v2_Deep_House_Loop" shows as "Deep House Loop".
std::string trackTitle(std::string name)
{
    // Each search starts again from the front, so every "v2_" goes, wherever it stands, and so
    // does one that an erase joins together: "vv2_2_A" becomes "v2_A" and then "A". This must come
    // before the underscores turn into spaces, or the prefix would no longer match.
    for (std::size_t at; (at = name.find("v2_")) != std::string::npos;) name.erase(at, 3);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

} // namespace

// A null player asks for the default one, which viewDidLoad makes; until then player() returns
// null.
ui::Ref<DVExpansionStoreDetails> DVExpansionStoreDetails::create()
{
    return create(nullptr);
}

ui::Ref<DVExpansionStoreDetails> DVExpansionStoreDetails::create(std::unique_ptr<DVPrehearItemsPlayer> player)
{
    // Made through make_shared because the action area's alerts take a weak pointer from
    // shared_from_this, which needs a shared owner.
    auto details = std::make_shared<DVExpansionStoreDetails>();
    details->m_player = std::move(player);
    return details;
}

DVExpansionStoreDetails::DVExpansionStoreDetails() : DVHeaderAnimatedViewController(kLayoutName)
{
    registerLayout();
}

void DVExpansionStoreDetails::registerLayout()
{
    // The static's initialiser runs once, however many screens are constructed, so the layout is
    // added a single time. The names listed are the ones build records; a part added or renamed
    // there has to change here too.
    static const bool registered = [] {
        ui::layouts().add<DVExpansionStoreDetails>(
            kLayoutName, &DVExpansionStoreDetails::build,
            {"view", "headerContainer", "backButton", "titleLabel", "albumImageView", "titleAlbumLabel",
             "shortDetails", "actionArea", "actionButton", "downloadProgress", "downloadProgressLabel",
             "finishedCheckMark", "previousButton", "playPauseButton", "nextButton", "trackNumberLabel",
             "prehearTrackLabel", "descriptionView", "bundleListView"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                // The layout check shows a pack with a long title and info text, as a store entry would.
                auto pack = std::make_shared<DVExpansionStoreItem>();
                pack->productID = "layout.check.pack";
                pack->productTitle = "Deep House Essentials Volume Two";
                pack->productInfo = "Kicks, claps and chords from a late-night studio session, with loops "
                                    "in three tempos and a kit for every groove.";
                auto details = DVExpansionStoreDetails::create();
                details->setExpansionStoreItem(pack);
                return details;
            });
        return true;
    }();
    (void)registered;
}

void DVExpansionStoreDetails::build(ui::LayoutContext& ctx, DVExpansionStoreDetails& owner)
{
    // The screen's view builds its parts with the metrics of the layout's device; the layout records them
    // as outlets.
    auto& s = ctx.outlet(
        "view", owner.m_screen,
        ui::make<DVExpansionStoreDetailsView>(DVStoreMetrics::forProfile(ctx.profile()), ctx.root().frame()));
    ctx.weakOutlet("headerContainer", owner.headerContainer, s.headerContainer.get());
    // The slot is passed both as the place to record and as the view to put there, since the
    // screen's view has already made its parts.
    const auto record = [&ctx](const char* name, auto& slot) { ctx.outlet(name, slot, slot); };
    record("backButton", s.backButton);
    record("titleLabel", s.titleLabel);
    record("albumImageView", s.albumImageView);
    record("titleAlbumLabel", s.titleAlbumLabel);
    record("shortDetails", s.shortDetails);
    record("actionArea", s.actionArea);
    record("actionButton", s.actionButton);
    record("downloadProgress", s.downloadProgress);
    record("downloadProgressLabel", s.downloadProgressLabel);
    record("finishedCheckMark", s.finishedCheckMark);
    record("previousButton", s.previousButton);
    record("playPauseButton", s.playPauseButton);
    record("nextButton", s.nextButton);
    record("trackNumberLabel", s.trackNumberLabel);
    record("prehearTrackLabel", s.prehearTrackLabel);
    record("descriptionView", s.descriptionView);
    record("bundleListView", s.bundleListView);
    // Kept from the build because layoutForState runs later, without the layout context and its
    // device profile.
    owner.m_actionAreaShowsSizes = actionAreaShowsSizes(ctx.profile());
    owner.setView(owner.m_screen);
}

DVExpansionStoreDetails::~DVExpansionStoreDetails()
{
    // The delegate is still set during cleanup, so a callback made from there finds this object's
    // members alive; once it is cleared the player no longer reaches the screen.
    if (m_player) {
        m_player->cleanup();
        m_player->setDelegate(nullptr);
    }
    // The observers capture a bare this and are registered with it as their owner; left in place,
    // the next notification would call a destroyed screen.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_screen) {
        m_screen->bundleListView->delegate = nullptr;
        m_screen->descriptionView->webDelegate = nullptr;
        m_screen->downloadProgressLabel->stopUpdating();
    }
}

// Works without an entry too: the texts stay unset, the demo list is empty and the action area
// shows the plain download state.
void DVExpansionStoreDetails::viewDidLoad()
{
    auto& s = *m_screen;
    if (m_item) {
        s.titleLabel->setText(upperCased(m_item->productTitle));
        s.titleAlbumLabel->setText(m_item->productTitle);
        s.shortDetails->setText(m_item->productInfo);
        s.albumImageView->setImage(
            DVStoreArtwork::fileOr(m_item->imagePathBig, "ExpansionsOverviewLargeImagePreloader"));
        s.descriptionView->webDelegate = this;
        if (!m_item->descriptionURL.empty()) s.descriptionView->loadURL(m_item->descriptionURL);
        s.bundleListView->delegate = this;
        // When the list accepts the entry it takes the page's place. didFinishLoad looks at the
        // list's hidden flag, so a page that finishes loading later stays hidden behind it.
        if (s.bundleListView->rebuildDataWithStoreItem(m_item)) {
            s.bundleListView->setHidden(false);
            s.descriptionView->setHidden(true);
        } else {
            s.bundleListView->setHidden(true);
        }
        Analytics::passCheckpoint("EXPACKSTORE View Product", "name", m_item->productTitle);
    }

    s.actionButton->setBackgroundImage(DVStoreArtwork::stretchable("StoreActionButton"), ui::kStateNormal);
    s.actionButton->setBackgroundImage(DVStoreArtwork::stretchable("StoreActionButtonDisabled"),
                                       ui::kStateDisabled);
    // Only the height changes, to 10 points; origin and width stay as built.
    s.downloadProgress->setFrame(
        {s.downloadProgress->frame().origin, {s.downloadProgress->bounds().width(), 10}});
    const auto wire = [this](ui::Control& control, void (DVExpansionStoreDetails::*method)()) {
        control.addTarget(ui::action(this, method), ui::kTouchUpInside);
    };
    wire(*s.backButton, &DVExpansionStoreDetails::goBack);
    wire(*s.playPauseButton, &DVExpansionStoreDetails::togglePlayPause);
    wire(*s.nextButton, &DVExpansionStoreDetails::nextTrack);
    wire(*s.previousButton, &DVExpansionStoreDetails::previousTrack);
    wire(*s.actionButton, &DVExpansionStoreDetails::handleActionButton);

    registerObservers();

    // A player passed to create is kept. The delegate goes in before the tracks, so that what
    // setPrehearItems reports reaches the labels, and the flag carries over an enablePlayback call
    // made before there was a player.
    if (!m_player) m_player = std::make_unique<DVPrehearItemsPlayer>();
    m_player->setDelegate(this);
    m_player->setEnabled(m_playbackEnabled);
    // The player gets a pointer to this member and not to the entry's own list, because
    // adoptNotifiedItem may replace the entry and release the old one while the player still reads
    // its tracks.
    if (m_item) m_prehearItems = m_item->prehearItems;
    m_player->setPrehearItems(&m_prehearItems);
    m_savedStatus = DVPrehearPlayerStatusStopped;
    updateDisplayedState();
}

// Positions in the action area are computed from its width and height, so each layout pass has to
// place the parts again.
void DVExpansionStoreDetails::viewDidLayoutSubviews()
{
    updateDisplayedState();
}

void DVExpansionStoreDetails::registerObservers()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    const auto observe = [&](std::string_view name,
                             void (DVExpansionStoreDetails::*handler)(const foundation::Notification&)) {
        centre.addObserver(
            std::string(name),
            [this, handler](const foundation::Notification& note) { (this->*handler)(note); }, this);
    };
    // The audio goes elsewhere, or a demo track ended: the demo pauses and remembers whether it played
    // (after a track's end the player itself goes on with the next one).
    for (std::string_view name :
         {ui::kApplicationWillResignActiveNotification, std::string_view(kDVScreenWillChange),
          std::string_view(kDVPopupDialogWillShow), std::string_view(kDVSequencerWillStartRecording),
          std::string_view(DVPrehearItemsPlayer::kItemDidPlayToEndNotification)})
        centre.addObserver(
            std::string(name), [this](const foundation::Notification&) { processViewWillHide(); }, this);
    // Of the events observed here only the return to the foreground restores the demo; the end of
    // a popup or a recording does not.
    centre.addObserver(
        std::string(ui::kApplicationWillEnterForegroundNotification),
        [this](const foundation::Notification&) { processViewWillRestore(); }, this);
    observe(kDVExpansionLoadingStarted, &DVExpansionStoreDetails::expansionStateChanged);
    observe(kDVExpansionInstallationStateChanged, &DVExpansionStoreDetails::expansionStateChanged);
    observe(kDVExpansionLoadingProgressUpdated, &DVExpansionStoreDetails::updateDownloadProgress);
    observe(kDVExpansionLoadingFinishedSuccessfuly, &DVExpansionStoreDetails::downloadFinishedSuccessfully);
    observe(kDVExpansionLoadingFinishedWithError, &DVExpansionStoreDetails::downloadFailedWithError);
}

void DVExpansionStoreDetails::enablePlayback(bool enable)
{
    // The flag is kept even when there is no player yet; viewDidLoad passes it on.
    m_playbackEnabled = enable;
    if (m_player) m_player->setEnabled(enable);
}

DVStoreDetailsState DVExpansionStoreDetails::calculateEffectiveState() const
{
    if (!m_item) return DVStoreDetailsStateDownload;
    const DVExpansionStoreItem& shown = *m_item;
    const int loading = shown.loadingState();
    // Cancelled has to come first: it also differs from idle, so an unfinished download being
    // cancelled would otherwise read as downloading.
    if (loading == DVExpansionLoadingStateCancelled) return DVStoreDetailsStateCancelling;
    if (loading != DVExpansionLoadingStateIdle && !shown.isDownloaded) return DVStoreDetailsStateDownloading;
    // An idle pack with isDownloaded true and isInstalled false therefore shows as installing.
    if (shown.isDownloaded && !shown.isInstalled) return DVStoreDetailsStateInstalling;
    if (shown.isInstalled) return DVStoreDetailsStateInstalled;
    // A pack is settled by its own flags. A bundle that gets this far is judged by its queue and
    // its members: 3 queued downloads with the queue reported complete give resume; otherwise it
    // counts as installed only when the manager finds all members installed.
    if (!shown.getIsBundle()) return DVStoreDetailsStateDownload;
    auto& manager = DVStoreServices::shared().expansionManager();
    const auto& queue = manager.itemState();
    if (queue.getDownloadQueueSizeForBundle(shown.productID) > 0 &&
        queue.isQueueCompleteForBundle(shown.productID))
        return DVStoreDetailsStateResume;
    if (manager.areAllMembersInstalledForBundle(m_item)) return DVStoreDetailsStateInstalled;
    return DVStoreDetailsStateDownload;
}

// Packs are matched by product ID and not by address, so an entry from another catalogue object
// still matches. On a bundle's screen, a notification sent by a pack with an ID of its own is
// dropped.
bool DVExpansionStoreDetails::adoptNotifiedItem(const foundation::Notification& note)
{
    // The manager posts the pack itself as the sender; it lives until its delivery ends.
    const auto* notified = static_cast<const DVExpansionStoreItem*>(note.sender);
    if (!notified || !m_item || notified->productID != m_item->productID) return false;
    if (notified != m_item.get()) {
        // A new catalogue made a new entry for the pack: show that one from now on.
        const auto catalog = DVStoreServices::shared().expansionManager().expansionList();
        // The sender is a bare pointer, so ownership comes from the catalogue's entry, and only if
        // that is the very same object. If it is not, the old entry stays shown and the result is
        // still true; the handlers therefore read m_item and not the sender.
        if (auto current = catalog ? catalog->findItemWithProductID(notified->productID) : nullptr;
            current.get() == notified)
            m_item = std::move(current);
    }
    return true;
}

void DVExpansionStoreDetails::expansionStateChanged(const foundation::Notification& note)
{
    if (adoptNotifiedItem(note)) updateDisplayedState();
}

// Only the bar moves; button and label keep their layout. m_screen needs no check, because the
// observers are registered in viewDidLoad, after the view was built.
void DVExpansionStoreDetails::updateDownloadProgress(const foundation::Notification& note)
{
    if (adoptNotifiedItem(note)) m_screen->downloadProgress->setProgress(m_item->downloadProgress);
}

void DVExpansionStoreDetails::downloadFinishedSuccessfully(const foundation::Notification& note)
{
    if (!adoptNotifiedItem(note)) return;
    foundation::logMessage("%s IsDownloaded: %d loadingState: %d", m_item->productID.c_str(),
                           m_item->isDownloaded ? 1 : 0, m_item->loadingState());
    // A pack that is downloaded but not yet installed now shows as installing, until a further
    // notification brings the next state.
    updateDisplayedState();
    if (m_item->getIsBundleMember())
        Analytics::passCheckpoint("EXPACKSTORE Download Pack", "name", m_item->productTitle);
}

void DVExpansionStoreDetails::downloadFailedWithError(const foundation::Notification& note)
{
    if (!adoptNotifiedItem(note)) return;
    m_screen->downloadProgress->setProgress(m_item->downloadProgress);
    const std::string* message = note.userInfo.getString("ErrorMessage");
    // A missing flag counts as not cancelled. The alert needs both a message and a failure the
    // user did not ask for; the display is updated in either case.
    const bool wasCancelled = note.userInfo.getBool("Cancelled").value_or(false);
    if (message && !wasCancelled) DVAlertService::raise("Error", *message, "OK");
    updateDisplayedState();
}

void DVExpansionStoreDetails::updateDisplayedState()
{
    if (!m_screen) return;
    const DVStoreDetailsState state = calculateEffectiveState();
    auto& button = *m_screen->actionButton;
    // Undoes the disabling done by startDownload and cancelDownload, so an update also makes the
    // button usable again.
    button.setEnabled(true);
    switch (state) {
    case DVStoreDetailsStateDownload:
        button.setTitle(m_item && m_item->getIsBundle() ? "DOWNLOAD ALL" : "DOWNLOAD", ui::kStateNormal);
        break;
    case DVStoreDetailsStateDownloading:
        button.setTitle("CANCEL", ui::kStateNormal);
        if (m_item) m_screen->downloadProgress->setProgress(m_item->downloadProgress);
        break;
    case DVStoreDetailsStateInstalled:
        button.setTitle("REMOVE", ui::kStateNormal);
        break;
    case DVStoreDetailsStateResume:
        button.setTitle("RESUME", ui::kStateNormal);
        break;
    // The title is left alone, because layoutForState hides the button in both states.
    case DVStoreDetailsStateInstalling:
    case DVStoreDetailsStateCancelling:
        break;
    }
    // Comes after the title is set, since the button is sized to fit it.
    layoutForState(state, 0);
}

void DVExpansionStoreDetails::didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated)
{
    if (m_delegate) m_delegate->didSelectExpansionItem(item, animated);
}

void DVExpansionStoreDetails::togglePlayPause()
{
    if (!m_player) return;
    // Posted before the player starts, and only from the stopped status; a toggle from another
    // status announces nothing.
    if (m_player->status() == DVPrehearPlayerStatusStopped)
        foundation::NotificationCenter::defaultCenter().post(kDVExpansionStoreWillPreheareItem);
    m_player->togglePlayPause();
}

void DVExpansionStoreDetails::nextTrack()
{
    if (!m_player) return;
    m_player->selectNextItem();
    // Cleared so that the progress of the track just left cannot pass for the end of the new one
    // in prehearPlayerStatusChanged.
    m_lastProgress = 0;
}

void DVExpansionStoreDetails::previousTrack()
{
    if (!m_player) return;
    m_player->selectPreviousItem();
    m_lastProgress = 0;
}

void DVExpansionStoreDetails::processViewWillHide()
{
    if (!m_player) return;
    // The status has to be read before the pause can change it.
    m_savedStatus = m_player->status();
    m_player->pausePlayer();
}

void DVExpansionStoreDetails::processViewWillRestore()
{
    if (!m_player) return;
    // Any saved status but stopped starts the demo again.
    if (m_savedStatus != DVPrehearPlayerStatusStopped)
        m_player->startPlayer();
    else
        m_player->pausePlayer();
}

void DVExpansionStoreDetails::itemAtIndexWasSelected(unsigned index, const std::string& name)
{
    m_screen->prehearTrackLabel->setText(trackTitle(name));
    char number[32];
    // The index counts from 0 and the label from 1: index 2 of 12 tracks shows "03/12". The 32
    // bytes hold 10 digits, the slash, 20 digits and the terminator, the longest text for a 32-bit
    // index and a 64-bit count.
    std::snprintf(number, sizeof number, "%02u/%02zu", index + 1, m_prehearItems.size());
    m_screen->trackNumberLabel->setText(number);
    m_screen->nextButton->setEnabled(m_player && m_player->hasNextItem());
    m_screen->previousButton->setEnabled(m_player && m_player->hasPreviousItem());
}

// Progress above 0.98 counts as the end, so the last report need not reach 1: a stop of the last
// track at 0.99 rewinds it, while a stop at 0.5 keeps the position.
void DVExpansionStoreDetails::prehearPlayerStatusChanged(DVPrehearPlayerStatus status)
{
    m_screen->playPauseButton->setStatus(status);
    // The last track played to its end: rewind it, so play starts it again from the top.
    if (status == DVPrehearPlayerStatusStopped && m_lastProgress > 0.98f && m_player &&
        !m_player->hasNextItem())
        m_player->rewindPlayer();
}

void DVExpansionStoreDetails::progressWasUpdated(float progress)
{
    m_screen->playPauseButton->updateProgress(progress);
    m_lastProgress = progress;
}

void DVExpansionStoreDetails::bufferIsEmpty()
{
    DVAlertService::raise("Internet Connection",
                          "Cannot stream this demo at this time. Please check your Internet connection.",
                          "Dismiss");
}

std::string DVExpansionStoreDetails::packName()
{
    return m_item ? m_item->productTitle : std::string();
}
