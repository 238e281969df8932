/*
 * Lays out the sound-trimming editor, opens it on a channel, a pasted audio file or a library
 * song, and ties the sound's times to positions on the track. A factory stores the source, then
 * show() puts the view on screen and calls startImportWave, which fills in the labels and times
 * and hands the sound to the waveform view. The waveform answers through waveDidLoad, which reads
 * the visible range, places the cursors and turns on Play and Apply. Until then the selection
 * controls stay hidden. build() makes the layout; viewDidLoad adapts it to device and source.
 */
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"

#include "Common/Additional/NSString+DVAdditional.h"
#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/iTunesImporter/DViTunesSongData.h"
#include "Common/Views/Controls/DVPassthroughView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <numbers>

using NSStringDVAdditional::timeString;
using UIApplicationDVAdditional::rootView;
using UIDevicePlatform::isPhone;
using UIImageDVAdditional::stretchableImageNamed;

namespace {

// The outlet names declared when the layout is registered. The build functions create an outlet
// under each of these strings, so a view added, removed or renamed there must be changed here too.
const char* const kOutlets[] = {"dialogView",
                                "bkgImageView",
                                "topShadow",
                                "bottomShadow",
                                "backButton",
                                "cancelButton",
                                "applyButton",
                                "playButton",
                                "stopButton",
                                "screenTitleLabel",
                                "sampleNameLabel",
                                "sampleDurationLabel",
                                "selectionDurationLabel",
                                "startInteractionView",
                                "endInteractionView",
                                "startLineImageView",
                                "endLineImageView",
                                "playCursorImageView",
                                "infoBarControl",
                                "waveformPlaceholder"};

// Measures, in points, that differ between tablet and phone; build() turns them into a
// BuildGeometry.
struct Metrics
{
    double margin; // the cursors' handles lie in this margin at each end of the track
    double top;    // where the waveform begins
    double bottom; // the room under the waveform for the bar and the buttons
};

// Back and Cancel's distance from the corner (and from the tablet toolbar's Play when they make way).
constexpr double kCornerInset = 12;
// The margins here, 27 and 23, must equal the m_interactionViewLength that viewDidLoad sets for
// the same device, or the drawn lines and the time-to-point mapping would disagree.
constexpr Metrics kTablet{27, 84, 130};
constexpr Metrics kPhone{23, 64, 104};

// The editor's content is laid out along the track: on phones the view is turned a quarter turn, so its
// own width is the screen's height.
ui::Size contentSize(const ui::DeviceProfile& profile)
{
    const ui::Size s = profile.screen;
    // A phone reporting 320 x 568 gives 568 x 320, the long side always becoming the width. A
    // tablet's size is taken as it is.
    return profile.isPad() ? s : ui::Size{std::max(s.width, s.height), std::min(s.width, s.height)};
}

// Local time to the minute, used in names for pasted audio. It holds no slash or colon, so it can
// be part of a file name; two pastes within one minute get the same stamp.
std::string nowStamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // The format gives 18 characters for a four-digit year, well within the buffer.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d - %H-%M", &local);
    return text;
}

} // namespace

DVSampleStartStopEditingViewController::DVSampleStartStopEditingViewController()
    : ui::ViewController(kLayoutName)
{
    // The name given to the base class must be known to the layout registry before loadView asks
    // for it, so making an editor is enough to ensure that.
    registerLayout();
}

DVSampleStartStopEditingViewController::~DVSampleStartStopEditingViewController()
{
    releaseUI();
}

ui::Ref<DVSampleStartStopEditingViewController>
DVSampleStartStopEditingViewController::initWithChannel(MidiChannel* channel,
                                                        DVSampleStartStopEditingViewDelegate* d)
{
    auto editor = ui::make<DVSampleStartStopEditingViewController>();
    // The channel is held as a plain pointer and not owned, so it must outlive the editor. Having
    // a channel and no audio file is what sends startImportWave down its channel branch.
    editor->m_channel = channel;
    editor->m_delegate = d;
    return editor;
}

ui::Ref<DVSampleStartStopEditingViewController> DVSampleStartStopEditingViewController::initWithAudioFile(
    const std::string& path, const std::optional<std::string>& sender, const std::optional<std::string>& name,
    DVSampleStartStopEditingViewDelegate* d)
{
    auto editor = ui::make<DVSampleStartStopEditingViewController>();
    editor->m_audioFilePath = path;
    editor->m_delegate = d;
    // The given name counts only together with a sender; a name on its own is dropped in favour of
    // the generated label.
    if (sender && name) {
        editor->m_exportFileName = *name;
    } else {
        // With sender "Mixer" the name becomes "Mixer Pasted Audio - " and the time stamp; without
        // a sender it starts at "Pasted Audio".
        std::string label = sender ? *sender + " " : std::string();
        editor->m_exportFileName = label + kPastedAudioLabel + " - " + nowStamp();
    }
    return editor;
}

ui::Ref<DVSampleStartStopEditingViewController>
DVSampleStartStopEditingViewController::initWithiTunesSongData(std::shared_ptr<const DViTunesSongData> song,
                                                               DVSampleStartStopEditingViewDelegate* d)
{
    auto editor = ui::make<DVSampleStartStopEditingViewController>();
    // The editor shares ownership of the song, so the opener may let go of its own reference while
    // the waveform is still being read.
    editor->m_song = std::move(song);
    editor->m_delegate = d;
    return editor;
}

void DVSampleStartStopEditingViewController::registerLayout()
{
    // The initialiser of a function-local static runs once, so the layout is added a single time
    // although every constructor call comes through here.
    static const bool registered = [] {
        ui::layouts().add<DVSampleStartStopEditingViewController>(
            kLayoutName, &DVSampleStartStopEditingViewController::build,
            {std::begin(kOutlets), std::end(kOutlets)});
        return true;
    }();
    (void)registered;
}

// The numbers build() works out once and passes to the three band builders, so that they agree on
// where the waveform starts and ends.
struct DVSampleStartStopEditingViewController::BuildGeometry
{
    bool pad;
    double width, height;
    double margin;              // the cursors' handles lie in this margin at each end of the track
    double waveTop, waveHeight; // the waveform's band
};

// Runs while the view is being loaded, before viewDidLoad. Subviews are stacked in the order they
// are added, so the background goes in first and the three bands follow above it. Whatever depends
// on the sound's source is left to viewDidLoad.
void DVSampleStartStopEditingViewController::build(ui::LayoutContext& ctx,
                                                   DVSampleStartStopEditingViewController& o)
{
    const bool pad = ctx.profile().isPad();
    const Metrics mt = pad ? kTablet : kPhone;
    const ui::Size size = contentSize(ctx.profile());
    const double w = size.width, h = size.height, m = mt.margin;
    ui::View& root = ctx.root();
    root.setBounds({{0, 0}, size});
    if (!pad) {
        // Shown in landscape on a portrait screen.
        root.setCenter({ctx.profile().screen.width / 2, ctx.profile().screen.height / 2});
        // The turn is about the centre, which is why bounds and centre are set rather than a
        // frame: a 568 x 320 root centred at (160, 284) then covers a 320 x 568 screen exactly.
        root.setTransform(ui::AffineTransform::rotation(-std::numbers::pi / 2));
    } else {
        root.setFrame({{0, 0}, size});
    }
    root.setBackgroundColor(ui::Color{0.08, 0.08, 0.09, 1});

    // Lets touches through where the root does (over the tablet toolbar's Play).
    auto& dialog = ctx.outlet("dialogView", o.m_dialogView,
                              ui::Ref<ui::View>(ui::make<DVPassthroughView>(ui::Rect{0, 0, w, h})));
    root.addSubview(o.m_dialogView);
    ctx.outlet("bkgImageView", o.m_bkgImageView, ui::make<ui::ImageView>(ui::Rect{0, 0, w, h}));
    dialog.addSubview(o.m_bkgImageView);

    // The waveform gets the height the other two bands leave: 768 - 84 - 130 = 554 on a tablet 768
    // high, 320 - 64 - 104 = 152 on a turned phone 320 high.
    const BuildGeometry g{pad, w, h, m, mt.top, h - mt.top - mt.bottom};
    buildTitleBar(ctx, o, dialog, g);
    buildWaveform(ctx, o, dialog, g);
    buildTransport(ctx, o, dialog, g);
    // The selection shows once a sound is loaded.
    for (ui::View* v : {static_cast<ui::View*>(o.m_infoBarControl.get()),
                        static_cast<ui::View*>(o.m_startInteractionView.get()),
                        static_cast<ui::View*>(o.m_endInteractionView.get()),
                        static_cast<ui::View*>(o.m_startLineImageView.get()),
                        static_cast<ui::View*>(o.m_endLineImageView.get())})
        v->setHidden(true);
}

void DVSampleStartStopEditingViewController::buildTitleBar(ui::LayoutContext& ctx,
                                                           DVSampleStartStopEditingViewController& o,
                                                           ui::View& dialog, const BuildGeometry& g)
{
    const bool pad = g.pad;
    const double w = g.width, m = g.margin, waveTop = g.waveTop;
    // Back and Cancel are built on the same rectangle; viewDidLoad leaves one of them visible and
    // enabled, depending on the source.
    auto& back = ctx.outlet("backButton", o.m_backButton, ui::make<ui::Button>(ui::Rect{12, 12, 64, 30}));
    back.setBackgroundImage(ui::Image::named("BackButton"), ui::kStateNormal);
    back.setBackgroundImage(ui::Image::named("BackButtonTouch"), ui::kStateHighlighted);
    back.accessibilityLabel = "Back";
    back.addTarget(ui::action(&o, &DVSampleStartStopEditingViewController::backButtonPressed),
                   ui::kTouchUpInside);
    auto& cancel =
        ctx.outlet("cancelButton", o.m_cancelButton, ui::make<ui::Button>(ui::Rect{12, 12, 64, 30}));
    cancel.setBackgroundImage(ui::Image::named("CancelButton"), ui::kStateNormal);
    cancel.setBackgroundImage(ui::Image::named("CancelButtonDown"), ui::kStateHighlighted);
    cancel.accessibilityLabel = "Cancel";
    // Pasted audio has Cancel in place of Back, with the same meaning.
    cancel.addTarget(ui::action(&o, &DVSampleStartStopEditingViewController::backButtonPressed),
                     ui::kTouchUpInside);
    // Apply gets no image here, because picture and label depend on whether the editor imports or
    // edits; viewDidLoad sets both.
    auto& apply =
        ctx.outlet("applyButton", o.m_applyButton, ui::make<ui::Button>(ui::Rect{w - 108, 9, 96, 36}));
    apply.accessibilityLabel = "Apply";
    apply.addTarget(ui::action(&o, &DVSampleStartStopEditingViewController::applyButtonPressed),
                    ui::kTouchUpInside);
    auto& title = ctx.outlet("screenTitleLabel", o.m_screenTitleLabel,
                             ui::make<ui::Label>(ui::Rect{w / 2 - 150, 12, 300, 30}));
    title.setFont(ui::Font::bold(pad ? 20 : 17));
    title.setTextColor(ui::Color{0.94, 0.94, 0.95, 1});
    title.setTextAlignment(ui::TextAlignment::Center);

    // The 20-point labels end 6 points above the waveform. On phones this line starts at 64 - 26 =
    // 38, which is still within Apply's span from 9 to 45.
    const double infoY = waveTop - 26;
    // On phones the line under the title bar meets the Apply button: the length stops short of it.
    const double totalRight = pad ? w - m : w - 116;
    auto& name = ctx.outlet("sampleNameLabel", o.m_sampleNameLabel,
                            ui::make<ui::Label>(ui::Rect{m, infoY, w * 0.6, 20}));
    name.setFont(ui::Font::system(pad ? 15 : 13));
    name.setTextColor(ui::Color{0.85, 0.85, 0.87, 1});
    // Right-aligned, so the text ends at totalRight: on a 568-point phone that is 452, 8 points
    // short of Apply's left edge at 460.
    auto& total = ctx.outlet("sampleDurationLabel", o.m_sampleDurationLabel,
                             ui::make<ui::Label>(ui::Rect{totalRight - 160, infoY, 160, 20}));
    total.setFont(ui::Font::system(pad ? 15 : 13));
    total.setTextColor(ui::Color{0.65, 0.65, 0.68, 1});
    total.setTextAlignment(ui::TextAlignment::Right);
    // The casts give the list one element type, as the views are of different classes. The order
    // of the list is the stacking order.
    for (ui::View* v :
         {static_cast<ui::View*>(&back), static_cast<ui::View*>(&cancel), static_cast<ui::View*>(&apply),
          static_cast<ui::View*>(&title), static_cast<ui::View*>(&name), static_cast<ui::View*>(&total)})
        dialog.addSubview(v->shared_from_this());
}

void DVSampleStartStopEditingViewController::buildWaveform(ui::LayoutContext& ctx,
                                                           DVSampleStartStopEditingViewController& o,
                                                           ui::View& dialog, const BuildGeometry& g)
{
    const bool pad = g.pad;
    const double w = g.width, m = g.margin, waveTop = g.waveTop, waveHeight = g.waveHeight;
    ctx.outlet("waveformPlaceholder", o.m_waveformPlaceholder,
               ui::make<ui::View>(ui::Rect{m, waveTop, w - 2 * m, waveHeight}));
    o.m_waveformPlaceholder->setBackgroundColor(ui::Color{0.11, 0.11, 0.12, 1});
    dialog.addSubview(o.m_waveformPlaceholder);

    // The start line's built width is the margin plus the line's own reach past the start's point.
    o.m_startLineBuiltWidth = static_cast<std::int64_t>(m) + 1;
    // The width must stay equal to m_startLineBuiltWidth above: 28 on tablets, 24 on phones. The
    // line fills the left margin and reaches one point into the waveform, while the end line
    // starts exactly where the waveform stops.
    ctx.outlet("startLineImageView", o.m_startLineImageView,
               ui::make<ui::ImageView>(ui::Rect{0, waveTop, m + 1, waveHeight}));
    ctx.outlet("endLineImageView", o.m_endLineImageView,
               ui::make<ui::ImageView>(ui::Rect{w - m, waveTop, m, waveHeight}));
    ctx.outlet("playCursorImageView", o.m_playCursorImageView,
               ui::make<ui::ImageView>(ui::Rect{m, waveTop, 3, waveHeight}));
    o.m_playCursorImageView->setImage(stretchableImageNamed("WaveFormPlayCursor"));
    ctx.outlet("topShadow", o.m_topShadow, ui::make<ui::ImageView>(ui::Rect{0, waveTop, w, 10}));
    ctx.outlet("bottomShadow", o.m_bottomShadow,
               ui::make<ui::ImageView>(ui::Rect{0, waveTop + waveHeight - 10, w, 10}));
    // The shadows belong to the phone look; viewDidLoad also gives them images on phones alone.
    o.m_topShadow->setHidden(pad);
    o.m_bottomShadow->setHidden(pad);
    for (auto* v : {o.m_startLineImageView.get(), o.m_endLineImageView.get(), o.m_playCursorImageView.get(),
                    o.m_topShadow.get(), o.m_bottomShadow.get()})
        dialog.addSubview(v->shared_from_this());

    // The touch areas are 100 points wide, far more than the margin the handles are drawn in, so a
    // cursor is easy to grab. On tablets the start area reaches 100 - 27 = 73 points over the
    // waveform.
    const auto area = static_cast<double>(kInteractionAreaLength);
    auto& startView = ctx.outlet("startInteractionView", o.m_startInteractionView,
                                 ui::make<DVUserInteractionView>(ui::Rect{0, waveTop, area, waveHeight}));
    startView.accessibilityLabel = "Start cursor";
    auto& endView =
        ctx.outlet("endInteractionView", o.m_endInteractionView,
                   ui::make<DVUserInteractionView>(ui::Rect{w - area, waveTop, area, waveHeight}));
    endView.accessibilityLabel = "End cursor";
    // Added after the lines and the waveform, so that the touch areas lie above them and get the
    // touch first.
    dialog.addSubview(o.m_startInteractionView);
    dialog.addSubview(o.m_endInteractionView);
}

void DVSampleStartStopEditingViewController::buildTransport(ui::LayoutContext& ctx,
                                                            DVSampleStartStopEditingViewController& o,
                                                            ui::View& dialog, const BuildGeometry& g)
{
    const bool pad = g.pad;
    const double w = g.width, h = g.height, waveTop = g.waveTop, waveHeight = g.waveHeight;
    // The bar hangs 6 points under the waveform: at 84 + 554 + 6 = 644 on a tablet 768 high. The
    // selection's length follows 32 points further down.
    const double barY = waveTop + waveHeight + 6;
    auto& bar = ctx.outlet("infoBarControl", o.m_infoBarControl,
                           ui::make<DVInfoBarControl>(ui::Rect{0, barY, w, 30}));
    bar.accessibilityLabel = "Selection bar";
    dialog.addSubview(o.m_infoBarControl);
    auto& selection = ctx.outlet("selectionDurationLabel", o.m_selectionDurationLabel,
                                 ui::make<ui::Label>(ui::Rect{w / 2 - 60, barY + 32, 120, 20}));
    selection.setFont(ui::Font::bold(pad ? 16 : 14));
    selection.setTextColor(ui::Color{0.96, 0.6, 0.18, 1});
    selection.setTextAlignment(ui::TextAlignment::Center);
    dialog.addSubview(o.m_selectionDurationLabel);

    const double buttonY = h - (pad ? 62 : 50), side = pad ? 52 : 44;
    // Play ends 10 points left of the middle and Stop begins 10 points right of it. On a
    // 1024-point track Play spans 450 to 502 and Stop 522 to 574.
    auto& play = ctx.outlet("playButton", o.m_playButton,
                            ui::make<ui::Button>(ui::Rect{w / 2 - side - 10, buttonY, side, side}));
    play.accessibilityLabel = "Play";
    play.addTarget(ui::action(&o, &DVSampleStartStopEditingViewController::playButtonPressed),
                   ui::kTouchUpInside);
    auto& stopButton = ctx.outlet("stopButton", o.m_stopButton,
                                  ui::make<ui::Button>(ui::Rect{w / 2 + 10, buttonY, side, side}));
    stopButton.setBackgroundImage(ui::Image::named("WaveFormStopBtn"), ui::kStateNormal);
    stopButton.setBackgroundImage(ui::Image::named("WaveFormStopBtnTouch"), ui::kStateHighlighted);
    stopButton.accessibilityLabel = "Stop";
    stopButton.addTarget(ui::action(&o, &DVSampleStartStopEditingViewController::stopButtonPressed),
                         ui::kTouchUpInside);
    // Nothing plays yet, so there is nothing to stop.
    stopButton.setEnabled(false);
    dialog.addSubview(o.m_playButton);
    dialog.addSubview(o.m_stopButton);
}

void DVSampleStartStopEditingViewController::viewDidLoad()
{
    const bool phone = isPhone();
    // True for a song or a pasted file, whose selection becomes a new sample; false for a channel,
    // whose sound is edited in place. It picks the title and the look of Apply.
    const bool imports = m_song != nullptr || m_audioFilePath.has_value();
    // setIsLoaded returns early when the flag is unchanged. Raising it first makes the next call
    // go through and really disable Play and Apply until waveDidLoad.
    m_isLoaded = true;
    setIsLoaded(false);
    m_viewShouldClose = false;
    const std::string applyImage = imports ? "WaveFormImportBtn" : "WaveFormApplyBtn";
    m_applyButton->setBackgroundImage(ui::Image::named(applyImage), ui::kStateNormal);
    m_applyButton->setBackgroundImage(ui::Image::named(applyImage + "Touch"), ui::kStateHighlighted);
    m_applyButton->accessibilityLabel = imports ? "Import" : "Apply";
    // Exactly one of Back and Cancel is left on, as the two share a place on screen.
    const bool pasted = m_audioFilePath.has_value();
    m_backButton->setEnabled(!pasted);
    m_backButton->setHidden(pasted);
    m_cancelButton->setEnabled(pasted);
    m_cancelButton->setHidden(!pasted);
    const std::string title = imports ? "Import Sample" : "Edit Sample";
    if (phone) {
        m_screenTitleLabel->setText(title, 0.4);
        const ui::Size screen = ui::DeviceProfile::current().screen;
        if (std::max(screen.width, screen.height) >= 568) { // the taller phones
            ui::Rect f = m_screenTitleLabel->frame();
            f.origin.x += 9;
            m_screenTitleLabel->setFrame(f);
        }
    } else {
        m_screenTitleLabel->setText(title);
    }
    // A running recording stops, as the application's own stop does (the views reach the session, not the
    // application shell).
    if (g_sessionMgr && g_sessionMgr->IsRecording()) g_sessionMgr->StopRecording(false);
    // The same values as the layout's margins. The offset below is the rest of the touch area
    // beyond the margin: 100 - 27 = 73 on tablets, 100 - 23 = 77 on phones.
    m_interactionViewLength = phone ? 23 : 27;
    m_interactionAreaOffset = kInteractionAreaLength - m_interactionViewLength;
    m_infoBarControl->setDelegate(this);
    m_startInteractionView->setDelegate(this);
    m_endInteractionView->setDelegate(this);
    m_bkgImageView->setImage(ui::Image::named("WaveFormBkg")->resizable({80, 40, 80, 40}));
    m_startLineImageView->setImage(stretchableImageNamed("WaveFormStartLine"));
    m_endLineImageView->setImage(stretchableImageNamed("WaveFormEndLine"));
    if (phone) {
        m_topShadow->setImage(stretchableImageNamed("WaveFormShadowTop"));
        m_bottomShadow->setImage(stretchableImageNamed("WaveFormShadowBottom~iphone"));
        // Brought forward because the touch areas and the bar were added later and would otherwise
        // lie above the shadows.
        m_dialogView->bringSubviewToFront(*m_topShadow);
        m_dialogView->bringSubviewToFront(*m_bottomShadow);
    }
    // The positions start from the built frames: 0 for the start and, on a 1024-point track, 1024
    // - 100 = 924 for the end.
    m_startXPosition = static_cast<std::int64_t>(m_startInteractionView->frame().origin.x);
    m_endXPosition = static_cast<std::int64_t>(m_endInteractionView->frame().origin.x);
    m_isPlaying = true; // so that stop() puts the preview controls in their resting state
    stop();
    auto doubleTap = ui::make<ui::TapGestureRecognizer>();
    doubleTap->numberOfTapsRequired = 2;
    // The recogniser lives in the view tree, which can outlast the editor.
    doubleTap->addAction([weak = weak_from_this()](ui::GestureRecognizer& g) {
        // Once the editor is gone the lock gives null and a double tap does nothing.
        auto self = std::static_pointer_cast<DVSampleStartStopEditingViewController>(weak.lock());
        if (self && g.state() == ui::GestureState::Ended) self->processDoubleTap();
    });
    m_doubleTap = doubleTap;
    m_waveformPlaceholder->addGestureRecognizer(m_doubleTap);
    // The preview stops when the application goes to the background. The block holds a plain this,
    // so the registration must not outlast the editor.
    m_backgroundObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        std::string(ui::kApplicationDidEnterBackgroundNotification),
        [this](const foundation::Notification&) { stop(); }, this);
    m_waveformView = ui::make<WaveformView>();
    m_waveformView->setDelegate(this);
    // The placeholder's bounds, not its frame, as the waveform is placed in the placeholder's own
    // coordinates.
    m_waveformView->view().setFrame(m_waveformPlaceholder->bounds());
    m_waveformPlaceholder->addSubview(m_waveformView->viewRef());
    m_waveformView->updateColors(); // drawn in the selected pad's colour
    if (phone) view().setTransform(ui::AffineTransform::rotation(-std::numbers::pi / 2));
    // Hidden separately, since setControlBarHidden does not cover the play cursor.
    m_playCursorImageView->setHidden(true);
    // Nothing to select until a sound is shown (waveDidLoad).
    setControlBarHidden(true);
}

void DVSampleStartStopEditingViewController::viewWillAppear(bool)
{
    layoutSubviews();
}

// Refits the editor after a size change. The waveform must have its new width before its visible
// range is read, and the range must be known before the positions are worked out from the times.
void DVSampleStartStopEditingViewController::viewDidLayoutSubviews()
{
    if (!m_waveformView) return; // not loaded yet (viewDidLoad makes it)
    {
        m_waveformView->view().setFrame(m_waveformPlaceholder->bounds());
        // The waveform learns its width here; the visible duration it reports depends on it.
        m_waveformView->viewDidLayoutSubviews();
        m_waveformView->refresh();
        // Before loading ends the waveform has no range of this sound to report. Its values are in
        // milliseconds, the editor's in seconds, hence the division by 1000.
        if (m_isLoaded) {
            m_zeroPointTime = m_waveformView->msWaveOffset() / 1000.0;
            m_duration = m_waveformView->msWaveScreenDuration() / 1000.0;
            recomputeSpeed();
        }
    }
    layoutSubviews();
    updateStartStopPositions();
    // The shadows keep their place and height; just their width follows the track's length.
    for (auto* shadow : {m_topShadow.get(), m_bottomShadow.get()}) {
        ui::Rect f = shadow->frame();
        f.size.width = static_cast<double>(m_viewLength);
        shadow->setFrame(f);
    }
    // Each position is set to another value and back, so the views move even when it is unchanged (a
    // position of 0 goes through 1).
    const std::int64_t start = m_startXPosition, end = m_endXPosition;
    setStartXPosition(start == 0 ? 1 : 0);
    setStartXPosition(start);
    setEndXPosition(end == 0 ? 1 : 0);
    setEndXPosition(end);
}

// ---- showing and loading ----

void DVSampleStartStopEditingViewController::show()
{
    // The editor now holds a reference to itself, so the opener can drop its own. It cannot be
    // destroyed until this is reset, and isShown() answers from it.
    m_selfHold = std::static_pointer_cast<DVSampleStartStopEditingViewController>(shared_from_this());
    DVDialogManager* manager = DVDialogManager::shared();
    ui::View* root = rootView();
    // This may be null in a program with a different root; the device's bounds then stand in for
    // the root's.
    const ui::Rect bounds = root ? root->bounds() : ui::DeviceProfile::current().bounds();
    if (isPhone() && root) {
        // This first use of view() loads the layout and runs viewDidLoad. Only the centre is set,
        // so the turned view keeps its landscape bounds.
        view().setCenter({bounds.midX(), bounds.midY()});
        root->addSubview(viewRef());
    } else if (manager) {
        // Without the program's root view (a host of its own) the dialog stack shows it on either idiom.
        if (isPhone())
            view().setCenter({bounds.midX(), bounds.midY()});
        else
            view().setFrame(bounds);
        manager->showDialog(viewRef(), false);
        // The stack places a dialog by its frame; the turned editor keeps its landscape bounds, centred.
        if (isPhone()) {
            view().setBounds({{0, 0}, contentSize(ui::DeviceProfile::current())});
            view().setCenter({bounds.midX(), bounds.midY()});
        }
    }
    // Comes last, once the view has been placed, as loading can end in an error message at once.
    startImportWave();
}

void DVSampleStartStopEditingViewController::loadView()
{
    // The root has to be a DVPassthroughView, since letTouchesThroughOverPlay looks for that type.
    // The screen's bounds are a first size; build() sets the real one.
    setView(ui::make<DVPassthroughView>(ui::Rect{{0, 0}, ui::Screen::main().bounds}));
    ui::layouts().buildController(layoutName(), *this);
}

// Finds the toolbar's Play through the application's window and its root view controller. Any link
// may be missing, and then play is null, the pass-through area is empty and Back and Cancel stay
// where they were built.
void DVSampleStartStopEditingViewController::letTouchesThroughOverPlay()
{
    ui::ApplicationDelegate* app = ui::Application::shared().delegate();
    ui::Window* window = app != nullptr ? app->window() : nullptr;
    auto* host =
        window != nullptr ? dynamic_cast<DVTransportButtonHost*>(window->rootViewController()) : nullptr;
    const ui::View* play = host != nullptr ? host->transportPlayButton() : nullptr;
    // Both views need the hole: the dialog view covers the root, so either of them alone would
    // still catch the touch. Each gets the rectangle in its own coordinates.
    for (ui::View* v : {&view(), m_dialogView.get()}) {
        auto* pass = dynamic_cast<DVPassthroughView*>(v);
        if (pass == nullptr) continue;
        pass->setTransparentRect(play != nullptr ? play->convert(play->bounds(), pass) : ui::Rect{});
    }
    if (play == nullptr) return;
    // Back and Cancel sit in the top left corner, where the toolbar has Play: they move just right of it.
    const ui::Rect through = play->convert(play->bounds(), m_dialogView.get());
    for (ui::Button* b : {m_backButton.get(), m_cancelButton.get()}) {
        const ui::Rect f = b->frame();
        // If Play ends at x = 70, a button built at 12 moves to 70 + 12 = 82 with its height and
        // size unchanged. It no longer meets Play there, so a repeated call leaves it alone.
        if (f.intersects(through)) b->setFrame({through.maxX() + kCornerInset, f.y(), f.width(), f.height()});
    }
}

// Takes the first source that is set: pasted file, channel, then song. Each branch sets the times
// before handing over the sound, as waveDidLoad works out the cursors from them.
void DVSampleStartStopEditingViewController::startImportWave()
{
    view(); // loads the layout
    letTouchesThroughOverPlay();
    // For a sound without a saved selection: a 4.2 s file is selected whole, a 185 s song from 0
    // to 10 s.
    const auto selectFirst = [this](double duration) {
        m_trackDuration = duration;
        m_startTime = 0;
        m_endTime = std::min(duration, kMaxSelectionSeconds);
    };
    if (m_audioFilePath) {
        // A file already in the pool is not loaded again on a repeated call. If loading fails the
        // waveform gets nothing, so waveDidLoad does not follow and Play and Apply stay disabled.
        if (!m_pastedSample.sample() && !m_pastedSample.load(ProjectInfo::get(), *m_audioFilePath)) {
            m_viewShouldClose = true;
            showErrorMessage(kPrepareFailedMessage);
            return;
        }
        m_sampleNameLabel->setText(m_exportFileName);
        // Divided as double to keep the fraction: 66150 frames at 44100 per second are 1.5 s.
        selectFirst(m_pastedSample.sampleEnd() / static_cast<double>(m_pastedSample.sampleRate()));
        m_sampleDurationLabel->setText(timeString(m_trackDuration));
        m_waveformView->setDataFromSampleData(m_pastedSample.sample());
    } else if (m_channel) {
        m_sampleNameLabel->setText(m_channel->getName());
        const auto& entries = m_channel->getAUSampleData();
        m_hasSampleData = !entries.empty();
        // The first entry alone supplies the times. A channel without entries keeps the times at
        // their earlier values, zero in a new editor.
        if (m_hasSampleData) {
            const auto& e = entries.front();
            // A missing rate falls back to 44100, which also keeps the divisions below from
            // dividing by zero.
            m_sampleRate = e.sampleRate > 0 ? e.sampleRate : 44100.0f;
            m_sampleLength = e.length;
            m_sampleStart = e.sampleStart;
            m_sampleEnd = e.sampleEnd;
            m_trackDuration = m_sampleLength / static_cast<double>(m_sampleRate);
            // The channel's stored selection is shown as it is, without the limit selectFirst
            // applies: frames 22050 to 88200 at 44100 open as 0.5 to 2 s.
            m_startTime = m_sampleStart / static_cast<double>(m_sampleRate);
            m_endTime = m_sampleEnd / static_cast<double>(m_sampleRate);
            m_sampleDurationLabel->setText(timeString(m_trackDuration));
        }
        m_waveformView->setDataFromChannel(m_channel);
    } else if (m_song) {
        m_sampleNameLabel->setText(m_song->artistOrUnknownName() + " - " + m_song->title());
        selectFirst(m_song->duration());
        m_sampleDurationLabel->setText(timeString(m_trackDuration));
        setControlBarHidden(true);
        m_waveformView->setDataFromITunes(*m_song);
        // Skips the position update below; waveDidLoad does it when the song's waveform is ready.
        return;
    }
    updateStartStopPositions();
}

// The visible range comes first, since the positions are computed from it, and the controls are
// shown only after they have been placed, so they do not jump. Scrolling and zooming by touch are
// let in last.
void DVSampleStartStopEditingViewController::waveDidLoad()
{
    setIsLoaded(true);
    m_zeroPointTime = m_waveformView->msWaveOffset() / 1000.0;
    m_duration = m_waveformView->msWaveScreenDuration() / 1000.0;
    recomputeSpeed();
    updateStartStopPositions();
    placeCursorsAndBar();
    setSelectedSampleDuration(m_endTime - m_startTime);
    setControlBarHidden(false);
    preparePreviewCopy();
    m_waveformView->setAllowInteraction(true);
}

// Puts the sound to be previewed at the shared temporary path. A song is left out, having no such
// copy.
void DVSampleStartStopEditingViewController::preparePreviewCopy()
{
    if (m_song) return;
    const std::string& copy = ConstStrings::sharedString().sampleEditTempPath();
    std::error_code ec;
    // The path is the same for every editor, so an earlier sound is removed first; otherwise it
    // would remain there if no new copy could be made. A file that does not exist is no error.
    std::filesystem::remove(copy, ec);
    const std::optional<std::string> source = samplePath();
    if (!source) return;
    bool done = false;
    if (m_channel && m_channel->getReversed()) {
        // A plain file copy would keep the file's own direction, so a reversed channel goes
        // through writeCut instead.
        done = PooledSampleFile::writeCut(0, -1, *source, copy, true);
    } else {
        // copy_file does not create folders. An error here needs no check of its own, since the
        // copy then fails and done stays false.
        std::filesystem::create_directories(std::filesystem::path(copy).parent_path(), ec);
        done =
            std::filesystem::copy_file(*source, copy, std::filesystem::copy_options::overwrite_existing, ec);
    }
    if (!done) showErrorMessage(kPrepareFailedMessage);
}

void DVSampleStartStopEditingViewController::setIsLoaded(bool loaded)
{
    // Callers that need the buttons set whatever the flag says must change the flag first, as
    // viewDidLoad does.
    if (loaded == m_isLoaded) return;
    m_isLoaded = loaded;
    m_playButton->setEnabled(loaded);
    m_applyButton->setEnabled(loaded);
}

// Covers the same five views build() hides. The waveform, the labels and the play cursor are not
// touched.
void DVSampleStartStopEditingViewController::setControlBarHidden(bool hidden)
{
    for (ui::View* v : {static_cast<ui::View*>(m_infoBarControl.get()),
                        static_cast<ui::View*>(m_startInteractionView.get()),
                        static_cast<ui::View*>(m_endInteractionView.get()),
                        static_cast<ui::View*>(m_startLineImageView.get()),
                        static_cast<ui::View*>(m_endLineImageView.get())})
        v->setHidden(hidden);
}
