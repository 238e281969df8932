#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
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
#include "Common/Services/Analytics/Analytics.h"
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
#include "platform/foundation/FileUtils.h"
#include "platform/media/LocalFilePlayer.h"
#include "platform/ui/Layouts.h"

#include <cassert>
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
constexpr double kPhoneRowHeight = DVPlainTableViewController::kPhoneCellHeight;

bool isExpansionLevel(const DVNodePtr& level)
{
    const DVMetadata& metadata = level->metadata();
    return metadata && *metadata == ConstStrings::sharedString().expansionsFolderName();
}

std::string pathOfUri(const std::string& uri)
{
    constexpr std::string_view kFile = "file://";
    return uri.rfind(kFile, 0) == 0 ? uri.substr(kFile.size()) : uri;
}

DVSoundBrowserViewController::Environment defaultEnvironment()
{
    DVSoundBrowserViewController::Environment env;
    env.selectedGroup = []() -> GroupInfo* {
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
        if (g_sessionMgr && g_sessionMgr->GetSequencer()) {
            g_sessionMgr->GetSequencer()->setEvent(on ? Sequencer::kSetEventPress
                                                      : Sequencer::kSetEventRelease,
                                                   channel, note, velocity, -1, false);
        }
    };
    env.freeBytes = [] {
        std::error_code error;
        const auto space = std::filesystem::space(ConstStrings::sharedString().tmpPath(), error);
        return error ? std::uint64_t{0} : static_cast<std::uint64_t>(space.available);
    };
    env.songExists = [](const DViTunesSongData& song) {
        const auto url = song.itemUrl();
        if (!url) return false;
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
    static const bool registered = [] {
        ui::layouts().add<DVSoundBrowserViewController>(
            kLayoutName, &DVSoundBrowserViewController::build,
            {"headBkg", "samplesButton", "kitsButton", "userButton", "factoryButton", "iTunesButton",
             "audioClipboardPasteButton", "lockActionsView", "horizontalShadow", "verticalShadow"});
        DVPlainTableViewController::registerLayout();
        return true;
    }();
    (void)registered;
}

void DVSoundBrowserViewController::build(ui::LayoutContext& ctx, DVSoundBrowserViewController& owner)
{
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
    struct Slot
    {
        const char* outlet;
        ui::Ref<ui::Button> DVSoundBrowserViewController::*member;
        double x;
        const char* label;
    };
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
    owner.m_pasteButton->setAutoresizingMask(ui::kFlexibleLeftMargin);
    owner.m_factoryButton->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin);
    owner.m_userButton->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin);
    owner.m_iTunesButton->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin);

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
        root.addSubview(shadow->shared_from_this());
    }
}

DVSoundBrowserViewController::DVSoundBrowserViewController() : DVSoundBrowserViewController(Environment{}) {}

DVSoundBrowserViewController::DVSoundBrowserViewController(Environment environment)
    : ui::ViewController(kLayoutName), m_env(std::move(environment))
{
    registerLayout();
    Environment fallback = defaultEnvironment();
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

DVSoundBrowserViewController::~DVSoundBrowserViewController()
{
    *m_alive = false;
    if (auto paste = m_pasteScreen.lock()) paste->setDelegate(nullptr);
    // An editor still open on a song or a pasted file goes with the browser that opened it.
    if (auto editor = m_sampleEditView.lock(); editor && editor->isShown()) editor->close();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    auto& loop = foundation::RunLoop::main();
    loop.cancelPerform(m_padFollowTimer);
    loop.invalidateTimer(m_soundTimer);
    loop.invalidateTimer(m_songEndTimer);
    if (m_soundPlayer) m_soundPlayer->stop();
    {
        std::lock_guard lock(m_data->lock);
        m_data->closed = true;
        if (m_data->model) m_data->model->setDelegate(nullptr);
        m_data->model.reset();
    }
    m_plainTableCache.clear();
    m_expansionTableCache.clear();
    if (m_navigation) m_navigation->delegate = nullptr;
}

void DVSoundBrowserViewController::viewDidLoad()
{
    m_isPhone = UIDevicePlatform::isPhone();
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
        bar.setTitleFont(ui::Font::named("HelveticaNeue-Light", 16));
        navView.setFrame({0, kHeaderHeight, bounds.size.width, bounds.size.height - kHeaderHeight + 1});
    } else {
        bar.setBackgroundImage(UIImageDVAdditional::stretchableImageNamed("SBNavigationBarBkg"));
        bar.setTitleFont(ui::Font::named("HelveticaNeue-Bold", 14));
        navView.setFrame({0, kHeaderHeight, bounds.size.width, bounds.size.height - kHeaderHeight});
    }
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

    view().insertSubview(m_navigation->view().shared_from_this(), 1);
    view().bringSubviewToFront(*m_horizontalShadow);
    view().bringSubviewToFront(*m_verticalShadow);
    m_horizontalShadow->setImage(UIImageDVAdditional::stretchableImageNamed("HorizontalShadow"));
    m_verticalShadow->setImage(UIImageDVAdditional::stretchableImageNamed("VerticalShadow"));
    view().bringSubviewToFront(*m_lockActionsView);

    refreshKitsButtonType();
    activate();
    m_lockActionsView->setHidden(true);
    foundation::NotificationCenter::defaultCenter().addObserver(
        CoreDataManager::kLegacyBrowserDataUpdated,
        [this](const foundation::Notification&) { updateDataForce(); }, this);
}

void DVSoundBrowserViewController::viewDidLayoutSubviews()
{
    if (!m_navigation) return;
    const ui::Rect bounds = view().bounds();
    const double extra = m_isPhone ? 1 : 0;
    m_navigation->view().setFrame(
        {0, kHeaderHeight, bounds.size.width, bounds.size.height - kHeaderHeight + extra});
}

// ---------------------------------------------------------------------------------------------------------
// Hosts

void DVSoundBrowserViewController::activate()
{
    if (m_activated) return;
    m_activated = true;
    auto& center = foundation::NotificationCenter::defaultCenter();
    auto observe = [&](const char* name, std::function<void(const foundation::Notification&)> fn) {
        center.removeObserver(this, name);
        center.addObserver(name, std::move(fn), this);
    };
    observe(padsnote::kNoteDidPress, [this](const foundation::Notification& n) { processNoteWasPressed(n); });
    observe(kKeyDidPress, [this](const foundation::Notification& n) { processNoteWasPressed(n); });
    observe(padsnote::kEmptyNoteDidPress,
            [this](const foundation::Notification& n) { processEmptyNoteWasPressed(n); });
    for (const char* name : {kApplicationDidEnterBackground, kDVPopupDialogWillShow,
                             sessionnote::kSequencerWillStartRecording}) {
        observe(name, [this](const foundation::Notification&) { stopPlayer(); });
    }
    observe(kDVScreenWillChange, [this](const foundation::Notification&) {
        stopPlayer();
        resetEditingMode();
    });
    for (const char* name :
         {sessionnote::kGroupButtonDidChange, sessionnote::kGroupModeDidChange, kReloadProjectDidFinish}) {
        observe(name, [this](const foundation::Notification&) { groupDidChange(); });
    }
    for (const char* name : {CoreDataManager::kReloadSoundBrowser, kMigrationFinished}) {
        observe(name, [this](const foundation::Notification&) { updateDataForce(); });
    }
    observe(DVUserLibrarySaveDialog::kResetSoundBrowserNotification,
            [this](const foundation::Notification&) { prepareSoundBrowser(); });
    observe(DVUserLibrarySaveDialog::kKitDidLoadNotification,
            [this](const foundation::Notification&) { updateData(); });
    observe(soundbrowsernote::kRequestState, [this](const foundation::Notification&) { answerStateQuery(); });
}

void DVSoundBrowserViewController::deactivate()
{
    restoreAudioSessionSettings();
}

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

void DVSoundBrowserViewController::prepareSoundBrowser()
{
    m_previousChannelObjURL.reset();
    resetEditingMode();
    GroupInfo* g = group();
    if (!g) {
        unblockBrowser();
        return;
    }
    MidiChannel* channel = g->getMidiChannel(-1);
    const std::string sampleUri = channel ? channel->getSampleURI() : std::string();
    const std::string instrumentUri = channel ? channel->getInstrumentURI() : std::string();
    const std::string& kitUri = g->getKitURI();

    soundbrowser::GroupSnapshot snapshot;
    snapshot.mode = g->getChannelGroupMode();
    snapshot.changedLevel = m_env.changedLevel();
    snapshot.hasKit = !kitUri.empty();
    snapshot.kitIsUser = snapshot.hasKit && m_env.isUserObject(kitUri);
    snapshot.hasSample = !sampleUri.empty();
    snapshot.sampleIsUser = snapshot.hasSample && m_env.isUserObject(sampleUri);
    snapshot.sampleIsSaved = snapshot.sampleIsUser && m_env.isSavedUserSample(sampleUri);
    snapshot.hasInstrument = !instrumentUri.empty();
    snapshot.instrumentIsUser = snapshot.hasInstrument && m_env.isUserObject(instrumentUri);
    snapshot.allEmpty = g->isAllEmpty();
    m_isActiveKeysMode = snapshot.mode == eGroupDataModeKeys;

    const soundbrowser::Choice choice = soundbrowser::initialChoice(snapshot);
    setActiveSoundCategory(choice.category);
    setActiveSoundType(choice.type);
    updateData();
    unblockBrowser();
}

// ---------------------------------------------------------------------------------------------------------
// Source and category

void DVSoundBrowserViewController::clickFactory()
{
    chooseSource(DVBrowserItemTypeFactory);
}
void DVSoundBrowserViewController::clickUser()
{
    chooseSource(DVBrowserItemTypeUserLibrary);
}
void DVSoundBrowserViewController::clickITunes()
{
    chooseSource(DVBrowserItemTypeMediaLibrary);
}
void DVSoundBrowserViewController::clickSamples()
{
    chooseCategory(DVBrowserItemCategorySample);
}

void DVSoundBrowserViewController::clickKits()
{
    chooseCategory(m_isActiveKeysMode ? DVBrowserItemCategoryInstrument : DVBrowserItemCategoryKit);
}

void DVSoundBrowserViewController::chooseSource(int type)
{
    if (type == m_activeSoundType) return;
    m_browserStateDirty = true;
    setActiveSoundType(type);
    if (type == DVBrowserItemTypeMediaLibrary) {
        setActiveSoundCategory(DVBrowserItemCategorySample);
        if (m_kitsButton) m_kitsButton->setEnabled(false);
    }
    if (type != DVBrowserItemTypeUserLibrary) resetEditingMode();
    if (isLoading()) {
        m_pendingUpdate = true;
        return;
    }
    updateData();
}

void DVSoundBrowserViewController::chooseCategory(int category)
{
    if (category == m_activeSoundCategory) return;
    m_browserStateDirty = true;
    setActiveSoundCategory(category);
    resetEditingMode();
    if (isLoading()) {
        m_pendingUpdate = true;
        return;
    }
    updateData();
}

void DVSoundBrowserViewController::setActiveSoundType(int type)
{
    if (type == m_activeSoundType) return;
    auto buttonOf = [this](int t) -> ui::Button* {
        switch (t) {
        case DVBrowserItemTypeMediaLibrary:
            return m_iTunesButton.get();
        case DVBrowserItemTypeFactory:
            return m_factoryButton.get();
        case DVBrowserItemTypeUserLibrary:
            return m_userButton.get();
        default:
            return nullptr;
        }
    };
    if (ui::Button* old = buttonOf(m_activeSoundType)) old->setSelected(false);
    if (m_activeSoundType == DVBrowserItemTypeMediaLibrary) {
        stopPlayer();
        cleariTunesData();
    } else if (m_activeSoundType == DVBrowserItemTypeUserLibrary) {
        m_isEditing = false;
    }
    m_activeSoundType = type;
    if (ui::Button* b = buttonOf(type)) b->setSelected(true);
}

void DVSoundBrowserViewController::setActiveSoundCategory(int category)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    if (category == m_activeSoundCategory) {
        center.post(category == DVBrowserItemCategoryKit ? padsnote::kActivatedKitBrowser
                                                         : padsnote::kDeactivatedKitBrowser);
        return;
    }
    switch (m_activeSoundCategory) {
    case DVBrowserItemCategoryKit:
        if (m_kitsButton) m_kitsButton->setSelected(false);
        center.post(padsnote::kDeactivatedKitBrowser);
        break;
    case DVBrowserItemCategoryInstrument:
        if (m_kitsButton) m_kitsButton->setSelected(false);
        break;
    case DVBrowserItemCategorySample:
        if (m_samplesButton) m_samplesButton->setSelected(false);
        break;
    default:
        break;
    }
    m_activeSoundCategory = category;
    switch (category) {
    case DVBrowserItemCategoryInstrument:
        if (m_kitsButton) m_kitsButton->setSelected(true);
        break;
    case DVBrowserItemCategoryKit:
        center.post(padsnote::kActivatedKitBrowser);
        if (m_kitsButton) m_kitsButton->setSelected(true);
        break;
    case DVBrowserItemCategorySample:
        if (m_samplesButton) m_samplesButton->setSelected(true);
        break;
    default:
        break;
    }
}

void DVSoundBrowserViewController::refreshKitsButtonType()
{
    if (!m_kitsButton) return;
    const bool keys = m_isActiveKeysMode;
    m_kitsButton->accessibilityLabel = keys ? "BrowserSelect Instruments" : "BrowserSelect Kits";
    UIButtonDVAdditional::setResizeableImagesForAllStates(*m_kitsButton, keys ? kKeysIcon : kKitsIcon,
                                                          "grey_btn_left");
}

void DVSoundBrowserViewController::groupDidChange()
{
    if (m_isPhone) {
        GroupInfo* g = group();
        m_isActiveKeysMode = g && g->getChannelGroupMode() == eGroupDataModeKeys;
    }
    refreshKitsButtonType();
}

void DVSoundBrowserViewController::resetEditingMode()
{
    for (const auto& table : tableStack()) table->setEditing(false);
}

// ---------------------------------------------------------------------------------------------------------
// Loading and the table stack

std::shared_ptr<DVBaseBrowserViewModel> DVSoundBrowserViewController::currentData() const
{
    std::lock_guard lock(m_data->lock);
    return m_data->model;
}

bool DVSoundBrowserViewController::isLoading() const
{
    const auto data = currentData();
    return data && data->isLoading();
}

void DVSoundBrowserViewController::updateData(bool force)
{
    if (isLoading() || m_activeSoundType == 0 || m_activeSoundCategory == 0) return;
    auto model = m_dataFactory.dataForCategory(m_activeSoundCategory, m_activeSoundType, group());
    if (!model) return;
    std::weak_ptr<bool> alive = m_alive;
    std::lock_guard lock(m_data->lock);
    if (model == m_data->model) {
        // The worker touches only the model; the browser is reached from the main queue, if it still lives.
        foundation::dispatch::globalQueue().async([model, force, alive, this] {
            model->refresh(force);
            foundation::dispatch::mainQueue().async([alive, this] {
                if (alive.lock()) sendReadyToDisplayNotification();
            });
        });
        return;
    }
    DVBrowserViewModelDelegate* self = this;
    foundation::dispatch::globalQueue().async([model, alive, slot = m_data, self, this] {
        {
            std::lock_guard swap(slot->lock);
            if (slot->closed) return;
            if (slot->model) slot->model->setDelegate(nullptr);
            slot->model = model;
            model->setDelegate(self);
        }
        foundation::dispatch::mainQueue().async([alive, this] {
            if (alive.lock()) reloadNavigation();
        });
    });
}

std::vector<ui::Ref<DVPlainTableViewController>> DVSoundBrowserViewController::tableStack() const
{
    std::vector<ui::Ref<DVPlainTableViewController>> tables;
    if (!m_navigation) return tables;
    for (const auto& controller : m_navigation->viewControllers()) {
        if (auto table = std::dynamic_pointer_cast<DVPlainTableViewController>(controller)) {
            tables.push_back(std::move(table));
        }
    }
    return tables;
}

DVPlainTableViewController* DVSoundBrowserViewController::topTable() const
{
    return m_navigation ? dynamic_cast<DVPlainTableViewController*>(m_navigation->topViewController())
                        : nullptr;
}

void DVSoundBrowserViewController::reloadNavigation()
{
    if (!m_navigation) return;
    std::vector<ui::Ref<ui::ViewController>> stack;
    {
        std::lock_guard lock(m_data->lock);
        if (!m_data->model) return;
        const DVNodeList levels = m_data->model->resultsStack();
        const bool canGoBack = m_data->model->userCanGoBack();
        const auto existing = tableStack();
        std::size_t i = 0;
        for (; i < existing.size() && i < levels.size(); ++i) {
            auto table = getAndSetTableType(existing[i], levels[i], i > 0 && canGoBack);
            table->reloadData();
            selectAndScrollRowInTableByData(*table);
            stack.push_back(table);
        }
        for (; i < levels.size(); ++i) {
            stack.push_back(tableViewControllerWithData(levels[i], false, i > 0 && canGoBack));
        }
        for (std::size_t j = stack.size(); j < existing.size(); ++j) {
            const auto& leftover = existing[j];
            leftover->setData(nullptr);
            if (std::dynamic_pointer_cast<DVExpansionTableViewController>(leftover)) {
                m_expansionTableCache.push_back(leftover);
            } else {
                m_plainTableCache.push_back(leftover);
            }
        }
    }
    m_navigation->setViewControllers(stack);
    if (DVPlainTableViewController* top = topTable()) {
        const DVNodePtr& level = top->data();
        if (level && level->selectedSection() != -1 && level->selectedRow() != -1) {
            top->scrollToRowAtIndexPath(ui::IndexPath{static_cast<int>(level->selectedSection()),
                                                      static_cast<int>(level->selectedRow())},
                                        ui::ScrollPosition::Middle, false);
        }
    }
    std::weak_ptr<bool> alive = m_alive;
    foundation::dispatch::mainQueue().async([alive, this] {
        if (alive.lock()) sendReadyToDisplayNotification();
    });
}

ui::Ref<DVPlainTableViewController>
DVSoundBrowserViewController::getAndSetTableType(const ui::Ref<DVPlainTableViewController>& table,
                                                 const DVNodePtr& data, bool enableBackButton)
{
    if (!table || !data) return nullptr;
    const bool grid = isExpansionLevel(data);
    const bool isGrid = std::dynamic_pointer_cast<DVExpansionTableViewController>(table) != nullptr;
    if (grid != isGrid) return tableViewControllerWithData(data, false, enableBackButton);
    table->setData(data);
    table->setBackButtonEnable(enableBackButton);
    return table;
}

ui::Ref<DVPlainTableViewController>
DVSoundBrowserViewController::tableViewControllerWithData(const DVNodePtr& data, bool lazy,
                                                          bool enableBackButton)
{
    const bool grid = isExpansionLevel(data);
    auto& cache = grid ? m_expansionTableCache : m_plainTableCache;
    ui::Ref<DVPlainTableViewController> table;
    if (!cache.empty()) {
        table = cache.back();
        cache.pop_back();
    } else if (grid) {
        table = ui::make<DVExpansionTableViewController>();
    } else {
        table = ui::make<DVPlainTableViewController>();
    }
    if (m_isPhone) table->setCellHeight(static_cast<std::int64_t>(kPhoneRowHeight));
    table->setIsPhone(m_isPhone);
    table->setLazyLoadData(lazy);
    table->setDelegate(this);
    table->setBackButtonEnable(enableBackButton);
    table->setEditing(false);
    table->setData(data);
    if (grid) static_cast<DVExpansionTableViewController&>(*table).showButtons();
    selectAndScrollRowInTableByData(*table);
    return table;
}

void DVSoundBrowserViewController::addToNavigationTableWithData(const DVNodePtr& data, bool animated,
                                                                bool lazy, bool enableBackButton)
{
    if (!m_navigation) return;
    m_navigation->push(tableViewControllerWithData(data, lazy, enableBackButton), animated);
}

void DVSoundBrowserViewController::selectAndScrollRowInTableByData(DVPlainTableViewController& table)
{
    const DVNodePtr& level = table.data();
    if (level && level->selectedSection() >= 0 && level->selectedRow() >= 0) {
        selectAndScrollTable(
            table,
            ui::IndexPath{static_cast<int>(level->selectedSection()), static_cast<int>(level->selectedRow())},
            false);
    } else {
        table.scrollToRowAtIndexPath(ui::IndexPath{0, 0}, ui::ScrollPosition::Middle, false);
    }
}

void DVSoundBrowserViewController::selectAndScrollTable(DVPlainTableViewController& table, ui::IndexPath path,
                                                        bool animated)
{
    GroupInfo* g = group();
    const bool edited = g && !g->isOriginal() &&
                        (m_activeSoundCategory == DVBrowserItemCategoryKit ||
                         m_activeSoundCategory == DVBrowserItemCategoryInstrument);
    if (m_viewAppeared) {
        table.selectRowAtIndexPath(path);
        if (edited) table.markRowEditedAtIndexPath(path);
        table.scrollToRowAtIndexPath(path, ui::ScrollPosition::Middle, animated);
    } else {
        table.scrollToRowAtIndexPath(path, ui::ScrollPosition::Middle, animated);
        table.selectRowAtIndexPath(path);
        if (edited) table.markRowEditedAtIndexPath(path);
    }
}

void DVSoundBrowserViewController::sendReadyToDisplayNotification()
{
    foundation::NotificationCenter::defaultCenter().post(soundbrowsernote::kReadyToDisplay);
    servePendingUpdate();
}

void DVSoundBrowserViewController::servePendingUpdate()
{
    if (m_pendingUpdate) {
        m_pendingUpdate = false;
        updateData();
    }
}

// ---------------------------------------------------------------------------------------------------------
// View-model callbacks

void DVSoundBrowserViewController::onBrowserStackRebuild()
{
    reloadNavigation();
}

void DVSoundBrowserViewController::onBrowserNavigatedForward(const DVNodePtr& level)
{
    const auto data = currentData();
    addToNavigationTableWithData(level, true, false, data && data->userCanGoBack());
}

void DVSoundBrowserViewController::onBrowserNavigatedBack(const DVNodePtr& level)
{
    if (!m_navigation) return;
    const auto tables = tableStack();
    if (tables.size() > 1) {
        auto& below = tables[tables.size() - 2];
        if (below->data() != level) below->setData(level);
    }
    m_navigation->pop(true);
    resetEditingMode();
}

void DVSoundBrowserViewController::onBrowserSelectionChanged(const DVNodePtr& row)
{
    DVPlainTableViewController* top = topTable();
    std::optional<DVIndexPath> path;
    if (top && top->data() && row) path = top->data()->nodeIndexPathForMetadataID(row->metadataID());
    if (path && top) {
        selectAndScrollTable(*top,
                             ui::IndexPath{static_cast<int>(path->section), static_cast<int>(path->row)},
                             m_viewAppeared && !view().isHidden());
    } else if (m_activeSoundType != DVBrowserItemTypeMediaLibrary) {
        updateData();
    }
    servePendingUpdate();
}

void DVSoundBrowserViewController::onBrowserSelectionChangedWithIndexPath(
    const std::optional<DVIndexPath>& path)
{
    DVPlainTableViewController* top = topTable();
    if (path && top) {
        selectAndScrollTable(
            *top, ui::IndexPath{static_cast<int>(path->section), static_cast<int>(path->row)}, false);
    }
}

void DVSoundBrowserViewController::onBrowserShouldPreviewCurrentChannel()
{
    GroupInfo* g = group();
    if (g) playSound(g->getMidiChannel(-1));
}

void DVSoundBrowserViewController::onBrowserLoadFailed()
{
    if (DVPlainTableViewController* top = topTable()) selectAndScrollRowInTableByData(*top);
}

// ---------------------------------------------------------------------------------------------------------
// Table callbacks

void DVSoundBrowserViewController::plainTableDidSelectRowAtIndexWithData(DVPlainTableViewController& table,
                                                                         std::optional<ui::IndexPath> path,
                                                                         const DVNodePtr& data)
{
    stopSound();
    if (!data) return;
    const bool song = data->itemCategory() == DVBrowserItemCategoryMediaSong;
    if (!data->isFolder()) {
        const bool accepted =
            song ? m_activeSoundType == DVBrowserItemTypeMediaLibrary
                 : data->itemType() == m_activeSoundType && data->itemCategory() == m_activeSoundCategory;
        if (!accepted) return;
    }
    const auto model = currentData();
    if (!model || model->isLoading()) return;

    if (song && !data->isFolder()) {
        auto songData = std::dynamic_pointer_cast<DViTunesSongData>(data);
        if (!songData) return;
        m_songToSave = songData;
        if (m_playingSong == songData) {
            stopPlayer();
            m_playingSong.reset();
            return;
        }
        m_playingSong = songData;
        if (songData->itemUrl()) {
            table.setRightButton(DVPlainTableViewController::kRightButtonImport);
            table.setActivatedRightButton(true);
            if (path) table.selectPlayingRowAtIndexPath(*path);
            startPlayer();
        } else {
            forgetSong(&table);
            m_env.alert(kProtectedTitle, kProtectedMessage);
        }
        return;
    }

    model->userDidSelectData(data);
    m_browserStateDirty = true;
    GroupInfo* g = group();
    if (m_env.changedLevel() == 0 && g && g->isOriginal() && path) {
        std::weak_ptr<bool> alive = m_alive;
        std::weak_ptr<DVPlainTableViewController> weakTable =
            std::static_pointer_cast<DVPlainTableViewController>(table.shared_from_this());
        const ui::IndexPath row = *path;
        foundation::RunLoop::main().performAfterDelay(0, [alive, weakTable, row] {
            if (!alive.lock()) return;
            if (auto t = weakTable.lock()) t->selectRowAtIndexPath(row);
        });
    }
}

void DVSoundBrowserViewController::plainTableDeleteDataAtIndexPath(DVPlainTableViewController& table,
                                                                   ui::IndexPath path)
{
    const auto model = currentData();
    const DVNodePtr& level = table.data();
    if (model && level) {
        if (DVNodePtr node = level->nodeByIndexPath(DVIndexPath{path.row, path.section}))
            model->userDidDeleteData(node);
    }
    if (!m_isEditing) resetEditingMode();
}

void DVSoundBrowserViewController::backButtonPressedInTableController(DVPlainTableViewController&)
{
    if (m_isActiveNavigationAnimation) return;
    const auto model = currentData();
    if (!model) return;
    m_browserStateDirty = true;
    m_isActiveNavigationAnimation = true;
    model->userDidSelectBack();
    const auto tables = tableStack();
    if (tables.size() > 1) {
        auto& below = *tables[tables.size() - 2];
        const DVNodePtr top = model->results();
        if (top && top->selectedRow() >= 0 && top->selectedSection() >= 0) {
            below.selectRowAtIndexPath(ui::IndexPath{static_cast<int>(top->selectedSection()),
                                                     static_cast<int>(top->selectedRow())});
        } else {
            below.uncheckCurrentRow();
        }
    }
}

void DVSoundBrowserViewController::plainTableSetInternalEditing(DVPlainTableViewController&, bool editing)
{
    if (!editing) m_isEditing = false;
}

void DVSoundBrowserViewController::plainTableSetEditMode(DVPlainTableViewController&, bool editing)
{
    m_isEditing = editing;
}

void DVSoundBrowserViewController::favoriteButtonChangedWithData(const DVNodePtr& data)
{
    const auto model = currentData();
    if (!model || !data) return;
    model->userDidFavoriteData(data);
    if (!data->isFavorite()) return;
    const char* event = data->itemCategory() == DVBrowserItemCategorySample ? "SOUNDBROWSER Favorited Sample"
                        : data->itemCategory() == DVBrowserItemCategoryInstrument
                            ? "SOUNDBROWSER Favorited Instrument"
                            : "SOUNDBROWSER Favorited Kit";
    Analytics::passCheckpoint(event, "name", data->title());
}

// ---------------------------------------------------------------------------------------------------------
// Navigation controller

void DVSoundBrowserViewController::willShow(ui::NavigationController&, ui::ViewController& controller, bool)
{
    m_isActiveNavigationAnimation = true;
    if (m_lockActionsView) m_lockActionsView->setHidden(false);
    if (m_activeSoundType == DVBrowserItemTypeMediaLibrary) {
        m_selectedSongUrl.clear();
        stopPlayer();
    } else if (auto* table = dynamic_cast<DVPlainTableViewController*>(&controller)) {
        table->reloadData();
    }
}

void DVSoundBrowserViewController::didShow(ui::NavigationController&, ui::ViewController&, bool)
{
    if (m_lockActionsView) m_lockActionsView->setHidden(true);
    m_isActiveNavigationAnimation = false;
}

// ---------------------------------------------------------------------------------------------------------
// Appearance and the state query

void DVSoundBrowserViewController::viewWillAppear(bool)
{
    m_viewIsAppearing = true;
    m_viewAppeared = false;
    auto& modes = DVPatternEditState::shared();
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
    stopSound();
    resetEditingMode();
}

void DVSoundBrowserViewController::viewDidDisappear(bool)
{
    m_viewAppeared = false;
}

bool DVSoundBrowserViewController::viewIsShown() const
{
    return isViewLoaded() &&
           (const_cast<DVSoundBrowserViewController*>(this)->view().superview() != nullptr ||
            m_viewIsAppearing);
}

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
        if (level.isContainSection() && level.section()) {
            for (const DVNodePtr& section : *level.section()) {
                if (section->nodes()) count += static_cast<std::int64_t>(section->nodes()->size());
            }
        } else if (level.nodes()) {
            for (const DVNodePtr& row : *level.nodes()) names.emplace_back(row->title());
            count = static_cast<std::int64_t>(level.nodes()->size());
        }
    }
    info.set("itemCount", count);
    info.set("itemNames", foundation::Value(std::move(names)));
    foundation::NotificationCenter::defaultCenter().post(soundbrowsernote::kReturnState, this, {},
                                                         std::move(info));
}
