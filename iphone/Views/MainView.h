#pragma once
// The phone's performance view: the scene timeline along the top, the four groups' input pages in a pager
// with each group's pattern-edit menu beneath its page, the undo strip (swiped to undo or redo) between the
// pager and the group buttons (a sideways drag on the group buttons works it too), the group buttons with the
// mode-select popup they open, the count-in number while a recording counts in, and a note-repeat indicator
// over each finger that sets a rate by pressure. What it does with the pages, the group buttons and their
// popup, and the undo strip is the groups' panel's (DVGroupPagesPanel); it adds a pattern-edit menu for each
// page and tells its root, which owns it, after every group switch and mode change.
//
// On the short phone the timeline hangs mostly above the edge: a long press on it drops it, and the first
// touch on the pads or the group buttons raises it again (the touch still plays). Transparent catchers over
// the three decide which of them takes the next touch. Main thread only.
#include "Common/Views/Performance/DVGroupPagesPanel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <vector>

class DVNoteRepeatWidget;
class DVPatternEditMenuViewController;
class DVSceneTimelineViewController;
class DVTouchForwardView;
class RootViewController;
namespace ui {
class LayoutContext;
}

class MainView : public DVGroupPagesPanel
{
public:
    static constexpr const char* kLayoutName = "MainView";
    static constexpr double kCountInInterval = 0.01;
    static constexpr double kTimelineSlide = 0.25;
    static constexpr double kTimelineShadow = 0.4;
    static constexpr double kIndicatorFade = 0.15;
    static constexpr ui::Size kIndicatorSize{62, 63};
    static constexpr double kTallHeight = 482;
    static constexpr double kGroupBarHeight = 44;
    // The undo strip over the pager's lower band, just above the group buttons.
    static constexpr double kUndoStripHeight = 40;
    static constexpr const char* kBlankKit = "Blank Kit.dvlgrp";

    // `shell` (not owned): the application the panel reaches the program through. `root` owns the view.
    MainView(DVAppShell& shell, RootViewController* root);
    ~MainView() override;
    static void registerLayout();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // --- What the root asks (and reload, after a project load) ---
    virtual void openPatternEdit(bool open, bool animated);
    bool isPatternEditOpen() const;
    virtual void resetNotesOnCurrentInputView();
    void dismissPadsShortcutView();
    void selectPadIndexOnCurrentInputView(int pad);
    // The sample quick action: the group selected, played as pads with the blank kit.
    void appShortcutScrollInputViewToGroup(int group);
    void showBottomDivider();
    void hideBottomDivider();

    // A new pattern-edit menu for a mode; a mode outside pads, keys and audio input gets the pads one, so
    // that the pager always has four.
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

    // DVInputNavigationDelegate: each page's pattern-edit menu, and the pager's bands.
    ui::Ref<DVInputPatternEditController> patternEditViewForInputNavAtIndex(int index) override;
    double heightOfGroupBar() override;
    double heightOfArranger() override;

    // --- For the root and the tests ---
    DVSceneTimelineViewController& sceneTimelineView() const { return *m_timeline; }
    const std::vector<ui::Ref<DVPatternEditMenuViewController>>& patternEditViews() const
    {
        return m_patternEditViews;
    }
    ui::ImageView& countInImage() const { return *m_ivCountIn; }
    std::int64_t countInPos() const { return m_iCountInPos; }
    const std::vector<ui::Ref<DVNoteRepeatWidget>>& noteRepeatWidgets() const { return m_noteRepeatWidgets; }
    bool timelineWasDown() const { return m_timelineWasDown; }
    ui::View* timelineInteraction4S() const { return m_timelineInteraction4S.get(); }
    DVTouchForwardView* inputNavigationInteraction4S() const { return m_inputNavigationInteraction4S.get(); }
    DVTouchForwardView* groupInteraction4S() const { return m_groupInteraction4S.get(); }
    ui::ImageView& lightDividerBottom() const { return *m_lightDividerBottom; }
    ui::ImageView& shadowDividerBottom() const { return *m_shadowDividerBottom; }
    // Whether the undo strip takes a touch at `p` (in the strip): not where the pager shows a page or a
    // menu's control under it.
    bool undoStripTakesTouch(const ui::View& strip, ui::Point p);

protected:
    std::string keysLayoutName() const override;
    void didMakePage(int group, int mode) override;
    void didActivateGroup(int group) override;
    void didPressGroup() override;
    void didSelectMode() override;
    ui::Rect modeSelectFrame(const ui::View& host) const override;

private:
    // The layout check's panel: no root and no shell, and it never loads.
    explicit MainView(LayoutOnly);
    static void build(ui::LayoutContext& ctx, MainView& owner);
    RootViewController& root() const;
    // The parts of viewDidLoad: the timeline with its catcher, the group buttons, the pager and the strip.
    void loadTimeline();
    void loadGroupButtons();
    void loadPagerAndUndoStrip();
    // A group's menu, set up and loaded.
    ui::Ref<DVPatternEditMenuViewController> makePatternEditForGroup(int group, int mode) const;
    // Over the pager's lower band, ending at the group buttons, the view's width.
    ui::Rect undoStripFrame();
    void setCatchers(bool timeline, bool pagerAndGroups);

    RootViewController* m_root = nullptr;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
    ui::Ref<ui::ImageView> m_ivCountIn;
    std::int64_t m_iCountInPos = -1;
    std::vector<ui::Ref<DVPatternEditMenuViewController>> m_patternEditViews;
    std::vector<ui::Ref<DVNoteRepeatWidget>> m_noteRepeatWidgets;
    ui::Ref<DVSceneTimelineViewController> m_timeline;
    bool m_timelineWasDown = false;
    ui::Ref<ui::View> m_timelineInteraction4S;
    ui::Ref<DVTouchForwardView> m_inputNavigationInteraction4S;
    ui::Ref<DVTouchForwardView> m_groupInteraction4S;
    ui::Ref<ui::ImageView> m_topLine, m_bottomLine, m_shadowDividerTop, m_lightDividerTop,
        m_shadowDividerBottom, m_lightDividerBottom;
    ui::Rect m_initFrame;
    bool m_tall = true;         // from the build: a phone taller than the short one
    double m_screenWidth = 0;   // from the build: the pager's square side
    double m_indicatorLift = 0; // from the build: a note-repeat indicator's height above the finger
};
