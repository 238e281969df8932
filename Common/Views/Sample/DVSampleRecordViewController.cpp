/*
 * Runs the recording panel: builds its views, follows the live input and turns a finished capture
 * into a library sample loaded into the current channel. viewWillAppear registers the observers
 * and starts the level timer, and viewWillDisappear undoes both. A recording goes from clickRecord
 * through the permission request to setRec, which arms the sampler; the sampler's notice leads to
 * startRec, and stopRecording stores what was captured. The sampling state kept by dvliveinput
 * decides what a stop has to do. A pad change locks the panel until a delayed refresh shows the
 * new channel.
 */
#include "Common/Views/Sample/DVSampleRecordViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/DVLiveInput.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/DVColorConsts.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Sample/DVSampleTakeFiles.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr double kKern = 0.32;
constexpr const char* kUserLibraryProductId = "userlibrary";
// Posted by the shell when the app goes to the background, and by the audio layer for a Bluetooth route.
constexpr const char* kAppWillGoBackground = "DVAppWillGoBackground";
constexpr const char* kBluetoothConnected = "DVBluetoothConnected";

// Each name is claimed by a ctx.outlet call in build or one of its helpers, under the same
// spelling. A new outlet has to be added in both places.
const char* const kOutlets[] = {
    "infoLabel",           "soundNameLabel", "recordLabel",  "thresholdLabel", "multisampleLabel",
    "waveformPlaceholder", "lockView",       "controlView",  "background",     "samplePreviewPlaceholder",
    "thresholdSlider",     "playButton",     "recordButton", "deleteButton",   "saveButton",
    "editButton"};

} // namespace

// One set of sizes per device variant. The height counts the growth as well, so build takes
// waveHeight and waveformGrowth off it to size the view under the waveform.
struct DVSampleRecordViewController::Metrics
{
    double width; // 0: the screen's
    double height;
    double waveHeight;  // the large waveform
    double stripHeight; // the strip of takes (the strip's own height for the device)
    double controlsHeight;
    const char* saveBackground; // the backgrounds of Save and Erase
    const char* deleteBackground;
    double waveformGrowth = 0; // how much taller the waveform and its backdrop grow, pushing the rest down
};

namespace {
// The tablets' tool panel widths.
constexpr const char* kTabletSave = "SampleRecordSave";
constexpr const char* kTabletErase = "SampleRecordErase";
constexpr const char* kPhoneSave = "iph_btn_bg_sample_edit_right";
constexpr const char* kPhoneErase = "iph_btn_bg_sample_edit_left";
// Under the waveform there are 420 - 150 = 270 points. The takes band needs 44 of fixed space and
// 72 for the strip, and the controls 150, together 266. Any new row must leave enough room in the
// same way, since build does not check it.
constexpr DVSampleRecordViewController::Metrics kTablet{368, 420, 150, 72, 150, kTabletSave, kTabletErase};
// The 16 is in the height and in the growth, so the view under the waveform is still 436 - 150 -
// 16 = 270 high. viewDidLayoutSubviews then gives the 16 to the waveform.
constexpr DVSampleRecordViewController::Metrics kTabletPro{468, 420 + 16,    150,          72,
                                                           150, kTabletSave, kTabletErase, 16};
constexpr DVSampleRecordViewController::Metrics kSmallPhone{0, 330, 110, 52, 120, kPhoneSave, kPhoneErase};
constexpr DVSampleRecordViewController::Metrics kPhone6{0, 340, 110, 56, 124, kPhoneSave, kPhoneErase};
constexpr DVSampleRecordViewController::Metrics kPhone6Plus{0, 350, 116, 60, 124, kPhoneSave, kPhoneErase};
} // namespace

// The delegated constructor does the common work and m_shell is set afterwards. A panel made
// through LayoutOnly alone, as the layout's factory does, gets no shell here.
DVSampleRecordViewController::DVSampleRecordViewController(DVAppShell& shell)
    : DVSampleRecordViewController(LayoutOnly{})
{
    m_shell = &shell;
}

DVSampleRecordViewController::DVSampleRecordViewController(LayoutOnly) : ui::ViewController(kLayoutName)
{
    // Every construction asks for the registration, so no caller has to do it beforehand.
    registerLayout();
}

DVSampleRecordViewController::~DVSampleRecordViewController()
{
    // Timers and observers go first, because their callbacks hold a bare `this`.
    stopRunLoop();
    foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
    for (foundation::ObserverToken token : m_observers) centre.removeObserver(token);
    // Asking isViewLoaded first avoids loading a view only to remove it.
    if (m_waveformView && m_waveformView->isViewLoaded()) m_waveformView->view().removeFromSuperview();
    if (m_waveformPreviewStrip) {
        // Other references may keep the strip alive longer than the panel, so it must not keep
        // pointing here as its delegate.
        m_waveformPreviewStrip->setDelegate(nullptr);
        if (m_waveformPreviewStrip->isViewLoaded()) m_waveformPreviewStrip->view().removeFromSuperview();
    }
    closeSaveDialog();
}

void DVSampleRecordViewController::registerLayout()
{
    // The initialiser of a local static runs once, so the layout is added on the first call and
    // later calls do nothing.
    static const bool registered = [] {
        ui::layouts().add<DVSampleRecordViewController>(
            kLayoutName, &DVSampleRecordViewController::build, {std::begin(kOutlets), std::end(kOutlets)},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVSampleRecordViewController>(new DVSampleRecordViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

void DVSampleRecordViewController::build(ui::LayoutContext& ctx, DVSampleRecordViewController& owner)
{
    const Metrics m = ui::variantMetrics<Metrics>(
        ctx.profile(),
        {{"", kTablet}, {"Pro", kTabletPro}, {"5", kSmallPhone}, {"6", kPhone6}, {"6Plus", kPhone6Plus}});
    const double width = m.width > 0 ? m.width : ctx.profile().bounds().size.width;
    // The metrics are local to build, so what viewDidLoad and viewDidLayoutSubviews need later is
    // copied into the panel.
    owner.m_saveBackground = m.saveBackground;
    owner.m_deleteBackground = m.deleteBackground;
    owner.m_waveformGrowth = m.waveformGrowth;
    auto root = ui::make<ui::View>(ui::Rect(0, 0, width, m.height));
    root->setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    if (m.width == 0) root->setAutoresizingMask(ui::kFlexibleWidth);
    buildWaveformBand(ctx, owner, *root, m, width);
    // Everything under the waveform is one view, so that it moves down as one when the waveform grows.
    auto& lower = ctx.outlet(
        "controlView", owner.m_controlView,
        ui::make<ui::View>(ui::Rect(0, m.waveHeight, width, m.height - m.waveHeight - m.waveformGrowth)));
    lower.setBackgroundColor(ui::Color::clear());
    root->addSubview(owner.m_controlView);
    const double controlsTop = buildTakesBand(ctx, owner, lower, m, width);
    buildControls(ctx, owner, lower, m, width, controlsTop);

    auto& lock =
        ctx.outlet("lockView", owner.m_lockView, ui::make<ui::View>(ui::Rect(0, 0, width, m.height)));
    // The lock view is added last and has the full height, so it lies over the waveform, the takes
    // and the controls.
    lock.setBackgroundColor(ui::Color::black().withAlpha(0.3));
    if (m.width == 0) lock.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_lockView);
    owner.setView(root);
}

// The large waveform with Play, the take's information and Edit over it.
void DVSampleRecordViewController::buildWaveformBand(ui::LayoutContext& ctx,
                                                     DVSampleRecordViewController& owner, ui::View& root,
                                                     const Metrics& m, double width)
{
    auto& background = ctx.outlet("background", owner.m_background,
                                  ui::make<ui::ImageView>(ui::Rect(0, 0, width, m.waveHeight)));
    background.setBackgroundColor(ui::Color::from255(28, 28, 31));
    root.addSubview(owner.m_background);

    // Only a frame for the waveform, which viewDidLoad creates. The placeholder keeps its size
    // when the waveform grows, so the layout passes can measure from it.
    ctx.outlet("waveformPlaceholder", owner.m_waveformPlaceholder,
               ui::make<ui::View>(ui::Rect(0, 0, width, m.waveHeight)));
    owner.m_waveformPlaceholder->setBackgroundColor(ui::Color::clear());
    root.addSubview(owner.m_waveformPlaceholder);

    auto& play = ctx.outlet("playButton", owner.m_playButton,
                            ui::make<ui::Button>(ui::Rect(10, (m.waveHeight - 44) / 2, 44, 44)));
    play.accessibilityLabel = "Play";
    // The note starts on touch down and is released however the touch ends. Without the cancel and
    // outside events it would go on sounding after an interrupted touch.
    play.addTarget(ui::action(&owner, &DVSampleRecordViewController::clickPlay), ui::kTouchDown);
    play.addTarget(ui::action(&owner, &DVSampleRecordViewController::leavePlay),
                   ui::kTouchUpInside | ui::kTouchUpOutside | ui::kTouchCancel);
    root.addSubview(owner.m_playButton);

    auto& info = ctx.outlet("infoLabel", owner.m_infoLabel,
                            ui::make<ui::Label>(ui::Rect(60, (m.waveHeight - 20) / 2, width - 120, 20)));
    info.setFont(ui::Font::system(14));
    info.setTextAlignment(ui::TextAlignment::Center);
    root.addSubview(owner.m_infoLabel);

    auto& edit =
        ctx.outlet("editButton", owner.m_editButton, ui::make<ui::Button>(ui::Rect(width - 44, 4, 40, 40)));
    edit.accessibilityLabel = "Edit";
    edit.addTarget(ui::action(&owner, &DVSampleRecordViewController::clickEdit), ui::kTouchUpInside);
    root.addSubview(owner.m_editButton);
}

// The sound's name, the multisample mark and the strip of takes at the top of the view under the waveform;
// returns where the controls start in it.
double DVSampleRecordViewController::buildTakesBand(ui::LayoutContext& ctx,
                                                    DVSampleRecordViewController& owner, ui::View& root,
                                                    const Metrics& m, double width)
{
    // Counts down from the top of the view under the waveform: 4, then 24 after the name and 40
    // after the multisample line. With the tablet's strip the result is 40 + 72 + 4 = 116.
    double y = 4;
    auto& name = ctx.outlet("soundNameLabel", owner.m_soundNameLabel,
                            ui::make<ui::Label>(ui::Rect(10, y, width - 20, 20)));
    name.setFont(ui::Font::bold(15));
    name.setTextAlignment(ui::TextAlignment::Center);
    root.addSubview(owner.m_soundNameLabel);
    y += 20;
    auto& multi = ctx.outlet("multisampleLabel", owner.m_multisampleLabel,
                             ui::make<ui::Label>(ui::Rect(10, y, width - 20, 14)));
    multi.setFont(ui::Font::system(11));
    multi.setTextAlignment(ui::TextAlignment::Center);
    // The text is fixed; updateAfterRecording only shows or hides the label.
    multi.setText("Multisample");
    multi.setHidden(true);
    root.addSubview(owner.m_multisampleLabel);
    y += 16;

    ctx.outlet("samplePreviewPlaceholder", owner.m_samplePreviewPlaceholder,
               ui::make<ui::View>(ui::Rect(0, y, width, m.stripHeight)));
    owner.m_samplePreviewPlaceholder->setBackgroundColor(ui::Color::clear());
    root.addSubview(owner.m_samplePreviewPlaceholder);
    y += m.stripHeight + 4;
    return y;
}

// Erase, Record and Save, their caption and the input threshold, from `y` down in the view under the
// waveform.
void DVSampleRecordViewController::buildControls(ui::LayoutContext& ctx, DVSampleRecordViewController& owner,
                                                 ui::View& controls, const Metrics& m, double width, double y)
{
    const ui::Font caption = ui::Font::bold(11);
    const double side = 44, rec = 60;
    // Erase and Save are centred in a band of 70 that starts at y: with a side of 44 they sit (70
    // - 44) / 2 = 13 below the top of Record, and they are 66 wide.
    auto& erase = ctx.outlet("deleteButton", owner.m_deleteButton,
                             ui::make<ui::Button>(ui::Rect(10, y + (70 - side) / 2, side * 1.5, side)));
    erase.accessibilityLabel = "Erase";
    erase.addTarget(ui::action(&owner, &DVSampleRecordViewController::clickErase), ui::kTouchUpInside);
    controls.addSubview(owner.m_deleteButton);
    auto& record = ctx.outlet("recordButton", owner.m_recordButton,
                              ui::make<ui::Button>(ui::Rect((width - rec) / 2, y, rec, rec)));
    record.accessibilityLabel = "Record";
    record.addTarget(ui::action(&owner, &DVSampleRecordViewController::clickRecord), ui::kTouchUpInside);
    controls.addSubview(owner.m_recordButton);
    auto& save = ctx.outlet(
        "saveButton", owner.m_saveButton,
        ui::make<ui::Button>(ui::Rect(width - 10 - side * 1.5, y + (70 - side) / 2, side * 1.5, side)));
    save.accessibilityLabel = "Save";
    save.addTarget(ui::action(&owner, &DVSampleRecordViewController::clickSave), ui::kTouchUpInside);
    controls.addSubview(owner.m_saveButton);
    auto& recordLabel = ctx.outlet("recordLabel", owner.m_recordLabel,
                                   ui::make<ui::Label>(ui::Rect((width - 100) / 2, y + rec, 100, 12)));
    recordLabel.setFont(caption);
    recordLabel.setTextAlignment(ui::TextAlignment::Center);
    recordLabel.setTextColor(UIColorDVAdditional::buttonGreyTextColor());
    recordLabel.setText("RECORD");
    controls.addSubview(owner.m_recordLabel);
    // Label and slider are placed from the bottom of the controls. With a height of 120 the label
    // starts at y + 74, just under the RECORD caption, which ends at y + 72; a height below 118
    // would make the two overlap.
    auto& thresholdLabel =
        ctx.outlet("thresholdLabel", owner.m_thresholdLabel,
                   ui::make<ui::Label>(ui::Rect(10, y + m.controlsHeight - 46, width - 20, 12)));
    thresholdLabel.setFont(caption);
    thresholdLabel.setTextColor(UIColorDVAdditional::buttonGreyTextColor());
    thresholdLabel.setText("INPUT THRESHOLD");
    controls.addSubview(owner.m_thresholdLabel);
    ctx.outlet("thresholdSlider", owner.m_thresholdSlider,
               ui::make<DVThresholdSlider>(ui::Rect(10, y + m.controlsHeight - 32, width - 20, 30)));
    owner.m_thresholdSlider->accessibilityLabel = "Threshold";
    controls.addSubview(owner.m_thresholdSlider);
}

void DVSampleRecordViewController::viewDidLoad()
{
    UILabelDVAdditional::setTextWithKern(*m_recordLabel, m_recordLabel->text(), kKern);
    UILabelDVAdditional::setTextWithKern(*m_thresholdLabel, m_thresholdLabel->text(), kKern);
    m_isRecording = false;
    // Gives the release in viewWillDisappear a channel even if no take is ever pressed in the
    // strip.
    m_absChannel = dvsamplepanel::currentChannelIndex();
    UIButtonDVAdditional::setImagesForAllStates(*m_recordButton, "SampleEditRec");
    // The starting value for runLoop, which touches the record button only when the availability
    // differs from it.
    m_isMicAvailable = ProjectInfo::get().isMicrophoneAvailable();
    // No take is selected yet, so Save and Erase start disabled.
    updateButtons(-1);
    MidiChannel* channel = dvsamplepanel::currentChannel();
    if (channel && channel->getSamplingHistory().getSamplingCount() >= kMaxTakes)
        m_recordButton->setEnabled(false);
    // No real colour or pad is -1, so the first colour is applied and the first pad change is not
    // taken for a repeat.
    m_currentPadIndex = m_currentColor = -1;

    m_waveformView = ui::make<WaveformView>();
    m_waveformView->view().setFrame(m_waveformPlaceholder->bounds());
    // Goes below the Play button, which would otherwise be covered by the waveform.
    view().insertSubview(m_waveformView->viewRef(), *m_playButton, ui::Order::Below);
    m_waveformView->showBraces();
    m_waveformPreviewStrip = ui::make<DVWaveformPreviewStripViewController>();
    m_waveformPreviewStrip->setDelegate(this);
    ui::View& strip = m_waveformPreviewStrip->view();
    strip.setFrame({{0, 0}, strip.frame().size});
    m_samplePreviewPlaceholder->addSubview(m_waveformPreviewStrip->viewRef());

    UIButtonDVAdditional::setResizeableImagesForAllStates(*m_saveButton, "iph_icon_save", m_saveBackground);
    UIButtonDVAdditional::setResizeableImagesForAllStates(*m_deleteButton, "iph_icon_erase",
                                                          m_deleteBackground);
    m_infoLabel->setTextColor(UIColorDVAdditional::textFieldTextColor());
    m_thresholdSlider->setDelegate(this);
    m_thresholdSlider->setUseResetToDefault(true);
    m_thresholdSlider->setResetValue(kDefaultThreshold);
}

void DVSampleRecordViewController::viewDidLayoutSubviews()
{
    if (!m_waveformView) return; // laid out before it loaded (a layout check)
    m_thresholdSlider->prepareSlider();
    m_thresholdSlider->setValue(ProjectInfo::get().getSamplingThreshold());
    // Placed from the placeholder every time, so that any number of layout passes place it alike.
    ui::Rect wave = m_waveformPlaceholder->frame();
    // The growth is added to a copy of the placeholder's frame: on the Pro tablet 150 + 16 = 166
    // on every pass.
    wave.size.height += m_waveformGrowth;
    m_waveformView->view().setFrame(wave);
    if (m_waveformGrowth > 0 && !m_waveformGrown) {
        // Once: the backdrop grows with the waveform and the controls move down by as much.
        m_waveformGrown = true;
        // These frames are changed relative to themselves, so without m_waveformGrown each layout
        // pass would push the controls down by another 16.
        ui::Rect control = m_controlView->frame();
        control.origin.y += m_waveformGrowth;
        m_controlView->setFrame(control);
        ui::Rect backdrop = m_background->frame();
        backdrop.size.height += m_waveformGrowth;
        m_background->setFrame(backdrop);
        for (ui::View* centred :
             {static_cast<ui::View*>(m_playButton.get()), static_cast<ui::View*>(m_infoLabel.get())}) {
            ui::Rect frame = centred->frame();
            // Centres Play and the information text again in the taller waveform, which starts at
            // 0 in the same parent. With 166 the button of 44 goes to 61 and the label of 20 to
            // 73; floor keeps them on whole points.
            frame.origin.y = std::floor((wave.height() - frame.height()) / 2);
            centred->setFrame(frame);
        }
    }
    ui::View& strip = m_waveformPreviewStrip->view();
    strip.setFrame(m_samplePreviewPlaceholder->bounds());
    refresh();
    // The refresh above has just shown the current channel, so a lock left by a pad change can go.
    m_lockView->setHidden(true);
}

// The handler is called on a bare `this`, so the token has to be removed before the panel is gone.
// Both viewWillDisappear and the destructor do so.
void DVSampleRecordViewController::observe(const char* name, void (DVSampleRecordViewController::*handler)())
{
    m_observers.push_back(foundation::NotificationCenter::defaultCenter().addObserver(
        name, [this, handler](const foundation::Notification&) { (this->*handler)(); }, this));
}

void DVSampleRecordViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
    // The first four notices all end a recording. stopRecording returns at once when the sampler
    // is idle, so it does not matter how many of them arrive or in what order.
    observe(sessionnote::kSequencerWillStartRecording, &DVSampleRecordViewController::stopRecording);
    observe(kDVScreenWillChange, &DVSampleRecordViewController::stopRecording);
    observe(kAppWillGoBackground, &DVSampleRecordViewController::stopRecording);
    observe(kBluetoothConnected, &DVSampleRecordViewController::stopRecording);
    observe(padsnote::kCurrentNoteWillChange, &DVSampleRecordViewController::padWillChange);
    m_observers.push_back(centre.addObserver(
        padsnote::kCurrentNoteDidChange, [this](const foundation::Notification& n) { padDidChange(n); },
        this));
    // The sampler's notices arrive from the input's service; the work waits for the next turn of the main
    // queue, holding the panel until then.
    const auto later = [this](void (DVSampleRecordViewController::*step)()) {
        return [this, step](const foundation::Notification&) {
            // Needs the panel to be owned by a shared pointer; otherwise shared_from_this throws.
            auto self = std::static_pointer_cast<DVSampleRecordViewController>(shared_from_this());
            foundation::RunLoop::main().post([self, step] { ((*self).*step)(); });
        };
    };
    m_observers.push_back(centre.addObserver(dvliveinput::kSamplerDidStartRecord,
                                             later(&DVSampleRecordViewController::startRec), this));
    m_observers.push_back(centre.addObserver(dvliveinput::kSamplerRecordTimeout,
                                             later(&DVSampleRecordViewController::stopRecording), this));
    observe(sessionnote::kGroupButtonColorChange, &DVSampleRecordViewController::updateColors);
    observe(sessionnote::kGroupButtonDidChange, &DVSampleRecordViewController::updateColors);
    updateColors();
    // Comes after the observers are in place, so that a notice from the sampler finds its handler.
    initRec();
}

void DVSampleRecordViewController::viewWillDisappear(bool animated)
{
    foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
    for (foundation::ObserverToken token : m_observers) centre.removeObserver(token);
    m_observers.clear();
    stopRunLoop();
    // Must run before the capture and the sampler are switched off below, since it may still have
    // to write the take that is being recorded.
    stopRecording();
    // Ends the note of a strip take that is still held when the panel goes away; its
    // sampleDidLeave might not come any more.
    if (g_sessionMgr)
        g_sessionMgr->GetSequencer()->setEvent(Sequencer::kSetEventRelease, m_absChannel, m_previewNote, 0,
                                               -1, false);
    dvliveinput::setInputCapture(false);
    dvliveinput::setSamplerMode(dvliveinput::kSamplerOff);
    ui::ViewController::viewWillDisappear(animated);
}

void DVSampleRecordViewController::initRec()
{
    dvliveinput::setInputCapture(true);
    dvliveinput::setSamplingState(dvliveinput::kSamplingIdle);
    dvliveinput::setSamplerMode(dvliveinput::kSamplerThreshold);
    foundation::RunLoop& loop = foundation::RunLoop::main();
    // The previous timer is cancelled before a new one is made, so that appearing twice does not
    // leave two of them running.
    loop.invalidateTimer(m_timer);
    m_timer = loop.scheduleTimer(kLevelInterval, true, [this] { runLoop(); });
}

void DVSampleRecordViewController::stopRunLoop()
{
    foundation::RunLoop& loop = foundation::RunLoop::main();
    loop.invalidateTimer(m_timer);
    loop.invalidateTimer(m_updateWaveformTimer);
    // Clearing both ids lets this be called again without naming an old timer, as happens when the
    // destructor follows viewWillDisappear.
    m_timer = m_updateWaveformTimer = foundation::kInvalidTimerId;
}

void DVSampleRecordViewController::runLoop()
{
    const bool available = ProjectInfo::get().isMicrophoneAvailable();
    // Availability is polled on each tick, but the button is updated only when it changes. The
    // level meter below is fed every time.
    if (available != m_isMicAvailable) {
        m_isMicAvailable = available;
        updateRecordButton();
    }
    m_thresholdSlider->setLevelMeterValue(dvliveinput::samplingInputLevel());
}

void DVSampleRecordViewController::sliderValueChangedShouldAnimate(DVSlider& slider, double value,
                                                                   bool shouldAnimate)
{
    ProjectInfo::get().setSamplingThreshold(static_cast<float>(value));
    // The value is read back after storing, so the slider shows what the project really holds, at
    // least rounded to float.
    slider.setValue(ProjectInfo::get().getSamplingThreshold(), shouldAnimate);
}

// ---- recording ----

void DVSampleRecordViewController::clickRecord()
{
    if (!m_recordButton->isEnabled() || isLocked()) return;
    if (!ProjectHelper::assertBTRecordAvailability(ProjectInfo::get().getInputState())) return;
    appShell().stopRecording();
    // The button is a toggle: it starts from idle and stops from every other state, including an
    // armed sampler that has captured nothing yet.
    if (dvliveinput::samplingState() == dvliveinput::kSamplingIdle)
        startRecordingWithPermissionCheck();
    else
        stopRecording();
}

void DVSampleRecordViewController::startRecordingWithPermissionCheck()
{
    // The answer may come after the panel has been closed, so the callback holds a shared pointer
    // to it. A refusal changes nothing, and the old waveform is cleared only once permission is
    // given.
    auto granted = [self =
                        std::static_pointer_cast<DVSampleRecordViewController>(shared_from_this())](bool ok) {
        if (!ok) return;
        self->m_waveformView->clear();
        self->setRec();
    };
    appShell().requestRecordPermission(granted);
}

void DVSampleRecordViewController::setRec()
{
    m_infoLabel->setText(kWaitingText);
    m_playButton->setHidden(true);
    m_recordButton->setSelected(true);
    // Arming only makes the sampler wait; capture starts later and is reported by the notice that
    // leads to startRec.
    dvliveinput::setSamplingState(dvliveinput::kSamplingArmed);
    // Set while still waiting, so that padWillChange also stops a sampler that is armed but not
    // yet capturing.
    m_isRecording = true;
}

void DVSampleRecordViewController::startRec()
{
    // Runs one turn of the main queue after the sampler's notice and replaces the waiting text
    // with the recording one.
    m_isRecording = true;
    m_recordButton->setSelected(true);
    m_infoLabel->setText(kRecordingText);
}

void DVSampleRecordViewController::stopRecording()
{
    const int state = dvliveinput::samplingState();
    // Makes repeated calls harmless to the panel: the second one finds the sampler idle and leaves
    // the labels and buttons as they are.
    if (state == dvliveinput::kSamplingIdle) return;
    // Writing the take ends the capture before the sampler's buffer is read.
    if (state == dvliveinput::kSamplingCapturing || state == dvliveinput::kSamplingEnded) storeTake();
    // Also runs when the sampler was only armed: no take is stored then, but the waiting text has
    // to go and Play has to come back if the channel has a sound.
    updateAfterRecording();
    if (m_recordButton->isEnabled()) m_recordButton->setSelected(false);
    m_isRecording = false;
    // The state is reset last, so that storeTake runs while it still says that there is a capture.
    dvliveinput::setSamplingState(dvliveinput::kSamplingIdle);
}

void DVSampleRecordViewController::storeTake()
{
    // Works in three stages: the file, its library entry and then the channel with its history and
    // strip. The text set here is cleared by updateAfterRecording, which stopRecording calls next
    // on every path.
    m_infoLabel->setText(kUpdatingText);
    std::string relPath;
    const std::string path = FileHelper::getNewSamplingPath(&relPath);
    // Filled in by the call above, relPath gives the name without folder and extension: "a/b.wav"
    // becomes "b".
    const std::string name = std::filesystem::path(relPath).stem().string();
    // If the file cannot be written, the library, the channel and the history stay as they were.
    if (!dvliveinput::writeSampledTake(path)) return;

    CoreDataManager& manager = CoreDataManager::sharedInstance();
    std::shared_ptr<data::Store> store = manager.store();
    std::string uri;
    const bool saved = store && store->saveWithBlockAndWait([&](data::Context& c) {
        CDExpansion* library = CDExpansion::expansionByProductId(kUserLibraryProductId, c);
        CDUserPathNode* folder = manager.userUnsavedRecordingsNodeInContext(c);
        CDSample* sample =
            library && folder ? manager.createUserSample(name, relPath, library, folder, c) : nullptr;
        if (!sample) return c.markFailed();
        // The sample belongs to the context of the save, so only its URI leaves the block. The
        // object itself is looked up again in the current thread's context before it is used on
        // the channel.
        uri = sample->uriRepresentation();
    });
    data::Context* main = manager.contextForCurrentThread();
    const auto* sample =
        saved && main ? dynamic_cast<CDSample*>(manager.getCDObjectForURL(uri, *main)) : nullptr;

    MidiChannel* channel = dvsamplepanel::currentChannel();
    if (!channel) return;
    // Passing false leaves out the reset notice; updateAfterRecording posts the load notice
    // afterwards.
    dvsamplepanel::clearKeepingNote(*channel, false);
    dvsamplepanel::loadSample(*channel, sample);
    SamplingHistory& history = channel->getSamplingHistory();
    history.setNewSamplingPath(relPath);
    // The new take is the last one: with three takes the count is 3 and the position 2.
    history.setSamplingPos(history.getSamplingCount() - 1);
    m_waveformPreviewStrip->addSamplePreview(channel, true);
    if (g_sessionMgr) g_sessionMgr->SetCurrentGroupChanged(GroupDirtyLevelNewSound);
}

void DVSampleRecordViewController::setSampleTitle(const std::string& title)
{
    UILabelDVAdditional::setTextWithKern(*m_soundNameLabel, title, kKern);
}

void DVSampleRecordViewController::updateAfterRecording()
{
    // The common last step of stopping, loading, erasing, editing and refreshing, not only of
    // recording. It derives everything from the channel as it is now, so call it after the channel
    // has been changed.
    m_infoLabel->setText("");
    MidiChannel* channel = dvsamplepanel::currentChannel();
    const bool loaded = channel && channel->getLoadState() == MidiChannel::kLoaded;
    if (loaded) {
        setSampleTitle(channel->getName());
        m_playButton->setHidden(false);
        view().bringSubviewToFront(*m_playButton);
    } else {
        setSampleTitle(kNoSampleTitle);
        m_playButton->setHidden(true);
    }
    // Tells the other views that this channel's sound may have changed; the value is its engine
    // number across all groups.
    foundation::NotificationCenter::defaultCenter().post(
        sessionnote::kSampleDidLoadNotification, nullptr,
        foundation::Value(dvsamplepanel::currentChannelIndex()));
    m_waveformView->setDataFromChannel(channel);
    const int zones = channel ? channel->getZoneCount() : 0;
    // No zone means nothing to edit and one zone enables Edit. From two zones on Edit stays off
    // and the multisample label appears instead.
    m_editButton->setEnabled(zones == 1);
    m_multisampleLabel->setHidden(zones < 2);
    updateRecordButton();
}

void DVSampleRecordViewController::updateRecordButton()
{
    // While the panel is locked the button keeps its state.
    if (isLocked()) return;
    MidiChannel* channel = dvsamplepanel::currentChannel();
    const int takes = channel ? channel->getSamplingHistory().getSamplingCount() : 0;
    // The limit itself already disables the button, because one more take would exceed it.
    m_recordButton->setEnabled(m_isMicAvailable && takes < kMaxTakes);
    // A button that has just been disabled must not keep the look of a running recording.
    if (!m_recordButton->isEnabled()) m_recordButton->setSelected(false);
}

void DVSampleRecordViewController::updateButtons(int index)
{
    // The index is the strip's selection, and -1 stands for none. Every other value enables both
    // buttons without being compared with the number of takes.
    m_saveButton->setEnabled(index != -1);
    m_deleteButton->setEnabled(index != -1);
}

// ---- colours and pad changes ----

void DVSampleRecordViewController::updateColorsAndForceRedraw(bool redraw)
{
    const int color = g_sessionMgr ? g_sessionMgr->GetColorForSelectedPad() : 0;
    // With the same colour nothing below runs, so `redraw` has an effect only together with a new
    // colour.
    if (color == m_currentColor) return;
    m_currentColor = color;
    const ui::Color tint = DVColorConsts::getColor(color);
    m_soundNameLabel->setTextColor(tint);
    m_multisampleLabel->setTextColor(tint);
    m_playButton->setImage(DVDrawing::imageOfSampleEditPlay(), ui::kStateNormal);
    m_playButton->setImage(DVDrawing::imageOfSampleEditPlayTouch(), ui::kStateHighlighted);
    // If the image cannot be found, the Edit button simply keeps the one it has.
    if (ui::Ref<ui::Image> scissors = ui::Image::named("SampleEditScissorsWhite"))
        m_editButton->setImage(scissors->withTemplateTint(tint), ui::kStateNormal);
    m_waveformView->updateColorsAndForceRedraw(redraw);
    m_thresholdSlider->updateColors();
}

void DVSampleRecordViewController::padWillChange()
{
    // Stops while the old pad is still current: storeTake looks the channel up afresh, so after
    // the change the take would land in the new pad.
    if (m_isRecording) stopRecording();
    m_lockView->setHidden(false);
}

void DVSampleRecordViewController::padDidChange(const foundation::Notification& note)
{
    const foundation::Value* found = note.userInfo.find("padIndex");
    // A notice without a pad index counts as -1.
    const int pad = found ? static_cast<int>(found->integerOr(-1)) : -1;
    if (pad == m_currentPadIndex) return;
    m_currentPadIndex = pad;
    foundation::RunLoop& loop = foundation::RunLoop::main();
    // Each change restarts the delay, so going quickly over several pads costs one refresh, after
    // the last of them.
    loop.invalidateTimer(m_updateWaveformTimer);
    m_updateWaveformTimer = loop.scheduleTimer(kReloadDelay, false, [this] { waveformTimer(); });
}

void DVSampleRecordViewController::waveformTimer()
{
    // The timer does not repeat, so its id is worthless once it has fired and is dropped before
    // anything else.
    m_updateWaveformTimer = foundation::kInvalidTimerId;
    // The refresh comes before the unlocking, so that the controls are not open to touches while
    // they still show the previous pad.
    refresh();
    m_lockView->setHidden(true);
}
