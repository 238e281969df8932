#pragma once
// The pattern tool of one group: choose which of the group's four patterns the scene plays (or none),
// delete one, set its length, clear or double it, switch the pads and keys into the erase, mute or step
// mode, undo, redo and jump in the undo history. The tablet shows the commands as a grouped table laid out
// by the group's mode; phones show them as buttons, one layout per group mode and screen width. The engine
// does the editing; this screen decides what is offered when, and the order of each command's side
// effects. On phones it is the panel the input pager slides up beneath each group's page. Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Controls/DVPatternEditButton.h"
#include "Common/Views/Input/InputNavigation/DVInputPatternEditController.h"
#include "Common/Views/Performance/DVHistoryViewController.h"
#include "Common/Views/Performance/DVPatternLengthViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/TableView.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DVAnimatedSwitch;
class DVPatternEditCell;
class DVPatternEditScrollView;
class DVPatternSelectButton;

class DVPatternEditMenuViewController : public DVInputPatternEditController,
                                        public DVPatternEditButtonDelegate,
                                        public DVPatternLengthDelegate,
                                        public DVHistoryDelegate,
                                        private ui::TableViewDataSource,
                                        private ui::TableViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVPatternEditMenuViewController";
    enum Item : int {
        kLength = 0,
        kClear = 1,
        kDouble = 2,
        kErase = 3,
        kMute = 4,
        kUndo = 5,
        kRedo = 6,
        kHistory = 7,
        kStepMode = 8,
    };
    // One command: its title, icon and arrow, whether it is enabled, and the table row showing it.
    struct ItemRecord
    {
        DVPatternEditCell* cell = nullptr; // not owned; set when the row is made
        std::string title;
        std::string icon;
        bool arrow = false;
        bool enabled = true;
    };
    static constexpr double kSubMenuSlide = 0.25;
    // How long a command row stays lit before it deselects.
    static constexpr double kCommandRowHold = 0.02;
    static constexpr double kTabletContentHeight = 470;

    // The phone layout of a group mode: "DVPatternEditMenuViewControllerPads", "...Keys" or "...Recorder".
    // Its buttons follow the width of the phone it is built on (the "6" and "6Plus" names build the same).
    static std::string phoneLayoutName(int groupMode);

    // `shell` (not owned): a recording stops through it, so the toolbar follows.
    DVPatternEditMenuViewController(DVAppShell& shell, std::string layoutName, int groupMode);
    explicit DVPatternEditMenuViewController(DVAppShell& shell, std::string layoutName = kLayoutName)
        : DVPatternEditMenuViewController(shell, std::move(layoutName), -1)
    {}
    ~DVPatternEditMenuViewController() override;

    static void registerLayout();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Set-up by the hosts.
    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int group) { groupIndex_ = group; }
    int groupMode() const { return groupMode_; }
    void setGroupMode(int mode);
    void setGroupModeNoUpdate(int mode) override { groupMode_ = mode; }
    void setNeedsLoadHistoryOnStart(bool on) { needsLoadHistoryOnStart = on; }
    // Where the sub-menus go on phones (the root view's area between the toolbars and the timeline); by
    // default over the menu itself.
    void setSubMenuHost(ui::View* parent, ui::Rect area)
    {
        m_subMenuParent = parent;
        m_subMenuArea = area;
    }

    // Commands.
    void patternEditButtonTouchEnd(int tag) override;
    void clickPatternLength();
    void clickClear();
    void clickDouble();
    void clickUndo();
    void clickRedo();
    void clickHistory();
    void clickEraseBtn();
    void clickMuteBtn();
    void clickStepMode();
    void clickErase(ui::IndexPath row);
    void clickMute(ui::IndexPath row);
    void clickStepMode(ui::IndexPath row);
    void clickPatternBtn(ui::Control& button);
    void selectPattern(int index);
    void deletePattern();
    void changeNoPatternSwitch();

    // State.
    void updateButtonStates();
    void updatePatternButtons();
    void updateLengthButton();
    void updateUndoRedoButtons();
    void updateEraseAndMuteTitles();
    void updateNoteStateForIndex(int index);
    void updateActiveNoteStates();
    void updateAllNoteStates();
    void refreshSubviews();
    void refresh();
    void clearCellsOverlay();

    // Sub-menus.
    void showPatternLengthWithLength(int bars);
    void showHistory();
    void hidePatternLength();
    void hideHistory();
    void closeSubMenus() override;
    void patternLengthShouldClose() override;
    void historyShouldClose() override;

    // What the menu shows (tests and the hosts).
    const std::array<ItemRecord, 9>& tableData() const { return tableData_; }
    ui::TableView* tableView() const { return tableView_.get(); }
    DVPatternEditButton* itemButton(int item) const
    {
        return itemButtons_[static_cast<std::size_t>(item)].get();
    }
    DVPatternSelectButton* patternButton(int index) const
    {
        return patternBtnArray[static_cast<std::size_t>(index)].get();
    }
    ui::Button* patternDeleteBtn() const { return patternDeleteBtn_.get(); }
    ui::Label* selectedPatternLabel() const { return selectedPatternLabel_.get(); }
    DVAnimatedSwitch* noPatternSwitch() const { return noPatternSwitch_.get(); }
    DVPatternEditScrollView* containerScrollView() const { return containerScrollView_.get(); }
    DVPatternLengthViewController* patternLengthView() const { return patternLengthView_.get(); }
    DVHistoryViewController* historyView() const { return historyView_.get(); }
    const std::string& patternLengthText() const { return patternLengthText_; }
    // The items of each table section in the menu's group mode.
    std::vector<std::vector<int>> sections() const;
    ui::IndexPath pathForItem(int item) const;

    struct PhoneMetrics;
    struct TableMetrics;

private:
    DVPatternEditMenuViewController(LayoutOnly, std::string layoutName, int groupMode);
    static void buildTablet(ui::LayoutContext& ctx, DVPatternEditMenuViewController& owner);
    static void buildPhone(ui::LayoutContext& ctx, DVPatternEditMenuViewController& owner,
                           const PhoneMetrics& m);
    void buildHeader(ui::LayoutContext& ctx, ui::View& parent, double width, double& y);
    void configureButtons();
    void observe();
    void observeAppearance();
    void forgetAppearance();
    void stopRecording();
    bool isSelectedGroup() const;
    int itemAt(ui::IndexPath path) const;
    void setItemEnabled(int item, bool enabled);
    void setItemTitle(int item, const std::string& title);
    void setItemSufix(int item, const std::string& sufix);
    void selectRow(int item, bool animated);
    void deselectRow(int item, bool animated);
    void deselectEraseAndMute();
    void allModesOff();
    void reportShortcut(const char* name);
    void slideIn(ui::ViewController& sub);
    void slideOut(ui::Ref<ui::ViewController> sub, std::function<void()> done);

    // ui::TableViewDataSource, ui::TableViewDelegate.
    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override;
    std::optional<double> heightForRow(ui::TableView&, ui::IndexPath path) override;
    std::optional<double> heightForHeader(ui::TableView&, int) override;
    std::optional<double> heightForFooter(ui::TableView&, int) override { return 1; }
    ui::Ref<ui::View> viewForHeader(ui::TableView&, int) override;
    ui::Ref<ui::View> viewForFooter(ui::TableView&, int) override;
    void didSelectRow(ui::TableView& table, ui::IndexPath path) override;
    void didDeselectRow(ui::TableView& table, ui::IndexPath path) override;

    std::array<ItemRecord, 9> tableData_;
    int groupMode_;
    int groupIndex_ = 0;
    std::array<ui::Ref<DVPatternSelectButton>, 4> patternBtnArray;
    ui::Ref<ui::Button> patternDeleteBtn_;
    ui::Ref<ui::Label> selectedPatternLabel_, titleLabel_;
    ui::Ref<DVAnimatedSwitch> noPatternSwitch_;
    ui::Ref<DVPatternEditScrollView> containerScrollView_;
    ui::Ref<ui::TableView> tableView_;
    std::array<ui::Ref<DVPatternEditButton>, 9> itemButtons_;
    ui::Ref<DVPatternLengthViewController> patternLengthView_;
    ui::Ref<DVHistoryViewController> historyView_;
    std::string patternLengthText_;
    // The device the menu was built for: the tablet's one menu follows the selected group and slides its
    // sub-menus in over itself; a phone's closes them when it goes. And what the build kept for later: the
    // rows' letter spacing, the table's section gaps and overlays, and the phone buttons' width class.
    ui::DeviceProfile m_profile;
    double m_rowTextKern = 0;
    double m_headerHeight = 13;
    bool m_modeRowOverlay = false;
    bool m_extraWide = false; // the phone layout's screen class (see PhoneMetrics)
    bool needsLoadHistoryOnStart = false;
    bool patternLengthAnimating = false;
    ui::View* m_subMenuParent = nullptr;
    std::optional<ui::Rect> m_subMenuArea;
    DVAppShell* m_shell = nullptr;
    foundation::TimerId m_rowHoldTimer = foundation::kInvalidTimerId;
    bool m_switchActionSilenced = false;
};
