#include "ipad/Screens/DVPerformanceRightPanelViewController.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"

namespace {

constexpr int kMicStateNoInput = 1;
constexpr double kDividerHeight = 2;

SessionMgr* session()
{
    return g_sessionMgr;
}

using dvgrouppages::groupMode;
using dvgrouppages::modeOfPage;
using dvgrouppages::playableMode;

} // namespace

DVPerformanceRightPanelViewController::DVPerformanceRightPanelViewController(
    DVPerformanceRightPanelHooks hooks)
    : ui::ViewController(kLayoutName), m_hooks(std::move(hooks))
{
    registerLayout();
}

DVPerformanceRightPanelViewController::~DVPerformanceRightPanelViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_navigation) m_navigation->setDelegate(nullptr);
    if (m_groupButtons) {
        m_groupButtons->stop();
        m_groupButtons->setDelegate(nullptr);
    }
    if (m_undoRedo) m_undoRedo->setDelegate(nullptr);
    if (m_modeSelect) m_modeSelect->setDelegate(nullptr);
    finalizeEditing();
}

void DVPerformanceRightPanelViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVPerformanceRightPanelViewController>(
            kLayoutName, &DVPerformanceRightPanelViewController::build,
            {"undoRedoView", "undoImageViewHelper", "topDividerImageView", "bottomDividerImageView"},
            [](const std::string&) {
                return ui::make<DVPerformanceRightPanelViewController>(DVPerformanceRightPanelHooks{});
            });
        return true;
    }();
    (void)registered;
}

void DVPerformanceRightPanelViewController::build(ui::LayoutContext& ctx,
                                                  DVPerformanceRightPanelViewController& owner)
{
    ui::View& root = ctx.root();
    root.setBackgroundColor(ui::Color::from255(44, 45, 49));
    const double w = root.bounds().width();
    const double h = root.bounds().height();

    // The 62-point band above the pager holds the undo strip between two dividers.
    ctx.outlet("undoRedoView", owner.m_undoRedo,
               ui::make<DVUndoRedoView>(ui::Rect{0, 0, w, kUndoStripHeight}))
        .setAutoresizingMask(ui::kFlexibleWidth);
    root.addSubview(owner.m_undoRedo);
    ui::ImageView& helper = ctx.outlet("undoImageViewHelper", owner.m_undoImageViewHelper,
                                       ui::make<ui::ImageView>(ui::Image::named("UndoStatusIco")));
    helper.setFrame({w - 90, 0, 90, kUndoStripHeight});
    helper.setAutoresizingMask(ui::kFlexibleLeftMargin);
    helper.setAlpha(0);
    root.addSubview(owner.m_undoImageViewHelper);
    const ui::Color divider = ui::Color::from255(20, 21, 24);
    ui::ImageView& top =
        ctx.outlet("topDividerImageView", owner.m_topDividerImageView,
                   ui::make<ui::ImageView>(ui::Rect{0, kPagerTop - kDividerHeight, w, kDividerHeight}));
    top.setBackgroundColor(divider);
    top.setAutoresizingMask(ui::kFlexibleWidth);
    root.addSubview(owner.m_topDividerImageView);
    // Above the group buttons, which the panel adds when it loads.
    ui::ImageView& bottom =
        ctx.outlet("bottomDividerImageView", owner.m_bottomDividerImageView,
                   ui::make<ui::ImageView>(ui::Rect{0, h - kDividerHeight, w, kDividerHeight}));
    bottom.setBackgroundColor(divider);
    bottom.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleTopMargin);
    root.addSubview(owner.m_bottomDividerImageView);
}

void DVPerformanceRightPanelViewController::viewDidLoad()
{
    ui::View& root = view();
    const double w = root.bounds().width();
    const double h = root.bounds().height();

    m_navigation = ui::make<DVInputNavigationViewController>();
    m_navigation->view().setFrame({0, kPagerTop, w, h});
    m_navigation->setDelegate(this);
    addChild(m_navigation);
    root.insertSubview(m_navigation->viewRef(), 0);

    m_groupButtons = ui::make<DVGroupButtonsPanelViewController>();
    m_groupButtons->setDelegate(this);
    const double gh = m_groupButtons->view().frame().height();
    m_groupButtons->view().setFrame({0, h - gh, w, gh});
    addChild(m_groupButtons);
    root.addSubview(m_groupButtons->viewRef());
    m_bottomDividerImageView->setFrame({0, h - gh - kDividerHeight, w, kDividerHeight});
    root.bringSubviewToFront(*m_bottomDividerImageView);

    m_undoRedo->setDelegate(this);
    foundation::NotificationCenter::defaultCenter().addObserver(
        sessionnote::kPatternHistoryPosDidChange,
        [this](const foundation::Notification&) { updateInputModeView(); }, this);
}

void DVPerformanceRightPanelViewController::viewDidLayoutSubviews()
{
    // The layout check builds the panel without loading it: no pager and no group buttons to place.
    if (!m_groupButtons) return;
    const ui::Rect frame = view().frame();
    if (frame.size == m_currentFrame.size) return;
    m_currentFrame = frame;
    const double w = frame.width();
    const double h = frame.height();
    const double gh = m_groupButtons->view().frame().height();
    m_groupButtons->view().setFrame({0, h - gh, w, gh});
    m_bottomDividerImageView->setFrame({0, h - gh - kDividerHeight, w, kDividerHeight});
    m_navigation->view().setFrame({0, kPagerTop, w, h});
}

// --- Pages -----------------------------------------------------------------------------------------------

void DVPerformanceRightPanelViewController::reload()
{
    (void)view();
    for (auto& page : m_inputViews) page->deactivateView();
    m_inputViews.clear();
    for (int i = 0; i < kGroupCount; ++i) {
        m_inputViews.push_back(createInputViewControllerForGroup(groupMode(i)));
        m_inputViews.back()->setGroupIndex(i);
    }
    m_groupButtons->autoRefresh();
    m_navigation->reloadData();
}

ui::Ref<DVBaseInputViewController>
DVPerformanceRightPanelViewController::createInputViewControllerForGroup(int mode) const
{
    const bool pro = m_hooks.isPadPro && m_hooks.isPadPro();
    return dvgrouppages::makePage(mode, pro ? std::string(DVKeysScrollViewController::kLayoutName) + "Pro"
                                            : std::string(DVKeysScrollViewController::kLayoutName));
}

void DVPerformanceRightPanelViewController::updateInputModeView()
{
    for (int i = 0; i < static_cast<int>(m_inputViews.size()); ++i) updateInputModeViewAtIndex(i);
}

void DVPerformanceRightPanelViewController::updateInputModeViewAtIndex(int i)
{
    if (i < 0 || i >= static_cast<int>(m_inputViews.size())) return;
    auto& page = m_inputViews[static_cast<std::size_t>(i)];
    const int m = playableMode(groupMode(i));
    const int shown = modeOfPage(page.get());
    if (shown == m || shown < 0) return;
    page->willDeactivateView();
    page->deactivateView();
    page = createInputViewControllerForGroup(m);
    m_groupButtons->setButtonWithIndex(i, m);
    page->setGroupIndex(i);
    m_navigation->reloadViewAtIndex(i, m);
    if (i == m_navigation->activeViewIndex()) page->activateView();
}

// --- The pager -------------------------------------------------------------------------------------------

int DVPerformanceRightPanelViewController::numberOfScreensForInputNavigation()
{
    return static_cast<int>(m_inputViews.size());
}

ui::Ref<DVBaseInputViewController>
DVPerformanceRightPanelViewController::controllerForInputNavigationAtIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_inputViews.size())) return nullptr;
    return m_inputViews[static_cast<std::size_t>(index)];
}

ui::Ref<DVInputPatternEditController>
DVPerformanceRightPanelViewController::patternEditViewForInputNavAtIndex(int)
{
    return nullptr;
}

double DVPerformanceRightPanelViewController::heightOfGroupBar()
{
    return view().frame().height() - m_bottomDividerImageView->frame().y();
}

double DVPerformanceRightPanelViewController::heightOfArranger()
{
    return m_topDividerImageView->frame().y() + m_topDividerImageView->frame().height() / 2;
}

void DVPerformanceRightPanelViewController::didLoadData()
{
    const int group = ProjectInfo::get().getCurrentGroup();
    m_navigation->navigateToViewAtIndex(group, true);
    if (m_delegate != nullptr) m_delegate->didActivateGroupIndex(group);
}

void DVPerformanceRightPanelViewController::inputNavigationDidNavigate(DVInputNavigationViewController&,
                                                                       std::int64_t from, std::int64_t to)
{
    const auto count = static_cast<std::int64_t>(m_inputViews.size());
    if (from >= 0 && from < count) m_inputViews[static_cast<std::size_t>(from)]->deactivateView();
    if (to >= 0 && to < count) m_inputViews[static_cast<std::size_t>(to)]->activateView();
    m_isSwitchingInputView = false;
}

// --- Group buttons ---------------------------------------------------------------------------------------

bool DVPerformanceRightPanelViewController::groupViewTryToCallGroup(DVGroupButtonsPanelViewController&, int g,
                                                                    int p)
{
    if (m_isSwitchingInputView) return false;
    auto& modes = DVPatternEditState::shared();
    modes.setEraseMode(false);
    modes.setMuteMode(false);
    modes.setStepMode(false);
    const auto count = static_cast<int>(m_inputViews.size());
    if (p >= 0 && p < count) m_inputViews[static_cast<std::size_t>(p)]->willDeactivateView();
    if (g >= 0 && g < count) m_inputViews[static_cast<std::size_t>(g)]->willActivateView();
    if (m_delegate != nullptr) m_delegate->willActivateGroupIndex(g);
    m_isSwitchingInputView = true;
    const bool animated = m_hooks.currentScreen && m_hooks.currentScreen() == DVScreenPerformance;
    // The pager reports the end of a slide only when it moves; without a move there is nothing to wait for.
    if (m_navigation->activeViewIndex() == g) m_isSwitchingInputView = false;
    m_navigation->navigateToViewAtIndex(g, animated);
    if (m_delegate != nullptr) m_delegate->didActivateGroupIndex(g);
    foundation::Dictionary info;
    info.set("groupIndex", static_cast<std::int64_t>(g));
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kGroupButtonDidChange, this, {},
                                                         std::move(info));
    return true;
}

void DVPerformanceRightPanelViewController::groupDidPress(int g, int p)
{
    if (m_hooks.moveToScreen) m_hooks.moveToScreen(DVScreenPerformance);
    if (!m_isModeSelectShown) return;
    if (g == p)
        removeModeSelectView();
    else
        groupStartModeSelectAnimation(g);
}

void DVPerformanceRightPanelViewController::groupStartModeSelectAnimation(int g)
{
    if (!m_modeSelect) {
        showModeSelectView(g);
        return;
    }
    m_modeSelect->updateView(groupButtonRectInRoot(g));
}

void DVPerformanceRightPanelViewController::groupStopModeSelectAnimation()
{
    if (m_modeSelect && !m_isModeSelectShown) removeModeSelectView();
}

// --- The popup -------------------------------------------------------------------------------------------

ui::View& DVPerformanceRightPanelViewController::popupHost()
{
    if (m_hooks.rootView) {
        if (ui::View* root = m_hooks.rootView()) return *root;
    }
    ui::View* top = &view();
    while (top->superview() != nullptr) top = top->superview();
    return *top;
}

ui::Rect DVPerformanceRightPanelViewController::groupButtonRectInRoot(int group)
{
    DVGroupButton* button = m_groupButtons->buttonAtIndex(group);
    if (button == nullptr) return {};
    return button->superview() != nullptr ? button->superview()->convert(button->frame(), &popupHost())
                                          : button->frame();
}

void DVPerformanceRightPanelViewController::showModeSelectView(int g)
{
    if (m_modeSelect) return;
    if (m_hooks.currentScreen && m_hooks.currentScreen() == DVScreenMixer) return;
    ui::View& host = popupHost();
    const ui::Rect r = groupButtonRectInRoot(g);
    m_modeSelect = ui::make<DVModeSelectViewController>(DVModeSelectViewController::kLayoutName, r);
    m_modeSelect->setAppShell(m_shell);
    ui::View& popup = m_modeSelect->view();
    popup.setFrame({0, 0, host.bounds().width(), host.bounds().height()});
    ui::View& panel = m_groupButtons->view();
    m_modeSelect->setTransparentRect(panel.convert(panel.bounds(), &host));
    m_modeSelect->setDelegate(this);
    popup.setAlpha(0);
    host.addSubview(m_modeSelect->viewRef());
    ui::AnimationOptions options;
    options.duration = static_cast<float>(kPopupFadeDuration);
    options.curve = ui::Curve::EaseIn;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    std::weak_ptr<ui::ViewController> shown = m_modeSelect;
    ui::animate(
        options, [view = m_modeSelect->viewRef()] { view->setAlpha(1); },
        [this, weak, shown](bool finished) {
            // A popup removed during its fade-in never counts as shown.
            if (!finished || !weak.lock() || shown.lock() != m_modeSelect) return;
            m_isModeSelectShown = true;
            foundation::NotificationCenter::defaultCenter().post(kModeSelectViewDidShow);
        });
}

void DVPerformanceRightPanelViewController::removeModeSelectView()
{
    if (m_modeSelect) {
        m_modeSelect->view().removeFromSuperview();
        m_modeSelect->setDelegate(nullptr);
        m_modeSelect.reset();
    }
    m_isModeSelectShown = false;
}

void DVPerformanceRightPanelViewController::updateModeSelect()
{
    if (m_modeSelect) m_modeSelect->updateView();
}

void DVPerformanceRightPanelViewController::selectMode(int target)
{
    const int c = ProjectInfo::get().getCurrentGroup();
    if (target == eGroupDataModeRecorder) {
        const int input = ProjectInfo::get().getInputState();
        if (!ProjectHelper::assertBTRecordAvailability(input)) return;
        if (input == kMicStateNoInput) {
            DVAlertView::initWithOneButton("Dismiss", kNoMicrophoneMessage, kNoMicrophoneTitle, nullptr)
                ->show();
            return;
        }
    }
    if (session() != nullptr && groupMode(c) != target) {
        if (m_delegate != nullptr) m_delegate->willChangeGroupMode(target);
        session()->SetGroupMode(c, static_cast<eGroupDataMode>(target));
        if (m_delegate != nullptr) m_delegate->didChangeGroupMode();
    }
    updateModeSelect();
    updateInputModeView();
}

void DVPerformanceRightPanelViewController::modeSelectDidSelectPads(DVModeSelectViewController&)
{
    selectMode(eGroupDataModePads);
}

void DVPerformanceRightPanelViewController::modeSelectDidSelectKeys(DVModeSelectViewController&)
{
    selectMode(eGroupDataModeKeys);
}

void DVPerformanceRightPanelViewController::modeSelectDidSelectStream(DVModeSelectViewController&)
{
    selectMode(eGroupDataModeRecorder);
}

void DVPerformanceRightPanelViewController::modeSelectDidSelectSave(DVModeSelectViewController&)
{
    const int mode = groupMode(ProjectInfo::get().getCurrentGroup());
    if (mode == eGroupDataModeRecorder) return;
    if (mode == eGroupDataModePads) {
        auto dialog = std::make_shared<DVSaveKitDialog>();
        dialog->setDelegate(this);
        dialog->show();
    } else if (mode == eGroupDataModeKeys) {
        auto dialog = std::make_shared<DVSaveInstrumentDialog>();
        dialog->setDelegate(this);
        dialog->show();
    }
    removeModeSelectView();
}

void DVPerformanceRightPanelViewController::modeSelectDidSelectColorIndex(int colorIndex)
{
    if (session() != nullptr)
        session()->SetGroupColor(ProjectInfo::get().getCurrentGroup(), colorIndex, true);
    removeModeSelectView();
    DVFeatureManager::instance().markFeatureStepComplete(kGroupColorFeature, 0);
}

void DVPerformanceRightPanelViewController::modeSelectShouldClose(DVModeSelectViewController&)
{
    removeModeSelectView();
}

// --- The undo strip --------------------------------------------------------------------------------------

void DVPerformanceRightPanelViewController::performUndo()
{
    if (!isActiveUndo()) return;
    if (m_shell != nullptr)
        m_shell->dispatcher().undoOperation();
    else
        session()->Undo();
}

void DVPerformanceRightPanelViewController::performRedo()
{
    if (!isActiveRedo()) return;
    if (m_shell != nullptr)
        m_shell->dispatcher().redoOperation();
    else
        session()->Redo();
}

void DVPerformanceRightPanelViewController::performClear()
{
    if (m_shell != nullptr)
        m_shell->dispatcher().clearOperation();
    else if (session() != nullptr)
        session()->ClearPattern(session()->m_selectedPattern);
}

void DVPerformanceRightPanelViewController::performShowHistory()
{
    if (m_hooks.loadPatternEditMenuWithHistorySubmenu) m_hooks.loadPatternEditMenuWithHistorySubmenu();
}

void DVPerformanceRightPanelViewController::performOffset(std::int64_t d)
{
    if (d < 0) {
        m_undoImageViewHelper->setAlpha(1);
        if (!m_leftImageView) {
            auto head = ui::Image::named("LeftUndo");
            m_leftImageLenght = head ? static_cast<std::int64_t>(head->size().width) : 0;
            const double ih = head ? head->size().height : 0;
            m_leftImageView = ui::make<ui::ImageView>(head);
            m_leftImageView->setFrame(
                {static_cast<double>(d - m_leftImageLenght), 0, static_cast<double>(m_leftImageLenght), ih});
            view().addSubview(m_leftImageView);
            auto fill = UIImageDVAdditional::stretchableImageNamed("LeftBkgUndo");
            const double fh = fill ? fill->size().height : ih;
            m_leftBkgImageView = ui::make<ui::ImageView>(fill);
            m_leftBkgImageView->setFrame({static_cast<double>(d), 0, static_cast<double>(-d), fh});
            view().addSubview(m_leftBkgImageView);
        }
    } else if (d > 0) {
        finalizeEditing();
    }
    // After a release on the redo side the trail is gone: there is nothing left to move.
    if (m_leftImageView) {
        ui::Rect f = m_leftImageView->frame();
        m_leftImageView->setFrame({static_cast<double>(d - m_leftImageLenght), f.y(), f.width(), f.height()});
    }
    if (m_leftBkgImageView) {
        ui::Rect f = m_leftBkgImageView->frame();
        m_leftBkgImageView->setFrame({static_cast<double>(d), f.y(), static_cast<double>(-d), f.height()});
    }
}

void DVPerformanceRightPanelViewController::finalizeEditing()
{
    if (m_undoImageViewHelper) m_undoImageViewHelper->setAlpha(0);
    if (m_leftImageView) m_leftImageView->removeFromSuperview();
    if (m_leftBkgImageView) m_leftBkgImageView->removeFromSuperview();
    m_leftImageView.reset();
    m_leftBkgImageView.reset();
}
