/*
 * Builds and runs the phone's root screen. A layout is registered by name, and build() fills the
 * owner's outlets with the strips, the overlay and the splash; viewDidLoad then puts the main
 * view, the mixer and the toolbars into those strips. The strip sizes come from the device profile
 * that build() stores, so nothing can be laid out before it has run. Panels are made on demand and
 * kept in m_panels, while m_current points at the one on show without owning it. Transport calls
 * go through the top toolbar once its view exists.
 */
#include "iphone/Views/RootViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Input/Velocity/DVArpSettingsViewController.h"
#include "Common/Views/Input/Velocity/DVVelocityComplexViewController.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// The static is initialised by the first call alone, so later roots can call this freely without
// registering the layouts twice.
void registerPhoneScreenLayouts()
{
    static const bool registered = [] {
        MenuView::registerLayout();
        MixerView::registerLayout();
        return true;
    }();
    (void)registered;
}

// The base is constructed before the body registers the layouts, so for the first root nothing in
// the base constructor may rely on the named layout being known.
RootViewController::RootViewController(SessionMgr& session, DVAppShell& shell,
                                       ui::Ref<ui::ViewController> content,
                                       std::function<bool()> saveOpenProject)
    : DVRootBase(kLayoutName, session, shell, std::move(content)),
      m_saveOpenProject(std::move(saveOpenProject))
{
    registerLayout();
    registerPhoneScreenLayouts();
}

// For the factory in registerLayout(). The base gets no session, shell or content here and
// m_saveOpenProject stays empty; calling an empty std::function throws.
RootViewController::RootViewController(LayoutOnly) : DVRootBase(kLayoutName) {}

void RootViewController::registerLayout()
{
    static const bool registered = [] {
        // The listed names are the outlets that build() hands to ctx.outlet(). An outlet added,
        // renamed or removed there must be changed here too.
        ui::layouts().add<RootViewController>(
            kLayoutName, &RootViewController::build,
            {"topView", "bottomView", "centerView", "overlayView", "databaseInitView", "dbInitSplash",
             "dbInitTextLine1", "dbInitTextLine2", "dbInitTextLine3", "dbInitProgressView"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                // Uses new directly because this constructor is private: the lambda has the
                // class's access, which a free helper such as ui::make does not.
                return ui::Ref<RootViewController>(new RootViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

namespace {

// The splash's artwork: a warm glow in the middle of the dark ground, drawn once.
ui::Ref<ui::Image> splashImage()
{
    static const ui::Ref<ui::Image> image = [] {
        constexpr double kSide = 256;
        ui::ImageContext ic({kSide, kSide}, true, 1);
        ui::GraphicsContext& ctx = ic.context();
        const ui::Point centre{kSide / 2, kSide / 2};
        // The radius is 128, but the corners lie about 181 from the centre, so the gradient has to
        // extend past its end to fill them. The end colour equals the splash's background in
        // build(), so the picture's edge does not show against it.
        ctx.drawRadialGradient(ui::Gradient({ui::Color::from255(70, 38, 14), ui::Color::from255(12, 12, 14)}),
                               centre, 0, centre, kSide / 2, ui::GradientExtend::Both);
        return ic.takeImage();
    }();
    return image;
}

} // namespace

void RootViewController::build(ui::LayoutContext& ctx, RootViewController& owner)
{
    // Must come first: topToolbarHeight() and bottomToolbarHeight() below read m_profile, as do
    // the later layout methods.
    owner.m_profile = ctx.profile();
    ui::View& root = ctx.root();
    const ui::Rect v = root.bounds();
    const double w = v.width();
    const double topHeight = owner.topToolbarHeight();
    const double bottomHeight = owner.bottomToolbarHeight();
    // The strips: the toolbars at the top and the bottom, the screens' scroll view between them (down to the
    // screen's edge while the mixer shows, the bottom toolbar having slid away) and the panels' overlay over
    // it; the toolbars and the screens arrive when the root loads.
    ui::ScrollView& center = ctx.outlet(
        "centerView", owner.m_centerView,
        ui::make<ui::ScrollView>(ui::Rect{0, topHeight, w, v.height() - bottomHeight - topHeight}));
    // The mixer lies under the performance view in the same scroll content. A finger must not drag
    // it into sight while m_screen still says performance.
    center.setScrollEnabled(false);
    center.setBackgroundColor(ui::Color::from255(10, 10, 12));
    ui::View& overlay = ctx.outlet("overlayView", owner.m_overlayView, ui::make<ui::View>());
    // Opaque: a panel's see-through parts (the browser's list header) must not show the pads below.
    overlay.setBackgroundColor(ui::Color::from255(10, 10, 12));
    overlay.setHidden(true);
    ctx.outlet("topView", owner.m_topView, ui::make<ui::View>(ui::Rect{0, 0, w, topHeight}))
        .setBackgroundColor(ui::Color::from255(24, 24, 28));
    ctx.outlet("bottomView", owner.m_bottomView,
               ui::make<ui::View>(ui::Rect{0, v.height() - bottomHeight, w, bottomHeight}));
    // Later subviews lie over earlier ones: the overlay covers the screens, the toolbars stay
    // above an open panel, and the splash, added last, covers them all.
    root.addSubview(owner.m_centerView);
    root.addSubview(owner.m_overlayView);
    root.addSubview(owner.m_topView);
    root.addSubview(owner.m_bottomView);
    // The content-database splash and its bar.
    ui::View& splash = ctx.outlet("databaseInitView", owner.m_splash, ui::make<ui::View>(v));
    splash.setBackgroundColor(ui::Color::from255(12, 12, 14));
    splash.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    // The image: a square over the whole screen, placed by each layout pass.
    ui::ImageView& image = ctx.outlet("dbInitSplash", owner.m_splashImage, ui::make<ui::ImageView>(v));
    image.setImage(splashImage());
    image.setContentMode(ui::ContentMode::ScaleAspectFill);
    splash.addSubview(owner.m_splashImage);
    // What the wait is for, above the bar, and the plea below it; larger on the wide phones.
    const double fontSize = ui::variantMetrics<double>(ctx.profile(), {{"", kSplashFontSize},
                                                                       {"5", kSplashFontSize},
                                                                       {"6", kWideSplashFontSize},
                                                                       {"6Plus", kWideSplashFontSize}});
    // The label is a reference to the owner's own member, so the outlet call in the loop fills
    // m_splashLine1 to m_splashLine3 and not a copy.
    struct Line
    {
        const char* outlet;
        ui::Ref<ui::Label>& label;
        const char* text;
        const char* font;
        double y; // from the top, in screen heights
    };
    for (const Line& l :
         {Line{"dbInitTextLine1", owner.m_splashLine1, "Preparing the sound library", "HelveticaNeue-Light",
               0.62},
          Line{"dbInitTextLine2", owner.m_splashLine2, "This happens once after an update.",
               "HelveticaNeue-Light", 0.66},
          Line{"dbInitTextLine3", owner.m_splashLine3, "Please wait", "HelveticaNeue-Medium", 0.78}}) {
        // Rounded to whole points. On a 568-point screen the first line starts at 352 (568 x 0.62
        // = 352.16) and the second at 375 (374.88).
        auto& label = ctx.outlet(l.outlet, l.label,
                                 ui::make<ui::Label>(ui::Rect{10, std::round(v.height() * l.y), w - 20, 20}));
        label.setText(l.text);
        label.setFont(ui::Font::named(l.font, fontSize));
        label.setTextColor(ui::Color::from255(200, 200, 205));
        label.setTextAlignment(ui::TextAlignment::Center);
        label.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleTopMargin | ui::kFlexibleBottomMargin);
        splash.addSubview(l.label);
    }
    ctx.outlet("dbInitProgressView", owner.m_splashBar, ui::make<ui::View>())
        .setBackgroundColor(ui::Color::from255(255, 150, 40));
    splash.addSubview(owner.m_splashBar);
    splash.setHidden(true);
    root.addSubview(owner.m_splash);
}

// Before the toolbar's view has loaded there are no buttons to keep in step, so the base starts
// the transport itself. stopPlaying() and stopRecording() choose the same way.
void RootViewController::startPlaying()
{
    if (m_topToolbar && m_topToolbar->isViewLoaded())
        m_topToolbar->startPlaying();
    else
        DVRootBase::startPlaying();
}

void RootViewController::stopPlaying()
{
    if (m_topToolbar && m_topToolbar->isViewLoaded())
        m_topToolbar->stopPlaying();
    else
        DVRootBase::stopPlaying();
}

void RootViewController::stopRecording()
{
    if (m_topToolbar && m_topToolbar->isViewLoaded())
        m_topToolbar->stopRecording();
    else
        DVRootBase::stopRecording();
}

// Pages are indexed by group number. The result is null before the screens are loaded, when no
// group is selected or it has no page, and outside pads mode; the range is checked before the
// session is asked for the group's mode. The main view keeps ownership of the page.
DVBaseInputViewController* RootViewController::groupPadsPage()
{
    if (!m_mainViewController) return nullptr;
    const auto& pages = m_mainViewController->inputViews();
    const int group = session().GetSelectedGroup();
    if (group < 0 || static_cast<std::size_t>(group) >= pages.size() ||
        session().GetGroupMode(group) != eGroupDataModePads)
        return nullptr;
    return pages[static_cast<std::size_t>(group)].get();
}

// The observers and timers call back into this object, so they must go before its members do.
// Observers come in two kinds: those kept as tokens, and those registered in observeScreens() with
// `this` as owner, which the last removal takes together.
RootViewController::~RootViewController()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.removeObserver(m_browserReadyObserver);
    center.removeObserver(m_initStartedObserver);
    center.removeObserver(m_initProgressObserver);
    center.removeObserver(m_initCompleteObserver);
    center.removeObserver(this);
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(m_dbInitUpdateTimer);
    loop.invalidateTimer(m_splashHideTimer);
    releaseUnsaveWorkView();
    if (m_saveProject) {
        // The delegate is cleared before closing, so the dialog cannot report back to a root that
        // is being destroyed.
        m_saveProject->setDelegate(nullptr);
        m_saveProject->close();
    }
}

void RootViewController::viewDidLoad()
{
    // A web probe: answered on the main queue, long after the screens are up.
    UIApplicationDVAdditional::isDrumvale1InTheAppStore(
        [this, alive = std::weak_ptr<char>(m_alive)](bool exists) {
            // The weak pointer expires when m_alive goes with the root. A late answer is then
            // dropped before `this` is touched.
            if (!alive.expired()) m_drumvale1InTheAppStore = exists;
        });
    // Opening the note-repeat settings later must not wait for their option images.
    DVArpSettingsViewController::precacheImages();
    // The order matters: loadScreens() ends by sizing the strips, and loadToolbars() takes the
    // toolbars' frames from those strips. Observing starts after both, so a notification finds the
    // screens and toolbars in place.
    loadScreens();
    loadToolbars();
    m_screen = DVScreenPerformance;
    shell().setCurrentScreen(m_screen);
    observeScreens();
    loadSplash();
    // The content (the controls gallery until the screens exist), the microphone and the working copy.
    DVRootBase::viewDidLoad();
    // Cleared only after the base has loaded, because shouldLoadRecentProject() answers no while
    // it is set. Clearing it earlier would change that answer for a base that asks during its own
    // load.
    m_startedFromQuickAction = false;
    // Called by hand so that the session knows the force-touch setting from the start, without
    // waiting for a trait change.
    traitCollectionDidChange();
}

void RootViewController::loadScreens()
{
    // The strips are the layout's: the main view measures its popups and menus against them.
    m_mainViewController = makeMainView();
    addChild(m_mainViewController);
    m_mainView = m_mainViewController->viewRef();
    m_mixer = ui::make<MixerView>(shell());
    addChild(m_mixer);
    m_mixerView = m_mixer->viewRef();
    m_centerView->addSubview(m_mixerView);
    m_centerView->addSubview(m_mainView);
    // Last, because layoutStrips() dereferences both m_mainView and m_mixerView.
    layoutStrips();
}

// Virtual, and called from viewDidLoad() rather than the constructor, so a subclass's override
// takes effect.
ui::Ref<MainView> RootViewController::makeMainView()
{
    return ui::make<MainView>(shell(), this);
}

void RootViewController::loadToolbars()
{
    m_topToolbar = ui::make<DVTopToolbarIPhoneViewController>(session(), shell());
    // The delegate is set before view() is first used, so it is already there when the toolbar's
    // view loads. The bottom toolbar keeps the same order.
    m_topToolbar->delegate = this;
    addChild(m_topToolbar);
    m_topToolbar->view().setFrame(m_topView->bounds());
    m_topToolbar->view().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_topView->addSubview(m_topToolbar->viewRef());
    m_bottomToolbar = ui::make<DVBottomToolbarIPhoneViewController>(session());
    m_bottomToolbar->delegate = this;
    addChild(m_bottomToolbar);
    m_bottomToolbar->view().setFrame(m_bottomView->bounds());
    m_bottomToolbar->view().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_bottomView->addSubview(m_bottomToolbar->viewRef());
}

void RootViewController::observeScreens()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_browserReadyObserver = center.addObserver(
        kDVSoundBrowserReadyToDisplay, [this](const foundation::Notification&) { showSoundBrowser(); });
    // Erase, mute or step mode chosen in pattern edit, or pattern edit closed from the group bar: the pads
    // come back into sight; step mode also closes the panel over them.
    for (const char* name : {patterneditnote::kPatternEditDidActivate,
                             sessionnote::kPatternStepModeDidActivate, groupbuttonsnote::kPatternEditClose})
        center.addObserver(
            name, [this](const foundation::Notification&) { processPatternEditActivation(); }, this);
    // Step mode thus has two observers: the loop above registers the pattern-edit handler for it,
    // and this one adds the step handler.
    center.addObserver(
        sessionnote::kPatternStepModeDidActivate,
        [this](const foundation::Notification&) { processStepEditActivation(); }, this);
}

void RootViewController::traitCollectionDidChange()
{
    session().Enable3DTouch(ui::DeviceProfile::current().forceTouch);
}

// Sizes the strips again in case the bounds have changed since loading. Bounds wider than high,
// such as 568 by 320, are ignored and the strips keep their last frames.
void RootViewController::viewWillAppear(bool)
{
    const ui::Rect v = view().bounds();
    // The interface is portrait only.
    if (v.width() > v.height()) return;
    layoutStrips();
}

// Places everything from the current bounds. If, for example, a 568-point view had toolbars of 44
// and 50 points, the main view would be 474 high and the mixer would start at 474 in the scroll
// content. The main view's height is the same whichever screen shows; only the scroll view's own
// frame depends on m_screen.
void RootViewController::layoutStrips()
{
    const ui::Rect v = view().bounds();
    const double w = v.width();
    const double top = topToolbarHeight(), bottom = bottomToolbarHeight();
    m_topView->setFrame({0, 0, w, top});
    m_bottomView->setFrame({0, v.height() - bottom, w, bottom});
    const double mainHeight = v.height() - bottom - top;
    fitCenterView(m_screen == DVScreenMixer);
    m_mainView->setFrame({0, 0, w, mainHeight});
    // The mixer keeps the height its layout gave it.
    m_mixerView->setFrame({0, mainHeight, w, m_mixerView->frame().height()});
    // Read after the mixer's frame is set, so the content ends exactly at the mixer's lower edge.
    m_centerView->setContentSize({w, m_mixerView->frame().maxY()});
}

void RootViewController::fitCenterView(bool toTheScreensEdge)
{
    // The mixer takes the strip the bottom toolbar leaves as it slides away; the performance screen ends
    // at the toolbar, so what the main view cannot fit on a short phone is cut there, not shown behind it.
    const ui::Rect v = view().bounds();
    const double top = topToolbarHeight();
    const double bottom = toTheScreensEdge ? v.height() : v.height() - bottomToolbarHeight();
    // With the same example toolbars, the height is 474 on the performance screen and 524 on the
    // mixer. The clamp keeps it from going negative when the view is shorter than the toolbars.
    m_centerView->setFrame({0, top, v.width(), std::max(0.0, bottom - top)});
}

// Call only once the view has loaded, since the main view is used without a check. It reloads
// first, so the group is selected again on pages that already show the new project.
void RootViewController::processLoadingNewProject()
{
    m_mainViewController->reload();
    session().SetSelectedGroup(session().GetSelectedGroup());
    if (m_mixer) m_mixer->refresh();
    if (m_topToolbar) m_topToolbar->refreshBPMLabel();
    groupChanged(session().GetSelectedGroup());
}

// --- The overlay host ---------------------------------------------------------------------------------

ui::ViewController& RootViewController::panel(DVPhonePanel p)
{
    // Done before the slot is read, so that settings made for the wrong mode are replaced below
    // instead of being returned.
    if (p == DVPhonePanel::NoteRepeat) dropMismatchedNoteRepeat();
    // A reference, so the new controller is stored in m_panels. The reference returned to the
    // caller is valid only as long as the slot holds that controller.
    ui::Ref<ui::ViewController>& slot = m_panels[index(p)];
    if (!slot) slot = makeScreen(p);
    return *slot;
}

ui::Ref<ui::ViewController> RootViewController::makeScreen(DVPhonePanel p)
{
    switch (p) {
    case DVPhonePanel::Menu: {
        auto menu = ui::make<MenuView>(shell());
        menu->delegate = this;
        return menu;
    }
    case DVPhonePanel::Tempo: {
        auto tempo = ui::make<DVTempoViewController>(tempoLayoutName());
        tempo->setDelegate(this);
        return tempo;
    }
    case DVPhonePanel::NoteRepeat:
        return ui::make<DVArpSettingsViewController>();
    case DVPhonePanel::Velocity:
        return ui::make<DVVelocityComplexViewController>();
    case DVPhonePanel::SampleEdit: {
        auto sample = ui::make<DVSampleEditRootViewController>(shell());
        return sample;
    }
    case DVPhonePanel::SoundBrowser: {
        auto browser = ui::make<DVSoundBrowserViewController>(shell());
        return browser;
    }
    }
    // Reached only by a value outside the enumeration. Returning a plain controller keeps panel()
    // from dereferencing null.
    return ui::make<ui::ViewController>();
}

// A suffix picks the larger variants: a "6Plus" phone gets the name with "6" added, a "5" phone
// with "5", and a short phone or a pad the plain name.
std::string RootViewController::tempoLayoutName() const
{
    const std::string name = DVTempoViewController::kLayoutName;
    if (!isTallPhone()) return name;
    return name +
           ui::variantMetrics<std::string>(m_profile, {{"", ""}, {"5", "5"}, {"6", "6"}, {"6Plus", "6"}});
}

// The settings remember whether they were set up for keys. Going from a pads group to a keys group
// drops them, while moving between two groups that are both not in keys mode keeps them. Settings
// whose view has not loaded are left alone.
void RootViewController::dropMismatchedNoteRepeat()
{
    const ui::Ref<ui::ViewController>& slot = m_panels[index(DVPhonePanel::NoteRepeat)];
    auto* settings = dynamic_cast<DVArpSettingsViewController*>(slot.get());
    if (settings == nullptr || !settings->isViewLoaded()) return;
    const bool keys = session().GetGroupMode(session().GetSelectedGroup()) == eGroupDataModeKeys;
    if (keys == settings->configuredForKeys()) return;
    // Hidden before the slot is emptied, because m_current is a plain pointer and would otherwise
    // outlive the controller.
    if (m_current == settings) hideCurrentOverlayViewController();
    dropPanel(DVPhonePanel::NoteRepeat);
}

// Looks without creating, unlike panel(): an empty slot gives null.
MenuView* RootViewController::menuView() const
{
    return dynamic_cast<MenuView*>(m_panels[index(DVPhonePanel::Menu)].get());
}

void RootViewController::viewDidLayoutSubviews()
{
    if (!m_splashImage) return;
    const ui::Rect b = view().bounds();
    const double w = b.width(), h = b.height();
    // The square's side is the longer edge and the overhang is split evenly. At 320 by 568 the
    // image is 568 wide and starts at x = -124.
    m_splashImage->setFrame(w < h ? ui::Rect{(w - h) / 2, 0, h, h} : ui::Rect{0, (h - w) / 2, w, w});
}
