/*
 * Builds the sound browser's screen, connects it to the rest of the app and picks what it shows
 * first. Construction fills the environment's empty callables with defaults, the layout creates
 * the header and overlays, and viewDidLoad adds the navigation controller and calls activate,
 * which registers the observers. Notifications then lead to stopping the player, reloading data or
 * choosing the source again. prepareSoundBrowser condenses the selected group into a snapshot,
 * turns that into a category and type, and calls updateData, which needs both. The destructor
 * closes the shared model slot so that background work cannot reach a dead browser.
 */
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ChannelPreviewGain.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/DVBrowserSession.h"
#include "Common/Core/iTunesImporter/DViTunesSongData.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Input/Keys/DVKeysViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserChoice.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/UserLibrarySave/DVUserLibrarySaveDialog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/media/LocalFilePlayer.h"
#include "platform/ui/Layouts.h"

#include <filesystem>
#include <fstream>

namespace {

// Posted by screens above the views; the browser only listens.
constexpr const char* kReloadProjectDidFinish = "DVReloadProjectDidFinish";
constexpr const char* kMigrationFinished = "DVDrumvale1MigrationFinished";
constexpr const char* kApplicationDidEnterBackground = "UIApplicationDidEnterBackgroundNotification";

constexpr double kHeaderHeight = 44;
constexpr double kShadowDepth = 6;
constexpr const char* kKitsIcon = "icon_kit";
constexpr const char* kKeysIcon = "icon_keys";
std::string pathOfUri(const std::string& uri)
{
    constexpr std::string_view kFile = "file://";
    return uri.rfind(kFile, 0) == 0 ? uri.substr(kFile.size()) : uri;
}

// Supplies the working version of every callable in the environment. The constructor uses one of
// these only where the caller left the field empty, so a host can replace a single service and
// keep the others.
DVSoundBrowserViewController::Environment defaultEnvironment()
{
    DVSoundBrowserViewController::Environment env;
    env.selectedGroup = []() -> GroupInfo* {
        // There may be no session. The group is then null and the changed level below is 0, and
        // code that asks for the group has to handle null.
        IBrowserSession* session = browserSession();
        return session ? session->Project().getGroup(-1) : nullptr;
    };
    env.changedLevel = [] {
        IBrowserSession* session = browserSession();
        return session ? session->HasCurrentGroupChanged() : 0;
    };
    env.isUserObject = [](const std::string& uri) {
        return CoreDataManager::sharedInstance().isUserObjectForURL(uri);
    };
    env.isSavedUserSample = [](const std::string& uri) {
        return CoreDataManager::sharedInstance().isUserSampleAndSavedForURL(uri);
    };
    env.sendNote = [](bool on, int channel, int note, int velocity) {
        // Notes are dropped silently when there is no session manager or no sequencer.
        if (g_sessionMgr && g_sessionMgr->GetSequencer()) {
            g_sessionMgr->GetSequencer()->setEvent(on ? Sequencer::kSetEventPress
                                                      : Sequencer::kSetEventRelease,
                                                   channel, note, velocity, -1, false);
        }
    };
    env.freeBytes = [] {
        std::error_code error;
        const auto space = std::filesystem::space(ConstStrings::sharedString().tmpPath(), error);
        // A failed query reports 0 bytes, so an unreadable volume looks full and not roomy.
        return error ? std::uint64_t{0} : static_cast<std::uint64_t>(space.available);
    };
    env.songExists = [](const DViTunesSongData& song) {
        const auto url = song.itemUrl();
        if (!url) return false;
        // Existence is tested by reading one byte. A file that is missing, cannot be opened or is
        // empty gives a count of 0 and is treated as absent.
        std::ifstream file(pathOfUri(*url), std::ios::binary);
        char byte = 0;
        return file.read(&byte, 1).gcount() == 1;
    };
    env.alert = [](const std::string& title, const std::string& message) {
        DVAlertView::initWithOneButton("OK", message, title, nullptr)->show();
    };
    env.makePlayer = [] { return std::make_unique<media::LocalFilePlayer>(); };
    env.workingPath = [] { return ConstStrings::sharedString().tmpPath(); };
    env.clipboard = [] { return DVAudioClipboardReader(); };
    // The editor keeps itself on screen until it closes; the browser implements none of its reports.
    env.openSongEditor = [](const std::shared_ptr<DViTunesSongData>& song, float volume) {
        auto editor = DVSampleStartStopEditingViewController::initWithiTunesSongData(song, nullptr);
        // The volume is set before the editor is shown, so it is in place from the start.
        editor->setPreviewVolume(volume);
        editor->show();
        return editor;
    };
    env.openFileEditor = [](const std::string& path, const std::optional<std::string>& sender,
                            const std::optional<std::string>& name, float volume) {
        auto editor = DVSampleStartStopEditingViewController::initWithAudioFile(path, sender, name, nullptr);
        editor->setPreviewVolume(volume);
        editor->show();
        return editor;
    };
    return env;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction and layout

void DVSoundBrowserViewController::registerLayout()
{
    // A function-local static runs its initialiser once, even with several threads, so every
    // constructor can call this method without registering the layout twice.
    static const bool registered = [] {
        ui::layouts().add<DVSoundBrowserViewController>(
            kLayoutName, &DVSoundBrowserViewController::build,
            {"headBkg", "samplesButton", "kitsButton", "userButton", "factoryButton", "iTunesButton",
             "audioClipboardPasteButton", "lockActionsView", "horizontalShadow", "verticalShadow"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                // The layout system gets a browser without a shell and with an empty environment,
                // which the constructor then fills with defaults.
                return ui::Ref<DVSoundBrowserViewController>(
                    new DVSoundBrowserViewController(LayoutOnly{}, Environment{}));
            });
        DVPlainTableViewController::registerLayout();
        return true;
    }();
    (void)registered;
}

// Creates the header, its six buttons, the lock view and the two shadows, and stores each in the
// owner's outlet. viewDidLoad gives them their images and actions, so it depends on all of them
// being here.
void DVSoundBrowserViewController::build(ui::LayoutContext& ctx, DVSoundBrowserViewController& owner)
{
    // Set first because the phone flag comes from these metrics, and viewDidLoad and the table
    // setup both read that flag.
    owner.m_metrics =
        ui::variantMetrics<Metrics>(ctx.profile(), ui::tabletAndPhones(kTabletMetrics, kPhoneMetrics));
    owner.m_isPhone = owner.m_metrics.phone;
    ui::View& root = ctx.root();
    const double width = root.bounds().size.width;
    auto& head =
        ctx.outlet("headBkg", owner.m_headBkg, ui::make<ui::ImageView>(ui::Rect{0, 0, width, kHeaderHeight}));
    head.setAutoresizingMask(ui::kFlexibleWidth);
    head.setBackgroundColor(ui::Color::fromWhite(0.16, 1));
    root.addSubview(owner.m_headBkg);

    // Category pair on the left, the three sources in the middle, paste on the right.
    const double button = 44;
    const double gap = 8;
    // Pairs an outlet name with a pointer to the member that holds it, so one loop can create,
    // label and add every button.
    struct Slot
    {
        const char* outlet;
        ui::Ref<ui::Button> DVSoundBrowserViewController::*member;
        double x;
        const char* label;
    };
    // Centres three 44-point buttons. At a width of 768 this is (768 - 132) / 2 = 318, which puts
    // the sources at 318, 362 and 406 and the paste button at 768 - 8 - 44 = 716.
    const double sources = (width - 3 * button) / 2;
    const Slot slots[] = {
        {"kitsButton", &DVSoundBrowserViewController::m_kitsButton, gap, "BrowserSelect Kits"},
        {"samplesButton", &DVSoundBrowserViewController::m_samplesButton, gap + button,
         "BrowserSelect Samples"},
        {"factoryButton", &DVSoundBrowserViewController::m_factoryButton, sources, "BrowserSelect Factory"},
        {"userButton", &DVSoundBrowserViewController::m_userButton, sources + button, "BrowserSelect User"},
        {"iTunesButton", &DVSoundBrowserViewController::m_iTunesButton, sources + 2 * button,
         "BrowserSelect Music"},
        {"audioClipboardPasteButton", &DVSoundBrowserViewController::m_pasteButton, width - gap - button,
         "BrowserSelect Paste"},
    };
    for (const Slot& slot : slots) {
        auto& b = ctx.outlet(slot.outlet, owner.*slot.member,
                             ui::make<ui::Button>(ui::Rect{slot.x, 5, button, kHeaderHeight - 10}));
        b.accessibilityLabel = slot.label;
        root.addSubview(owner.*slot.member);
    }
    // When the width changes, the paste button keeps its distance to the right edge, and the three
    // sources stay centred because both of their margins flex. The kits and samples buttons have
    // no mask set here.
    owner.m_pasteButton->setAutoresizingMask(ui::kFlexibleLeftMargin);
    owner.m_factoryButton->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin);
    owner.m_userButton->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin);
    owner.m_iTunesButton->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin);

    // Covers everything below the header, so while it is visible it blocks the lists but leaves
    // the header buttons reachable. It has no colour of its own, and the tables show through.
    auto& lock = ctx.outlet(
        "lockActionsView", owner.m_lockActionsView,
        ui::make<ui::View>(ui::Rect{0, kHeaderHeight, width, root.bounds().size.height - kHeaderHeight}));
    lock.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    lock.setBackgroundColor(ui::Color::clear());
    root.addSubview(owner.m_lockActionsView);

    // The header's shadow over the list and the left edge's; they take no touches.
    const double below = root.bounds().size.height - kHeaderHeight;
    auto& horizontal = ctx.outlet("horizontalShadow", owner.m_horizontalShadow,
                                  ui::make<ui::ImageView>(ui::Rect{0, kHeaderHeight, width, kShadowDepth}));
    horizontal.setAutoresizingMask(ui::kFlexibleWidth);
    auto& vertical = ctx.outlet("verticalShadow", owner.m_verticalShadow,
                                ui::make<ui::ImageView>(ui::Rect{0, kHeaderHeight, kShadowDepth, below}));
    vertical.setAutoresizingMask(ui::kFlexibleHeight);
    for (ui::ImageView* shadow : {&horizontal, &vertical}) {
        shadow->setUserInteractionEnabled(false);
        // The view takes shared ownership, hence the conversion back from the raw pointer used for
        // the loop.
        root.addSubview(shadow->shared_from_this());
    }
}

DVSoundBrowserViewController::DVSoundBrowserViewController(DVAppShell& shell)
    : DVSoundBrowserViewController(shell, Environment{})
{}

DVSoundBrowserViewController::DVSoundBrowserViewController(DVAppShell& shell, Environment environment)
    : DVSoundBrowserViewController(LayoutOnly{}, std::move(environment))
{
    // Assigned after the delegated constructor has finished, so nothing in that constructor may
    // use the shell.
    m_shell = &shell;
}

// The constructor the others end in. Used directly, it leaves the browser without a shell, which
// blockBrowser and unblockBrowser require.
DVSoundBrowserViewController::DVSoundBrowserViewController(LayoutOnly, Environment environment)
    : ui::ViewController(kLayoutName), m_env(std::move(environment))
{
    registerLayout();
    Environment fallback = defaultEnvironment();
    // Moves a default in only where the caller supplied nothing. After these calls every listed
    // callable is set, which is why the rest of the code calls them without a check. A new field
    // in the environment needs a line here too.
    auto fill = [](auto& field, auto& value) {
        if (!field) field = std::move(value);
    };
    fill(m_env.selectedGroup, fallback.selectedGroup);
    fill(m_env.changedLevel, fallback.changedLevel);
    fill(m_env.isUserObject, fallback.isUserObject);
    fill(m_env.isSavedUserSample, fallback.isSavedUserSample);
    fill(m_env.sendNote, fallback.sendNote);
    fill(m_env.freeBytes, fallback.freeBytes);
    fill(m_env.songExists, fallback.songExists);
    fill(m_env.alert, fallback.alert);
    fill(m_env.makePlayer, fallback.makePlayer);
    fill(m_env.openSongEditor, fallback.openSongEditor);
    fill(m_env.openFileEditor, fallback.openFileEditor);
    fill(m_env.workingPath, fallback.workingPath);
    fill(m_env.clipboard, fallback.clipboard);
}

// Cuts every path by which something that outlives the browser could still call it: the paste
// screen, observers, timers, the player, the model and the navigation controller.
DVSoundBrowserViewController::~DVSoundBrowserViewController()
{
    *m_alive = false;
    if (auto paste = m_pasteScreen.lock()) paste->setDelegate(nullptr);
    // An editor still open on a song or a pasted file goes with the browser that opened it.
    if (auto editor = m_sampleEditView.lock(); editor && editor->isShown()) editor->close();
    // The observers registered in activate and viewDidLoad capture this, so they have to go before
    // the object does.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    auto& loop = foundation::RunLoop::main();
    loop.cancelPerform(m_padFollowTimer);
    loop.invalidateTimer(m_soundTimer);
    loop.invalidateTimer(m_songEndTimer);
    if (m_soundPlayer) m_soundPlayer->stop();
    {
        std::lock_guard lock(m_data->lock);
        // Set under the lock that the worker in updateData takes. Either the worker comes later,
        // sees the flag and leaves, or it has already installed its model, and the next lines
        // detach and release that one.
        m_data->closed = true;
        if (m_data->model) m_data->model->setDelegate(nullptr);
        m_data->model.reset();
    }
    m_plainTableCache.clear();
    m_expansionTableCache.clear();
    // The navigation controller may be held elsewhere and live on, and its delegate pointer does
    // not keep the browser alive.
    if (m_navigation) m_navigation->delegate = nullptr;
}

// Adds what the layout does not hold: the navigation controller, the button images and actions,
// and the observers.
void DVSoundBrowserViewController::viewDidLoad()
{
    m_previewNote = -1;
    m_previewVelocity = 63;
    m_isActiveNavigationAnimation = false;

    m_navigation = ui::make<ui::NavigationController>();
    m_navigation->delegate = this;
    addChild(m_navigation);
    ui::View& navView = m_navigation->view();
    const ui::Rect bounds = view().bounds();
    auto& bar = m_navigation->navigationBar();
    bar.setBackgroundColor(ui::Color::clear());
    if (m_isPhone) {
        const ui::Ref<ui::Image> barImage = ui::Image::named("SoundBrowserNavigationBkg");
        bar.setBackgroundImage(barImage ? barImage->resizable({10, 10, 10, 10}, ui::ResizingMode::Stretch)
                                        : nullptr);
    } else {
        bar.setBackgroundImage(UIImageDVAdditional::stretchableImageNamed("SBNavigationBarBkg"));
    }
    bar.setTitleFont(ui::Font::named(m_metrics.titleFont, m_metrics.titleSize));
    // Starts right under the header and reaches past the bottom edge by listOverlap.
    // viewDidLayoutSubviews uses the same formula, so a change has to be made in both places.
    navView.setFrame(
        {0, kHeaderHeight, bounds.size.width, bounds.size.height - kHeaderHeight + m_metrics.listOverlap});
    bar.setTitleColor(UIColorDVAdditional::textViewHeaderColor());
    navView.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);

    // The kits button's icon follows the group mode (refreshKitsButtonType).
    const struct
    {
        ui::Button* button;
        const char* icon;
        const char* background;
    } buttons[] = {
        {m_kitsButton.get(), kKitsIcon, "grey_btn_left"},
        {m_samplesButton.get(), "icon_sample", "grey_btn_right"},
        {m_factoryButton.get(), "icon_factory", "grey_btn_left"},
        {m_userButton.get(), "icon_user", "grey_btn_middle"},
        {m_iTunesButton.get(), "icon_itunes", "grey_btn_right"},
        {m_pasteButton.get(), "icon_paste", "grey_btn_full"},
    };
    // The table above has to come after the layout has run, because it takes raw pointers from the
    // outlets.
    for (const auto& b : buttons) {
        UIButtonDVAdditional::setResizeableImagesForAllStates(*b.button, b.icon, b.background);
        b.button->setImageContentMode(ui::ContentMode::Center);
    }
    m_kitsButton->addTarget(ui::action(this, &DVSoundBrowserViewController::clickKits), ui::kTouchUpInside);
    m_samplesButton->addTarget(ui::action(this, &DVSoundBrowserViewController::clickSamples),
                               ui::kTouchUpInside);
    m_factoryButton->addTarget(ui::action(this, &DVSoundBrowserViewController::clickFactory),
                               ui::kTouchUpInside);
    m_userButton->addTarget(ui::action(this, &DVSoundBrowserViewController::clickUser), ui::kTouchUpInside);
    m_iTunesButton->addTarget(ui::action(this, &DVSoundBrowserViewController::clickITunes),
                              ui::kTouchUpInside);
    m_pasteButton->addTarget(ui::action(this, &DVSoundBrowserViewController::clickAudioClipboardPaste),
                             ui::kTouchUpInside);

    // The stacking order matters from here on. The list goes in low, the shadows are raised above
    // it, and the lock view comes last so that it lies over both.
    view().insertSubview(m_navigation->view().shared_from_this(), 1);
    view().bringSubviewToFront(*m_horizontalShadow);
    view().bringSubviewToFront(*m_verticalShadow);
    m_horizontalShadow->setImage(UIImageDVAdditional::stretchableImageNamed("HorizontalShadow"));
    m_verticalShadow->setImage(UIImageDVAdditional::stretchableImageNamed("VerticalShadow"));
    view().bringSubviewToFront(*m_lockActionsView);

    // Replaces the kits icon set above if the group is in keys mode.
    refreshKitsButtonType();
    activate();
    // Hidden until a navigation slide starts. Left visible, it would swallow the touches meant for
    // the list.
    m_lockActionsView->setHidden(true);
    foundation::NotificationCenter::defaultCenter().addObserver(
        CoreDataManager::kLegacyBrowserDataUpdated,
        [this](const foundation::Notification&) { updateDataForce(); }, this);
}

void DVSoundBrowserViewController::viewDidLayoutSubviews()
{
    // Layout can run before viewDidLoad has created the navigation controller, and then there is
    // nothing to place.
    if (!m_navigation) return;
    const ui::Rect bounds = view().bounds();
    m_navigation->view().setFrame(
        {0, kHeaderHeight, bounds.size.width, bounds.size.height - kHeaderHeight + m_metrics.listOverlap});
}

// ---------------------------------------------------------------------------------------------------------
// Hosts

void DVSoundBrowserViewController::activate()
{
    // The body runs once per browser. deactivate neither clears the flag nor removes the
    // observers, so they stay until the destructor, and calling activate again changes nothing.
    if (m_activated) return;
    m_activated = true;
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Removes an earlier observer of the same name first, so each notification has one handler for
    // this browser. It touches only the names it is given and leaves other registrations alone.
    auto observe = [&](const char* name, std::function<void(const foundation::Notification&)> fn) {
        center.removeObserver(this, name);
        center.addObserver(name, std::move(fn), this);
    };
    observe(padsnote::kNoteDidPress, [this](const foundation::Notification& n) { processNoteWasPressed(n); });
    observe(kKeyDidPress, [this](const foundation::Notification& n) { processNoteWasPressed(n); });
    observe(padsnote::kEmptyNoteDidPress,
            [this](const foundation::Notification& n) { processEmptyNoteWasPressed(n); });
    // Going to the background, opening a popup and starting a recording all silence the song
    // player but leave the lists and the edit mode untouched.
    for (const char* name : {kApplicationDidEnterBackground, kDVPopupDialogWillShow,
                             sessionnote::kSequencerWillStartRecording}) {
        observe(name, [this](const foundation::Notification&) { stopPlayer(); });
    }
    // Leaving the screen also ends editing, so the browser does not come back in delete mode.
    observe(kDVScreenWillChange, [this](const foundation::Notification&) {
        stopPlayer();
        resetEditingMode();
    });
    for (const char* name :
         {sessionnote::kGroupButtonDidChange, sessionnote::kGroupModeDidChange, kReloadProjectDidFinish}) {
        observe(name, [this](const foundation::Notification&) { groupDidChange(); });
    }
    // These two force the refresh, because the stored data itself has changed and the installed
    // model may be the same object as before.
    for (const char* name : {CoreDataManager::kReloadSoundBrowser, kMigrationFinished}) {
        observe(name, [this](const foundation::Notification&) { updateDataForce(); });
    }
    // Chooses category and type again from the group, while the kit notification below only
    // updates the current choice without forcing it.
    observe(DVUserLibrarySaveDialog::kResetSoundBrowserNotification,
            [this](const foundation::Notification&) { prepareSoundBrowser(); });
    observe(DVUserLibrarySaveDialog::kKitDidLoadNotification,
            [this](const foundation::Notification&) { updateData(); });
    observe(soundbrowsernote::kRequestState, [this](const foundation::Notification&) { answerStateQuery(); });
}

void DVSoundBrowserViewController::deactivate()
{
    // Only the audio session is given back here. The model, the tables and the observers are kept
    // for the next display.
    restoreAudioSessionSettings();
}

// Locks the interface and relies on prepareSoundBrowser to unlock it. Every way out of that method
// has to call unblockBrowser, or the app would stay locked.
void DVSoundBrowserViewController::prepareForDisplay()
{
    blockBrowser();
    prepareSoundBrowser();
}

void DVSoundBrowserViewController::blockBrowser()
{
    requireAppShell(m_shell, "the sound browser").lockUI(true);
}

void DVSoundBrowserViewController::unblockBrowser()
{
    requireAppShell(m_shell, "the sound browser").lockUI(false);
}

GroupInfo* DVSoundBrowserViewController::group() const
{
    return m_env.selectedGroup();
}

// Picks the category and source that match what the selected group now holds, then loads them. It
// can also run without a lock before it, as the reset notification does.
void DVSoundBrowserViewController::prepareSoundBrowser()
{
    m_previousChannelObjURL.reset();
    resetEditingMode();
    GroupInfo* g = group();
    if (!g) {
        // Without a group there is nothing to choose, but a caller may have locked the interface,
        // so it is unlocked before leaving.
        unblockBrowser();
        return;
    }
    MidiChannel* channel = g->getMidiChannel(-1);
    // A group can lack the channel asked for. The URIs are then empty and the snapshot records no
    // sample and no instrument.
    const std::string sampleUri = channel ? channel->getSampleURI() : std::string();
    const std::string instrumentUri = channel ? channel->getInstrumentURI() : std::string();
    const std::string& kitUri = g->getKitURI();

    // Copies everything the choice depends on into plain values, so initialChoice gets no pointer
    // to the group.
    soundbrowser::GroupSnapshot snapshot;
    snapshot.mode = g->getChannelGroupMode();
    snapshot.changedLevel = m_env.changedLevel();
    snapshot.hasKit = !kitUri.empty();
    snapshot.kitIsUser = snapshot.hasKit && m_env.isUserObject(kitUri);
    snapshot.hasSample = !sampleUri.empty();
    // The tests are chained so that an empty URI never reaches the lookup. With no sample, all
    // three sample flags are false without a query, and sampleIsSaved can be true only if
    // sampleIsUser is.
    snapshot.sampleIsUser = snapshot.hasSample && m_env.isUserObject(sampleUri);
    snapshot.sampleIsSaved = snapshot.sampleIsUser && m_env.isSavedUserSample(sampleUri);
    snapshot.hasInstrument = !instrumentUri.empty();
    snapshot.instrumentIsUser = snapshot.hasInstrument && m_env.isUserObject(instrumentUri);
    snapshot.allEmpty = g->isAllEmpty();
    m_isActiveKeysMode = snapshot.mode == eGroupDataModeKeys;

    const soundbrowser::Choice choice = soundbrowser::initialChoice(snapshot);
    // Both have to be set before updateData, which uses them to pick the model and returns early
    // while either is 0.
    setActiveSoundCategory(choice.category);
    setActiveSoundType(choice.type);
    updateData();
    unblockBrowser();
}

void DVSoundBrowserViewController::refreshKitsButtonType()
{
    // The mode can change before the layout has created the button. viewDidLoad and viewWillAppear
    // call this again, so the icon catches up.
    if (!m_kitsButton) return;
    const bool keys = m_isActiveKeysMode;
    m_kitsButton->accessibilityLabel = keys ? "BrowserSelect Instruments" : "BrowserSelect Kits";
    UIButtonDVAdditional::setResizeableImagesForAllStates(*m_kitsButton, keys ? kKeysIcon : kKitsIcon,
                                                          "grey_btn_left");
}

// ---------------------------------------------------------------------------------------------------------
// Appearance and the state query

void DVSoundBrowserViewController::viewWillAppear(bool)
{
    // Lets viewIsShown answer true during the transition, when the view may not have a superview
    // yet. viewDidAppear ends this phase and sets m_viewAppeared, which selectAndScrollTable
    // reads.
    m_viewIsAppearing = true;
    m_viewAppeared = false;
    auto& modes = DVPatternEditState::shared();
    // The erase, mute and step modes live in shared state outside the browser, so they are
    // switched off as it comes up and do not stay active behind it.
    modes.setEraseMode(false);
    modes.setMuteMode(false);
    modes.setStepMode(false);
    refreshKitsButtonType();
}

void DVSoundBrowserViewController::viewDidAppear(bool)
{
    m_viewIsAppearing = false;
    m_viewAppeared = true;
}

void DVSoundBrowserViewController::viewWillDisappear(bool)
{
    // Done before the view goes, so that no preview keeps sounding after the screen has left.
    stopSound();
    resetEditingMode();
}

void DVSoundBrowserViewController::viewDidDisappear(bool)
{
    m_viewAppeared = false;
}

// Counts a view as shown if it has a superview or is just appearing. The loaded check comes first,
// so asking the question never touches a view that does not exist yet. The cast is needed because
// view() is not const.
bool DVSoundBrowserViewController::viewIsShown() const
{
    return isViewLoaded() &&
           (const_cast<DVSoundBrowserViewController*>(this)->view().superview() != nullptr ||
            m_viewIsAppearing);
}

// Replies to a state request with a notification that describes the top table. Without a table the
// titles are empty strings and the count is 0, but every key is still present.
void DVSoundBrowserViewController::answerStateQuery()
{
    foundation::Dictionary info;
    info.set("category", m_activeSoundCategory);
    info.set("type", m_activeSoundType);
    DVPlainTableViewController* top = topTable();
    info.set("title", top ? top->getTitle() : std::string());
    info.set("cellTitle", top ? top->getSelectedCellTitle() : std::string());
    std::int64_t count = 0;
    foundation::Array names;
    if (top && top->data()) {
        const DVPlainTableCellData& level = *top->data();
        // A sectioned level reports only the total of its rows: sections of 3 and 5 rows give an
        // itemCount of 8 and an empty itemNames. A flat level of 4 rows gives 4 and the four
        // titles.
        if (level.isContainSection() && level.section()) {
            for (const DVNodePtr& section : *level.section()) {
                // A section without a node list adds nothing to the total.
                if (section->nodes()) count += static_cast<std::int64_t>(section->nodes()->size());
            }
        } else if (level.nodes()) {
            for (const DVNodePtr& row : *level.nodes()) names.emplace_back(row->title());
            count = static_cast<std::int64_t>(level.nodes()->size());
        }
    }
    info.set("itemCount", count);
    info.set("itemNames", foundation::Value(std::move(names)));
    // Posted with the browser as sender, so an observer can tell which one answered. The
    // dictionary is moved and must not be used after this call.
    foundation::NotificationCenter::defaultCenter().post(soundbrowsernote::kReturnState, this, {},
                                                         std::move(info));
}
