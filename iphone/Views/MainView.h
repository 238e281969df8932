#pragma once
// The phone's performance view: the scene timeline along the top, the four groups' input pages in a pager
// with each group's pattern-edit menu beneath its page, the group buttons with the mode-select popup they
// open, the count-in number while a recording counts in, and a note-repeat indicator over each finger that
// sets a rate by pressure. It decides whether a group switch may happen and runs it in a fixed order,
// builds the pages on a project load and replaces a page and its menu when the group's mode changes (also
// when an undo restores an earlier mode), and answers the undo strip.
//
// On the short phone the timeline hangs mostly above the edge: a long press on it drops it, and the first
// touch on the pads or the group buttons raises it again (the touch still plays). Transparent catchers over
// the three decide which of them takes the next touch. Main thread only.
#include "Common/Views/GroupButtonsPanel/DVGroupButtonsPanelViewController.h"
#include "Common/Views/Input/InputNavigation/DVInputNavigationViewController.h"
#include "Common/Views/Performance/DVGroupPages.h"
#include "Common/Views/Performance/DVModeSelectViewController.h"
#include "Common/Views/Root/DVRootBase.h"
#include "Common/Views/UserLibrarySave/DVSaveKitDialog.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DVDispatcher;
class DVNoteRepeatWidget;
class DVPatternEditMenuViewController;
class DVSceneTimelineViewController;
class DVTouchForwardView;

// What the main view needs of the root around it.
struct MainViewHooks
{
    std::function<DVScreen()> currentScreen;
    std::function<void(DVScreen, bool animated)> moveToScreen;
    // After every group switch and mode change.
    std::function<void(int group)> groupChanged;
    // Where the mode-select popup goes, in `rootView`.
    std::function<ui::Rect()> popupFrame;
    // Where the pattern-edit menus put their length picker and history list, in `rootView`.
    std::function<ui::Rect()> subMenuFrame;
    std::function<ui::View*()> rootView;
    // The shared dispatcher for undo, redo and clear; none: the session does them itself.
    DVDispatcher* dispatcher = nullptr;
    DVTransportClock clock;
};

class MainView : public ui::ViewController,
                 public DVInputNavigationDelegate,
                 public DVGroupButtonsPanelDelegate,
                 public DVModeSelectDelegate,
                 public DVSaveKitDelegate,
                 public DVSaveInstrumentDelegate,
                 public DVUndoStripAnswers
{
public:
    static constexpr const char* kLayoutName = "MainView";
    static constexpr int kGroupCount = dvgrouppages::kGroupCount;
    static constexpr double kCountInInterval = 0.01;
    static constexpr double kPopupFadeDuration = 0.3;
    static constexpr double kTimelineSlide = 0.25;
    static constexpr double kTimelineShadow = 0.4;
    static constexpr double kIndicatorFade = 0.15;
    static constexpr ui::Size kIndicatorSize{62, 63};
    static constexpr double kTallHeight = 482;
    static constexpr double kGroupBarHeight = 44;
    static constexpr int kGroupColorFeature = 8;
    static constexpr const char* kNoMicrophoneTitle = "Info";
    static constexpr const char* kNoMicrophoneMessage =
        "No Microphone Available in your device. Connect a Headset to your device to use this Mode.";
    static constexpr const char* kBlankKit = "Blank Kit.dvlgrp";

    explicit MainView(MainViewHooks hooks);
    ~MainView() override;
    static void registerLayout();
    // The application shell (not owned), set by the root before the view loads; the popups and menus the
    // view makes get it.
    void setAppShell(DVAppShell* shell) { m_shell = shell; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // --- What the root asks ---
    void reload();
    void openPatternEdit(bool open, bool animated);
    bool isPatternEditOpen() const;
    void resetNotesOnCurrentInputView();
    void dismissPadsShortcutView();
    void selectPadIndexOnCurrentInputView(int pad);
    // The sample quick action: the group selected, played as pads with the blank kit.
    void appShortcutScrollInputViewToGroup(int group);
    void closeSaveDialogs();
    void showBottomDivider();
    void hideBottomDivider();
    DVGroupButtonsPanelViewController& groupButtonsPanelView() const { return *m_groupButtons; }

    // --- Pages ---
    void updateInputModeView();
    void updateInputModeViewAtIndex(int group);
    // A new page and a new pattern-edit menu for a mode. A mode outside pads, keys and audio input gets the
    // pads ones, so that the pager always has four of each.
    ui::Ref<DVBaseInputViewController> createInputViewControllerForGroup(int mode) const;
    ui::Ref<DVPatternEditMenuViewController> createPatternEditViewForGroup(int mode) const;

    // --- The short phone's timeline ---
    void showTimeline(bool show, bool animated);
    void timelineTapped();
    void padsTapped();
    void groupsTapped();
    void willStartRecording();

    // --- Count-in and note repeat ---
    void processCountIn();
    void displayNoteRepeatWidget(const foundation::Notification& note);
    void updateNoteRepeatWidget(const foundation::Notification& note);

    // DVInputNavigationDelegate
    int numberOfScreensForInputNavigation() override;
    ui::Ref<DVBaseInputViewController> controllerForInputNavigationAtIndex(int index) override;
    ui::Ref<DVInputPatternEditController> patternEditViewForInputNavAtIndex(int index) override;
    double heightOfGroupBar() override;
    double heightOfArranger() override;
    void didLoadData() override;
    void inputNavigationDidNavigate(DVInputNavigationViewController& navigation, std::int64_t from,
                                    std::int64_t to) override;

    // DVGroupButtonsPanelDelegate
    bool groupViewTryToCallGroup(DVGroupButtonsPanelViewController& panel, int group,
                                 int previousGroup) override;
    void groupDidPress(int group, int previousGroup) override;
    void groupStartModeSelectAnimation(int group) override;
    void groupStopModeSelectAnimation() override;

    // DVModeSelectDelegate
    void modeSelectDidSelectPads(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectKeys(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectStream(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectSave(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectColorIndex(int colorIndex) override;
    void modeSelectShouldClose(DVModeSelectViewController& popup) override;
    void closeModeSelect();

    // Save dialogs
    void didSaveKit() override { updateInputModeView(); }
    void didSaveInstrument() override { updateInputModeView(); }

    // DVUndoRedoViewDelegate (zones, states and images from DVUndoStripAnswers)
    void performUndo() override;
    void performRedo() override;
    void performClear() override;

    // --- For the root and the tests ---
    DVInputNavigationViewController& inputNavigationView() const { return *m_navigation; }
    DVSceneTimelineViewController& sceneTimelineView() const { return *m_timeline; }
    const std::vector<ui::Ref<DVBaseInputViewController>>& inputViews() const { return m_inputViews; }
    const std::vector<ui::Ref<DVPatternEditMenuViewController>>& patternEditViews() const
    {
        return m_patternEditViews;
    }
    bool isSwitchingInputView() const { return m_isSwitchingInputView; }
    DVModeSelectViewController* modeSelectView() const { return m_modeSelect.get(); }
    bool isModeSelectShown() const { return m_isModeSelectShown; }
    ui::ImageView& countInImage() const { return *m_ivCountIn; }
    std::int64_t countInPos() const { return m_iCountInPos; }
    const std::vector<ui::Ref<DVNoteRepeatWidget>>& noteRepeatWidgets() const { return m_noteRepeatWidgets; }
    bool timelineWasDown() const { return m_timelineWasDown; }
    ui::View* timelineInteraction4S() const { return m_timelineInteraction4S.get(); }
    DVTouchForwardView* inputNavigationInteraction4S() const { return m_inputNavigationInteraction4S.get(); }
    DVTouchForwardView* groupInteraction4S() const { return m_groupInteraction4S.get(); }
    const DVSaveKitDialog* saveKitDialog() const { return m_saveKitDialog.get(); }
    const DVSaveInstrumentDialog* saveInstrumentDialog() const { return m_saveInstrumentDialog.get(); }
    ui::ImageView& lightDividerBottom() const { return *m_lightDividerBottom; }
    ui::ImageView& shadowDividerBottom() const { return *m_shadowDividerBottom; }

private:
    static void build(ui::LayoutContext& ctx, MainView& owner);
    void selectMode(int target);
    // A group's menu, set up and loaded.
    ui::Ref<DVPatternEditMenuViewController> makePatternEditForGroup(int group, int mode) const;
    DVBaseInputViewController* shownPage() const;
    ui::View& popupHost();
    void setCatchers(bool timeline, bool pagerAndGroups);

    MainViewHooks m_hooks;
    DVAppShell* m_shell = nullptr;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
    ui::Ref<ui::ImageView> m_ivCountIn;
    std::int64_t m_iCountInPos = -1;
    ui::Ref<DVInputNavigationViewController> m_navigation;
    std::vector<ui::Ref<DVBaseInputViewController>> m_inputViews;
    std::vector<ui::Ref<DVPatternEditMenuViewController>> m_patternEditViews;
    bool m_isSwitchingInputView = false;
    ui::Ref<DVModeSelectViewController> m_modeSelect;
    bool m_isModeSelectShown = false;
    std::vector<ui::Ref<DVNoteRepeatWidget>> m_noteRepeatWidgets;
    std::shared_ptr<DVSaveKitDialog> m_saveKitDialog;
    std::shared_ptr<DVSaveInstrumentDialog> m_saveInstrumentDialog;
    ui::Ref<DVGroupButtonsPanelViewController> m_groupButtons;
    ui::Ref<DVSceneTimelineViewController> m_timeline;
    bool m_timelineWasDown = false;
    ui::Ref<ui::View> m_timelineInteraction4S;
    ui::Ref<DVTouchForwardView> m_inputNavigationInteraction4S;
    ui::Ref<DVTouchForwardView> m_groupInteraction4S;
    ui::Ref<ui::ImageView> m_topLine, m_bottomLine, m_shadowDividerTop, m_lightDividerTop,
        m_shadowDividerBottom, m_lightDividerBottom;
    ui::Rect m_initFrame;
    bool m_tall = true;
};
