/*
 * Hosts the sampler's Record and Edit pages under two tab buttons, with at most one page alive at
 * a time. Switching tabs tears down the other page, builds a fresh one, places it below the tabs
 * and stores the choice in the shell, which viewDidLoad() consults when it picks the first page.
 * The root also opens the start/stop editor and the pad colour panel over the pages, and passes
 * editor results, undo and redo on to whichever page exists. Delegates are cleared before anything
 * is torn down, so nothing calls back into a root or page that is going away.
 */
#include "Common/Views/Sample/DVSampleEditRootViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/ChannelClasses/ChannelPreviewGain.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "platform/ui/Animation.h"

namespace {

// The shell starts on the edit page; without a shell the process remembers the last page itself.
constexpr int kMicStateNoInput = 1;

// Sizes and artwork for one device family. The tables below fill it by position, so the order of
// the fields must match theirs. A zero width or height makes build() take that side from the
// screen.
struct RootMetrics
{
    double width; // 0: the screen's
    double height;
    double tabsTop, tabsHeight;
    double recordTop, editTop;
    // The tab buttons' artwork: icon and background of Record, then of Edit.
    const char *recordIcon, *recordBackground, *editIcon, *editBackground;
};

// On tablets the screen fills the tool panel beside the pads: 368 points wide, 468 on the large tablet.
constexpr RootMetrics kRootTablet{368,
                                  600,
                                  18,
                                  50,
                                  80,
                                  77,
                                  "SampleEditRecord_fg",
                                  "SampleEditRecord_bg",
                                  "SampleEditEdit_fg",
                                  "SampleEditEdit_bg"};
// The large tablet's panel is the tablet's, wider.
constexpr RootMetrics withWidth(RootMetrics m, double width)
{
    // Changes a by-value copy, so the tablet table stays as it is while every other number is
    // shared: moving a tablet tab moves it on the large tablet too.
    m.width = width;
    return m;
}
constexpr RootMetrics kRootTabletPro = withWidth(kRootTablet, 468);
constexpr RootMetrics kRootPhone{
    0, 0, 2, 38, 43, 43, "iph_icon_record", "iph_tab_btn_top_left", "iph_icon_edit", "iph_tab_btn_top_right"};

} // namespace

DVSampleEditRootViewController::DVSampleEditRootViewController(DVAppShell& shell)
    : DVSampleEditRootViewController(LayoutOnly{})
{
    // Set after the delegated constructor has registered the layout; the pages and the stored tab
    // choice are reached through this shell.
    m_shell = &shell;
}

DVSampleEditRootViewController::DVSampleEditRootViewController(LayoutOnly) : ui::ViewController(kLayoutName)
{
    registerLayout();
}

DVSampleEditRootViewController::~DVSampleEditRootViewController()
{
    foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
    for (foundation::ObserverToken token : m_observers) centre.removeObserver(token);
    // Both releases are harmless when the page does not exist, so the destructor need not know
    // which tab was showing.
    releaseSampleEdit();
    releaseSampleRecord();
    if (m_changeColorController) {
        m_changeColorController->setDelegate(nullptr);
        m_changeColorController->view().removeFromSuperview();
    }
    // The editor is held weakly and may already be gone. Its delegate is cleared before close(),
    // so closing cannot report back into a root being destroyed.
    if (auto editor = m_startStopEditView.lock()) {
        editor->setDelegate(nullptr);
        editor->close();
    }
}

void DVSampleEditRootViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVSampleEditRootViewController>(
            kLayoutName, &DVSampleEditRootViewController::build, {"recordButton", "editButton"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVSampleEditRootViewController>(
                    new DVSampleEditRootViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

void DVSampleEditRootViewController::build(ui::LayoutContext& ctx, DVSampleEditRootViewController& owner)
{
    const RootMetrics m = ui::variantMetrics<RootMetrics>(ctx.profile(), {{"", kRootTablet},
                                                                          {"Pro", kRootTabletPro},
                                                                          {"5", kRootPhone},
                                                                          {"6", kRootPhone},
                                                                          {"6Plus", kRootPhone}});
    // The page tops and artwork names are stored because they are needed after the build:
    // viewDidLoad() applies the images and the tab clicks place the pages.
    owner.m_recordTop = m.recordTop;
    owner.m_editTop = m.editTop;
    owner.m_tabArt = {m.recordIcon, m.recordBackground, m.editIcon, m.editBackground};
    const ui::Size screen = ctx.profile().bounds().size;
    const double width = m.width > 0 ? m.width : screen.width;
    const double height = m.height > 0 ? m.height : screen.height;
    auto root = ui::make<ui::View>(ui::Rect(0, 0, width, height));
    root->setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    root->setClipsToBounds(true);
    // Only a root sized from the screen stretches with its parent; the tablet panels keep their
    // fixed width.
    if (m.width == 0) root->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    // The 30 points are three gaps of 10: left, middle and right. At a width of 368 each tab is
    // 169 wide, with Record from 10 to 179 and Edit from 189 to 358.
    const double tabWidth = (width - 30) / 2;
    auto& record = ctx.outlet("recordButton", owner.m_recordButton,
                              ui::make<ui::Button>(ui::Rect(10, m.tabsTop, tabWidth, m.tabsHeight)));
    record.accessibilityLabel = "Record Tab";
    record.addTarget(ui::action(&owner, &DVSampleEditRootViewController::clickRecord), ui::kTouchUpInside);
    root->addSubview(owner.m_recordButton);
    auto& edit = ctx.outlet("editButton", owner.m_editButton,
                            ui::make<ui::Button>(ui::Rect(20 + tabWidth, m.tabsTop, tabWidth, m.tabsHeight)));
    edit.accessibilityLabel = "Edit Tab";
    edit.addTarget(ui::action(&owner, &DVSampleEditRootViewController::clickEdit), ui::kTouchUpInside);
    root->addSubview(owner.m_editButton);
    owner.setView(root);
}

int DVSampleEditRootViewController::lastSamplerState() const
{
    return appShell().lastSamplerState();
}

void DVSampleEditRootViewController::setLastSamplerState(int page)
{
    appShell().setLastSamplerState(page);
}

void DVSampleEditRootViewController::viewDidLoad()
{
    using UIButtonDVAdditional::setResizeableImagesForAllStates;
    setResizeableImagesForAllStates(*m_recordButton, m_tabArt[0], m_tabArt[1]);
    setResizeableImagesForAllStates(*m_editButton, m_tabArt[2], m_tabArt[3]);
    // Picks the first page. Without an input, or with a Bluetooth one, it is Edit. Otherwise a pad
    // with a loaded sound opens Edit unless Record was the last page, and a pad without a loaded
    // sound opens Record whatever was stored.
    const int micState = ProjectInfo::get().getInputState();
    MidiChannel* channel = dvsamplepanel::currentChannel();
    const bool hasSound = channel && channel->getLoadState() == MidiChannel::kLoaded;
    if (micState == kMicStateNoInput || micState == ProjectHelper::kBluetoothInputState ||
        (hasSound && lastSamplerState() != DVSamplerPageRecord))
        clickEdit();
    else
        clickRecord();
}

// Gives the page all the space below y. On the tablet, 600 points high, the Edit page at 77 gets
// 523 and the Record page at 80 gets 520. The page becomes a child controller as well as a
// subview, and the release methods undo both.
void DVSampleEditRootViewController::placePanel(ui::ViewController& panel, double y)
{
    const ui::Rect bounds = view().bounds();
    panel.view().setFrame({0, y, bounds.width(), bounds.height() - y});
    panel.view().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    addChild(panel.shared_from_this());
    view().addSubview(panel.viewRef());
}

void DVSampleEditRootViewController::clickRecordFromUser(bool user)
{
    // A tap on the selected tab must not rebuild the page, which would throw away what it is
    // doing. At first load neither tab is selected, so the first call passes.
    if (m_recordButton->isSelected()) return;
    const int micState = ProjectInfo::get().getInputState();
    // The Bluetooth check runs for every caller, but its refusal stops only a user's tap, as does
    // the missing-input alert below. A switch made by the program goes ahead in both cases. These
    // checks come before the Edit page is released, so a refused tap leaves the screen unchanged.
    if (!ProjectHelper::assertBTRecordAvailability(micState) && user) return;
    if (micState == kMicStateNoInput && user) {
        DVAlertView::initWithOneButton(kNoInputButton, kNoInputMessage, kNoInputTitle, nullptr)->show();
        return;
    }
    releaseSampleEdit();
    m_recordButton->setSelected(true);
    m_editButton->setSelected(false);
    m_sampleRecordView = ui::make<DVSampleRecordViewController>(appShell());
    m_sampleRecordView->setDelegate(this);
    placePanel(*m_sampleRecordView, m_recordTop);
    // Also stored when the program chose the page. If a missing input forces Edit at load, Edit is
    // what the next load finds.
    setLastSamplerState(DVSamplerPageRecord);
}

void DVSampleEditRootViewController::clickEdit()
{
    if (m_editButton->isSelected()) return;
    // Leaving the Record tab destroys its page, including its run loop, before the Edit page is
    // made.
    releaseSampleRecord();
    m_editButton->setSelected(true);
    m_recordButton->setSelected(false);
    m_sampleEditView = ui::make<DVSampleEditViewController>();
    m_sampleEditView->setDelegate(this);
    placePanel(*m_sampleEditView, m_editTop);
    setLastSamplerState(DVSamplerPageEdit);
}

void DVSampleEditRootViewController::releaseSampleEdit()
{
    if (!m_sampleEditView) return;
    m_sampleEditView->setDelegate(nullptr);
    m_sampleEditView->view().removeFromSuperview();
    m_sampleEditView->removeFromParent();
    m_sampleEditView.reset();
}

void DVSampleEditRootViewController::releaseSampleRecord()
{
    if (!m_sampleRecordView) return;
    // The page's run loop is stopped while the page is still whole, before its delegate, view and
    // parent are taken away.
    m_sampleRecordView->stopRunLoop();
    m_sampleRecordView->setDelegate(nullptr);
    m_sampleRecordView->view().removeFromSuperview();
    m_sampleRecordView->removeFromParent();
    m_sampleRecordView.reset();
}

void DVSampleEditRootViewController::refresh()
{
    if (m_sampleRecordView) m_sampleRecordView->refresh();
    if (m_sampleEditView) m_sampleEditView->refresh();
}

void DVSampleEditRootViewController::stopRecord()
{
    if (m_sampleRecordView) m_sampleRecordView->stopRecording();
}

void DVSampleEditRootViewController::showStartStopEditingView()
{
    MidiChannel* channel = dvsamplepanel::currentChannel();
    // Without a current channel there is no sample to trim, so no editor opens.
    if (!channel) return;
    auto editor = DVSampleStartStopEditingViewController::initWithChannel(channel, this);
    editor->setPreviewVolume(channelPreviewGain(channel, ProjectInfo::get().getGroup(-1)));
    // Remembered only so that the destructor can close an open editor; this reference does not
    // keep it alive.
    m_startStopEditView = editor;
    editor->show();
}

// Forgets the editor, then hands the result to the page that exists. Since the tabs may have been
// switched meanwhile, both pointers are checked.
void DVSampleEditRootViewController::didFinishEditFile(const std::optional<std::string>& name)
{
    m_startStopEditView.reset();
    if (m_sampleEditView) m_sampleEditView->didFinishEditFile(name);
    if (m_sampleRecordView) m_sampleRecordView->didFinishEditFile(name);
}

void DVSampleEditRootViewController::showColorPicker()
{
    // One panel at a time: a second request while it is open is ignored.
    if (m_changeColorController) return;
    m_changeColorController = ui::make<DVPadColorViewController>(appShell());
    ui::View& panel = m_changeColorController->view();
    ui::View* host = &view();
    ui::Rect frame;
    // On phones the panel covers the root's whole view.
    if (UIDevicePlatform::isPhone()) {
        // The panel is added to the application's root view here, not to this screen's own view,
        // so it does not leave together with this screen; viewWillDisappear() has to hide it.
        host = &appShell().rootView();
        frame = host->bounds();
    } else {
        // On tablets the panel keeps its own height and takes this view's width.
        frame = {0, 1, view().bounds().width(), panel.frame().height()};
    }
    const double width = view().bounds().width();
    // Starts just past the right edge and slides in to its final frame. On a 368-point tablet
    // panel x goes from 368 to 0, and the root's clipping hides the part still outside.
    panel.setFrame({width, frame.minY(), frame.width(), frame.height()});
    host->addSubview(m_changeColorController->viewRef());
    ui::animate(kColorSlideSeconds, [&panel, frame] { panel.setFrame(frame); });
    m_changeColorController->setDelegate(this);
}

void DVSampleEditRootViewController::hideColorPicker()
{
    if (!m_changeColorController) return;
    // The Edit page picks up the new pad colours before the panel starts to leave.
    if (m_sampleEditView) m_sampleEditView->updateColors();
    // Moved out of the member at once, so the root counts the panel as closed while it still
    // slides: a second hide returns early and a new panel can be opened.
    ui::Ref<DVPadColorViewController> panel = std::move(m_changeColorController);
    panel->setDelegate(nullptr);
    panel->releasePads();
    ui::Rect frame = panel->view().frame();
    frame.origin.x = frame.width();
    // The completion holds its own reference, which keeps the panel alive until the slide has
    // ended and its view is removed.
    ui::animate(
        kColorSlideSeconds, [&panel, frame] { panel->view().setFrame(frame); },
        [panel](bool) { panel->view().removeFromSuperview(); });
}

void DVSampleEditRootViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
    // Undo and redo can change the sample behind the page, so each one refreshes it. The observers
    // are added on every appearance and rely on viewWillDisappear() to clear them; otherwise they
    // would pile up and refresh repeatedly.
    for (const char* name : {sessionnote::kUndoPerformed, sessionnote::kRedoPerformed})
        m_observers.push_back(centre.addObserver(
            name, [this](const foundation::Notification&) { refresh(); }, this));
    // The sample screen takes the pads: no pattern-edit mode stays on under it.
    DVPatternEditState& modes = DVPatternEditState::shared();
    modes.setEraseMode(false);
    modes.setMuteMode(false);
    modes.setStepMode(false);
}

void DVSampleEditRootViewController::viewWillDisappear(bool animated)
{
    foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
    for (foundation::ObserverToken token : m_observers) centre.removeObserver(token);
    // Emptied after removal so that neither the destructor nor the next disappearance removes the
    // same tokens again.
    m_observers.clear();
    hideColorPicker();
    ui::ViewController::viewWillDisappear(animated);
}
