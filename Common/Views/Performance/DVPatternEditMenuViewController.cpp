/*
 * Builds the pattern edit menu as a table on the tablet or as rows of buttons on phones, and keeps
 * it in step with the session. Both forms draw on tableData_, one record per item, and share the
 * erase, mute and step modes with other code through DVPatternEditState. A layout builder makes
 * the views, viewDidLoad subscribes to notifications and configures the buttons, and notifications
 * then lead to the refresh methods. Row taps arrive in didSelectRow, which switches a mode or runs
 * a command. groupMode_ decides which rows exist, so it has to be set before the table is
 * reloaded.
 */
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/DVColorConsts.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Controls/DVPatternEditCell.h"
#include "Common/Views/Controls/DVPatternSelectButton.h"
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"
#include "Common/Views/Input/Pads/DVPadsStepViewController.h"
#include "Common/Views/Performance/DVPatternEditScrollView.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kMenuWidth = 320;
constexpr double kTabletHeight = 700;
constexpr double kRowHeight = 44;
constexpr double kMenuRowGap = 1;
constexpr double kGroupGap = 8;
constexpr double kHistoryBottomMargin = 44;
constexpr double kStepIconWidth = 138;
constexpr double kTitleKern = 0.7;
// In the order of the group modes 0, 1 and 2. Each ends the name of one phone layout, and
// configureButtons looks for Keys in that name.
constexpr const char* kModeNames[] = {"Pads", "Keys", "Recorder"};

// Changes the first match only, and returns a name without one as it is. For the step row's
// highlighted icon, MenuPatternEditStepMode.png becomes MenuPatternEditStepModeSelected.png.
std::string replaced(std::string s, const std::string& from, const std::string& to)
{
    if (const auto at = s.find(from); at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

SessionMgr* session()
{
    return g_sessionMgr;
}

DVPatternEditState& modes()
{
    return DVPatternEditState::shared();
}

} // namespace

// A phone layout: the rows of buttons per group mode (items side by side in a row) and the backgrounds
// by screen class.
struct DVPatternEditMenuViewController::PhoneMetrics
{
    // The group mode whose buttons are built, which is also the index into kModeNames.
    int mode;
    bool extraWide; // the 414-point phone; the 320- and 375-point ones share the other layout
};

// The tablet's table: its sections' gaps, and the erase and mute rows drawn under an overlay.
struct DVPatternEditMenuViewController::TableMetrics
{
    double headerHeight;
    bool modeRowOverlay;
};

namespace {
constexpr DVPatternEditMenuViewController::TableMetrics kTabletTable{13, true};
// The table on a phone's profile (the layout check, the tests).
constexpr DVPatternEditMenuViewController::TableMetrics kPhoneTable{6, false};
} // namespace

std::string DVPatternEditMenuViewController::phoneLayoutName(int groupMode)
{
    // The clamp keeps the index inside kModeNames: an undecided mode of -1 gives the pads layout,
    // and anything above 2 gives the recorder's.
    return std::string(kLayoutName) + kModeNames[std::clamp(groupMode, 0, 2)];
}

DVPatternEditMenuViewController::DVPatternEditMenuViewController(DVAppShell& shell, std::string layoutName,
                                                                 int groupMode)
    : DVPatternEditMenuViewController(LayoutOnly{}, std::move(layoutName), groupMode)
{
    // Set after the layout-only constructor has run; menus made by the layout registry have no
    // shell.
    m_shell = &shell;
}

DVPatternEditMenuViewController::DVPatternEditMenuViewController(LayoutOnly, std::string layoutName,
                                                                 int groupMode)
    : DVInputPatternEditController(std::move(layoutName)), groupMode_(groupMode)
{
    registerLayout();
    // The order has to match the item constants, which index these records, the buttons and the
    // outlet names alike. The two flags are the arrow and the enabled state; Undo and Redo start
    // disabled until updateUndoRedoButtons has looked at the undo list.
    tableData_ = {{
        {nullptr, "Pattern Length", "MenuPatternEditPatternLength.png", true, true},
        {nullptr, "Clear", "MenuPatternEditClear.png", false, true},
        {nullptr, "Double", "MenuPatternEditDouble.png", false, true},
        {nullptr, "Erase", "MenuPatternEditErase.png", false, true},
        {nullptr, "Mute", "MenuPatternEditMute.png", false, true},
        {nullptr, "Undo", "MenuPatternEditUndo.png", false, false},
        {nullptr, "Redo", "MenuPatternEditRedo.png", false, false},
        {nullptr, "History", "MenuPatternEditHistory.png", true, true},
        {nullptr, "", "MenuPatternEditStepMode.png", false, true},
    }};
}

DVPatternEditMenuViewController::~DVPatternEditMenuViewController()
{
    // Comes first, so that no notification sent during the rest of the teardown reaches this
    // object. Some of the observers capture this directly and not weakly, so they must not outlast
    // it.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_rowHoldTimer != foundation::kInvalidTimerId)
        foundation::RunLoop::main().invalidateTimer(m_rowHoldTimer);
    // The table holds plain pointers back to the menu and is reference counted, so it may live on
    // after the menu.
    if (tableView_) {
        tableView_->dataSource = nullptr;
        tableView_->setDelegate(nullptr);
    }
    closeSubMenus();
    // The modes are shared state that outlives the menu; left on, they would stay active with no
    // menu to end them.
    modes().setStepMode(false);
    modes().setEraseMode(false);
    modes().setMuteMode(false);
}

// ---- layouts ----

void DVPatternEditMenuViewController::registerLayout()
{
    // Runs once, at the first menu made or the first direct call, as the initialiser of a static
    // local does.
    static const bool registered = [] {
        const std::vector<std::string> common{
            "patternSelect1",  "patternSelect2",      "patternSelect3",
            "patternSelect4",  "patternDeleteBtn",    "selectedPatternLabel",
            "noPatternSwitch", "containerScrollView", "titleLabel"};
        std::vector<std::string> tablet = common;
        tablet.push_back("tableView");
        const auto layoutOnly = [](const std::string& name) -> ui::Ref<ui::ViewController> {
            return ui::Ref<DVPatternEditMenuViewController>(
                new DVPatternEditMenuViewController(LayoutOnly{}, name, -1));
        };
        ui::layouts().add<DVPatternEditMenuViewController>(
            kLayoutName, &DVPatternEditMenuViewController::buildTablet, tablet, layoutOnly);
        // A phone's buttons follow its width whichever of a mode's names is asked for.
        for (int mode = 0; mode < 3; ++mode) {
            std::vector<std::string> phone = common;
            // The erase, mute and step buttons are not listed, because they depend on the mode:
            // the keys layout has Erase alone and the recorder's has none of the three.
            phone.insert(phone.end(), {"lengthButton", "clearButton", "doubleButton", "undoButton",
                                       "redoButton", "historyButton"});
            // Only the 6Plus entry is extra wide; the others share the layout that puts two items
            // in a row.
            ui::layouts().addFollowingDevice<DVPatternEditMenuViewController, PhoneMetrics>(
                std::string(kLayoutName) + kModeNames[mode], {"", "6", "6Plus"},
                {{"", {mode, false}}, {"5", {mode, false}}, {"6", {mode, false}}, {"6Plus", {mode, true}}},
                &DVPatternEditMenuViewController::buildPhone, phone, layoutOnly);
        }
        return true;
    }();
    (void)registered;
}

void DVPatternEditMenuViewController::buildHeader(ui::LayoutContext& ctx, ui::View& parent, double width,
                                                  double& y)
{
    // y comes in as the top of the header and goes out as the top of what follows. The steps are
    // 34, 64 and 41, so a header that starts at 6 leaves the rows or the table to start at 145.
    auto& title = ctx.outlet("titleLabel", titleLabel_, ui::make<ui::Label>(ui::Rect(0, y, width, 30)));
    title.setText("Pattern Edit");
    title.setTextAlignment(ui::TextAlignment::Center);
    title.setFont(ui::Font::named("HelveticaNeue", 15));
    title.setTextColor(UIColorDVAdditional::textViewHeaderColor());
    parent.addSubview(titleLabel_);
    y += 34;
    // Four equal buttons with 10 points at the sides and 8 between them, rounded down to whole
    // points. A width of 320 gives (320 - 20 - 24) / 4 = 69, with the buttons at x 10, 87, 164 and
    // 241.
    const double slot = std::floor((width - 20 - 3 * 8) / 4);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "patternSelect" + std::to_string(i + 1);
        auto& b = ctx.outlet(
            name, patternBtnArray[static_cast<std::size_t>(i)],
            ui::make<DVPatternSelectButton>(ctx.profile(), ui::Rect(10 + i * (slot + 8), y, slot, 56)));
        // The tag is the pattern index that clickPatternBtn selects and updatePatternButtons
        // compares, so it has to count from 0 while the spoken label counts from 1.
        b.tag = i;
        b.accessibilityLabel = "Pattern " + std::to_string(i + 1);
        b.addTarget(ui::action(this, &DVPatternEditMenuViewController::clickPatternBtn), ui::kTouchUpInside);
        parent.addSubview(patternBtnArray[static_cast<std::size_t>(i)]);
    }
    y += 64;
    // The label, Delete and the switch share one line. At 320 points they span 10 to 180, 180 to
    // 244 and 250 to 310. The switch gets its action later, in viewDidLoad.
    auto& label = ctx.outlet("selectedPatternLabel", selectedPatternLabel_,
                             ui::make<ui::Label>(ui::Rect(10, y, width - 150, 31)));
    label.setFont(ui::Font::named("HelveticaNeue", 15));
    parent.addSubview(selectedPatternLabel_);
    auto& del = ctx.outlet("patternDeleteBtn", patternDeleteBtn_,
                           ui::make<ui::Button>(ui::Rect(width - 140, y, 64, 31)));
    del.setTitle("Delete", ui::kStateNormal);
    del.setTitleFont(ui::Font::named("HelveticaNeue", 15));
    del.accessibilityLabel = "Delete";
    del.addTarget(ui::action(this, &DVPatternEditMenuViewController::deletePattern), ui::kTouchUpInside);
    parent.addSubview(patternDeleteBtn_);
    auto& sw = ctx.outlet("noPatternSwitch", noPatternSwitch_,
                          ui::make<DVAnimatedSwitch>(ui::Rect(width - 70, y, 60, 31)));
    sw.accessibilityLabel = "No Pattern";
    parent.addSubview(noPatternSwitch_);
    y += 41;
}

void DVPatternEditMenuViewController::buildTablet(ui::LayoutContext& ctx,
                                                  DVPatternEditMenuViewController& owner)
{
    // The tablet's left panel; a phone profile (the layout check) gets it at its own height.
    owner.m_profile = ctx.profile();
    const TableMetrics rows =
        ui::variantMetrics<TableMetrics>(ctx.profile(), ui::tabletAndPhones(kTabletTable, kPhoneTable));
    owner.m_headerHeight = rows.headerHeight;
    owner.m_modeRowOverlay = rows.modeRowOverlay;
    // A screen lower than 700 points limits the panel. At the full 700 the table gets the 555
    // points below the header.
    const double height = std::min(kTabletHeight, ctx.profile().bounds().height());
    auto root = ui::make<ui::View>(ui::Rect(0, 0, kMenuWidth, height));
    root->setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    auto& scroll = ctx.outlet("containerScrollView", owner.containerScrollView_,
                              ui::make<DVPatternEditScrollView>(root->bounds()));
    scroll.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(owner.containerScrollView_);
    double y = 6;
    owner.buildHeader(ctx, scroll, kMenuWidth, y);
    auto& table = ctx.outlet("tableView", owner.tableView_,
                             ui::make<ui::TableView>(ui::Rect(0, y, kMenuWidth, height - y)));
    table.setBackgroundColor(ui::Color::clear());
    // The rows' artwork draws their groups' edges and parting lines.
    table.separatorColor = std::nullopt;
    // Lets a mode row stay selected while a command row lights up beside it. A tap on a selected
    // row then arrives as a deselection, which didDeselectRow uses to end the mode.
    table.allowsMultipleSelection = true;
    table.dataSource = &owner;
    table.setDelegate(&owner);
    owner.m_rowTextKern = DVPatternEditButton::textKern(ctx.profile());
    scroll.addSubview(owner.tableView_);
    owner.setView(root);
}

void DVPatternEditMenuViewController::buildPhone(ui::LayoutContext& ctx,
                                                 DVPatternEditMenuViewController& owner,
                                                 const PhoneMetrics& m)
{
    owner.m_profile = ctx.profile();
    owner.m_extraWide = m.extraWide;
    const ui::Size screen = ctx.profile().bounds().size;
    auto root = ui::make<ui::View>(ui::Rect({0, 0}, screen));
    root->setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    root->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    auto& scroll = ctx.outlet("containerScrollView", owner.containerScrollView_,
                              ui::make<DVPatternEditScrollView>(root->bounds()));
    scroll.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(owner.containerScrollView_);
    const double W = screen.width;
    double y = 6;
    owner.buildHeader(ctx, scroll, W, y);

    // Rows of items side by side, groups of rows apart; the screen class decides how the modes and the
    // history commands share rows. No row holds more than two: a third of a 320-point screen has no room
    // for an icon and its title (Step Edit's icon carries its title and is wider still).
    std::vector<std::vector<std::vector<int>>> groups;
    // Three levels: groups, their rows, and the items in a row. Length and the Clear and Double
    // pair come first in all the modes.
    groups.push_back({{kLength}, {kClear, kDouble}});
    std::vector<std::vector<int>> editRows, historyRows;
    const bool pads = m.mode == 0, keys = m.mode == 1;
    // The narrower phones pair Erase with Mute and Undo with Redo. The extra-wide phone gives each
    // of them a full row, which is why configureButtons picks other backgrounds for it.
    if (!m.extraWide) {
        if (pads) editRows = {{kStepMode}, {kErase, kMute}};
        if (keys) editRows = {{kErase}};
        historyRows = {{kUndo, kRedo}, {kHistory}};
    } else {
        if (pads) editRows = {{kStepMode}, {kErase}, {kMute}};
        if (keys) editRows = {{kErase}};
        historyRows = {{kUndo}, {kRedo}, {kHistory}};
    }
    // The recorder has no mode items. Skipping its empty group avoids a second gap of 8 points.
    if (!editRows.empty()) groups.push_back(editRows);
    groups.push_back(historyRows);
    // Indexed by item, so the order has to be that of the item constants and tableData_.
    static const char* const kOutlets[] = {"lengthButton", "clearButton",   "doubleButton",
                                           "eraseButton",  "muteButton",    "undoButton",
                                           "redoButton",   "historyButton", "stepModeButton"};
    for (const auto& group : groups) {
        for (const auto& row : group) {
            // The items of a row share the width inside the 10-point margins: at 320 points a pair
            // gets 150 each, at x 10 and 160.
            const double w = (W - 20) / static_cast<double>(row.size());
            for (std::size_t i = 0; i < row.size(); ++i) {
                const int item = row[i];
                auto& b = ctx.outlet(
                    kOutlets[item], owner.itemButtons_[static_cast<std::size_t>(item)],
                    DVPatternEditButton::create(ctx.profile(),
                                                ui::Rect(10 + w * static_cast<double>(i), y, w, kRowHeight)));
                b.tag = item;
                scroll.addSubview(owner.itemButtons_[static_cast<std::size_t>(item)]);
            }
            // A row takes 45 points with its gap, and a group adds 8. On a narrower phone in pads
            // mode the groups start at 145, 243 and 341, and History ends at 430.
            y += kRowHeight + kMenuRowGap;
        }
        y += kGroupGap;
    }
    owner.setView(root);
}

// ---- load and appearance ----

void DVPatternEditMenuViewController::viewDidLoad()
{
    UILabelDVAdditional::setTextWithKern(*titleLabel_, titleLabel_->text(), kTitleKern);
    containerScrollView_->delaysContentTouches = false;
    // Left until now because weak_from_this gives nothing inside a constructor, and the observers
    // need it.
    observe();
    noPatternSwitch_->addTarget(ui::action(this, &DVPatternEditMenuViewController::changeNoPatternSwitch),
                                ui::kValueChanged);
    noPatternSwitch_->setTintType(1);
    // Has to run before groupMode_ is cleared below, since it reads the mode to choose the Erase
    // button's background.
    configureButtons();
    // setGroupMode ignores a mode equal to the current one. With -1 the first call goes through
    // and gives the pattern buttons and the table their mode.
    groupMode_ = -1;
    // The tablet's one menu serves the selected group; each phone page's menu keeps its own group.
    if (m_profile.isPad() && session()) groupIndex_ = session()->GetSelectedGroup();
    // On a phone page whose group is not selected this changes nothing; groupMode_ stays at -1
    // until a refresh comes while the group is selected.
    if (session()) setGroupMode(session()->GetGroupMode(session()->GetSelectedGroup()));
}

void DVPatternEditMenuViewController::configureButtons()
{
    // Backgrounds by screen class: extra-wide, the others.
    const bool extraWide = m_extraWide;
    auto pick = [extraWide](const char* extra, const char* other) { return extraWide ? extra : other; };
    // A menu made by the layout registry has mode -1, so the layout's name decides instead. In
    // keys mode Erase stands alone and needs the background with both edges.
    const bool keys = groupMode_ == 1 || (groupMode_ < 0 && layoutName().find("Keys") != std::string::npos);
    struct Config
    {
        int item;
        std::string background;
        bool arrow;
    };
    // The backgrounds follow the rows built in buildPhone. Undo, for example, is the top of a
    // column on the extra-wide phone and the left half of a pair elsewhere.
    const Config configs[] = {
        {kLength, "CellGroupBkgMiddle", true},
        {kClear, "CellGroupBkgLeftHalfRoundingDown", false},
        {kDouble, "CellGroupBkgRightHalfRoundingDown", false},
        {kErase, keys ? "CellGroupBkgSingle" : pick("CellGroupBkgTop", "CellGroupBkgLeftHalf"), false},
        {kMute, pick("CellGroupBkgBottom", "CellGroupBkgRightHalf"), false},
        {kUndo, pick("CellGroupBkgTop", "CellGroupBkgLeftHalf"), false},
        {kRedo, pick("CellGroupBkgMiddle", "CellGroupBkgRightHalf"), false},
        {kHistory, pick("CellGroupBkgBottom", "CellGroupBkgSingle"), true},
    };
    for (const Config& c : configs) {
        DVPatternEditButton* b = itemButtons_[static_cast<std::size_t>(c.item)].get();
        // The tablet has no buttons, and a phone has only those of its mode.
        if (b == nullptr) continue;
        const ItemRecord& r = tableData_[static_cast<std::size_t>(c.item)];
        b->configure(r.title, r.icon, c.background, c.arrow);
        b->setEnabled(r.enabled);
        b->setDelegate(this);
        b->bkgButton().accessibilityLabel = r.title;
    }
    if (DVPatternEditButton* step = itemButtons_[kStepMode].get()) {
        // Set up apart from the others because its wide icon carries the title. The title is
        // therefore empty, and the accessibility label has to be given by hand.
        step->configure("", "MenuPatternEditStepMode6.png", "CellGroupBkgSingle", false);
        step->extendIconWidthTo(kStepIconWidth);
        step->setEnabled(tableData_[kStepMode].enabled);
        step->setDelegate(this);
        step->bkgButton().accessibilityLabel = "Step Mode";
    }
}

void DVPatternEditMenuViewController::observe()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    // The observer holds the menu weakly and keeps it alive while the handler runs. The last
    // argument identifies the menu, so that the destructor can remove its observers together.
    auto on = [&](const char* name, void (DVPatternEditMenuViewController::*handler)()) {
        centre.addObserver(
            name,
            [weak = weak_from_this(), handler](const foundation::Notification&) {
                if (auto self = std::static_pointer_cast<DVPatternEditMenuViewController>(weak.lock()))
                    ((*self).*handler)();
            },
            this);
    };
    on(kDVScreenWillChange, &DVPatternEditMenuViewController::allModesOff);
    // Some names appear in more than one of these lists, and each entry adds its own observer.
    // After a step note change both the button states and the note marks are updated; after an
    // undo, the whole menu and the marks of all four patterns.
    for (const char* n : {sessionnote::kGroupButtonDidChange, sessionnote::kPatternHistoryPosDidChange,
                          kPatternStepModeNotesChanged})
        on(n, &DVPatternEditMenuViewController::updateButtonStates);
    for (const char* n : {sessionnote::kUndoPerformed, sessionnote::kRedoPerformed,
                          sessionnote::kSceneSelectedChanged, sessionnote::kTimelineRebuild})
        on(n, &DVPatternEditMenuViewController::refresh);
    for (const char* n :
         {sessionnote::kSelectedPatternDuplicated, sessionnote::kSequencerPatternLengthDidClear,
          sessionnote::kNotesRecorded, kPatternStepModeNotesChanged,
          sessionnote::kSequencerPatternLengthDidChange, sessionnote::kSeqPatLengthDidChangeDuringRecord})
        on(n, &DVPatternEditMenuViewController::updateActiveNoteStates);
    for (const char* n : {sessionnote::kUndoPerformed, sessionnote::kRedoPerformed})
        on(n, &DVPatternEditMenuViewController::updateAllNoteStates);
    // Step editing can be ended by other code, so the row and the button are cleared from the
    // notification and not just in clickStepMode.
    centre.addObserver(
        sessionnote::kPatternStepModeDidDeactivate,
        [this](const foundation::Notification&) {
            deselectRow(kStepMode, false);
            if (itemButtons_[kStepMode]) itemButtons_[kStepMode]->setSelected(false);
        },
        this);
    on(sessionnote::kSequencerDidStartRecording, &DVPatternEditMenuViewController::updateLengthButton);
    centre.addObserver(
        sessionnote::kPatternStepModeDidActivate,
        [this](const foundation::Notification&) {
            // Reads the mode rather than assuming it is on, so a mode already switched off again
            // does not light the button.
            if (itemButtons_[kStepMode]) itemButtons_[kStepMode]->setSelected(modes().stepMode());
        },
        this);
}

void DVPatternEditMenuViewController::observeAppearance()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    // Puts the work on the main queue, so it runs after the current notification has been
    // delivered. The weak reference is checked when the work runs, as the menu may be gone by
    // then.
    auto later = [weak = weak_from_this()](std::function<void(DVPatternEditMenuViewController&)> work) {
        foundation::dispatch::mainQueue().async([weak, work] {
            if (auto self = std::static_pointer_cast<DVPatternEditMenuViewController>(weak.lock()))
                work(*self);
        });
    };
    centre.addObserver(
        sessionnote::kSequencerPatternLengthDidChange,
        [later](const foundation::Notification&) { later([](auto& self) { self.updateButtonStates(); }); },
        this);
    centre.addObserver(
        sessionnote::kSequencerDidStartRecording,
        [later](const foundation::Notification&) {
            // Recording and the edit modes exclude one another: the modes end first, and the
            // button states are then worked out without them.
            later([](auto& self) {
                self.allModesOff();
                self.updateButtonStates();
            });
        },
        this);
    centre.addObserver(
        sessionnote::kSequencerDidStopRecording,
        [this, later](const foundation::Notification&) {
            // The note marks are updated at once. The tablet's full refresh waits for the next
            // turn of the main queue.
            updateActiveNoteStates();
            if (m_profile.isPad()) later([](auto& self) { self.refresh(); });
        },
        this);
}

void DVPatternEditMenuViewController::forgetAppearance()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    for (const char* n :
         {sessionnote::kSequencerPatternLengthDidChange, sessionnote::kSeqPatLengthDidChangeDuringRecord,
          sessionnote::kSequencerDidStartRecording, sessionnote::kSequencerDidStopRecording})
        centre.removeObserver(this, n);
}

void DVPatternEditMenuViewController::viewWillAppear(bool)
{
    // Erase and mute end whenever the menu comes up, while step editing is kept. The length text
    // is emptied here and filled again by updateButtonStates.
    modes().setEraseMode(false);
    modes().setMuteMode(false);
    patternLengthText_.clear();
    observeAppearance();
    updateButtonStates();
    if (needsLoadHistoryOnStart) {
        // Cleared before the panel opens, so the request is served once and a later appearance
        // shows the plain menu.
        needsLoadHistoryOnStart = false;
        showHistory();
    }
    // viewWillDisappear has dropped the pointers to the cells; the reload makes new ones, which
    // cellForRow records again.
    if (!m_profile.isPad() && tableView_) tableView_->reloadData();
}

void DVPatternEditMenuViewController::viewWillDisappear(bool)
{
    forgetAppearance();
    // These are plain pointers to cells the table owns. Cleared, they keep setItemTitle and the
    // like from writing to a cell that may have gone.
    for (ItemRecord& r : tableData_) r.cell = nullptr;
    // The tablet keeps its panels, so an open one is still there when the menu returns.
    if (!m_profile.isPad()) closeSubMenus();
}

void DVPatternEditMenuViewController::viewDidLayoutSubviews()
{
    for (auto& b : patternBtnArray) b->refreshLayout();
    const double width = view().bounds().width();
    if (m_profile.isPad()) {
        containerScrollView_->setContentSize({width, kTabletContentHeight});
        return;
    }
    // The scrolled height ends 44 points below the History button, the last one built. With the
    // button ending at 430 the content is 474 points high; without the button it is 0.
    double height =
        itemButtons_[kHistory] ? itemButtons_[kHistory]->frame().maxY() + kHistoryBottomMargin : 0;
    containerScrollView_->setContentSize({width, static_cast<double>(static_cast<float>(height))});
}

// ---- the table ----

std::vector<std::vector<int>> DVPatternEditMenuViewController::sections() const
{
    // The single source for the table's structure: the counts, paths, items and heights are
    // derived from it. An undecided mode of -1 gets the pads layout by way of the default case.
    switch (groupMode_) {
    case 1:
        return {{kLength, kClear, kDouble}, {kErase}, {kUndo, kRedo, kHistory}};
    case 2:
        return {{kLength, kClear, kDouble}, {kUndo, kRedo, kHistory}};
    default:
        return {{kLength, kClear, kDouble}, {kStepMode, kErase, kMute}, {kUndo, kRedo, kHistory}};
    }
}

ui::IndexPath DVPatternEditMenuViewController::pathForItem(int item) const
{
    // Searched anew for each call because a path depends on the mode: Undo is at section 2 in pads
    // mode but at section 1 in the recorder's. An item the mode lacks, such as Mute with keys,
    // gives -1, which selectRow and deselectRow test for.
    const auto s = sections();
    for (std::size_t sec = 0; sec < s.size(); ++sec)
        for (std::size_t row = 0; row < s[sec].size(); ++row)
            if (s[sec][row] == item) return {static_cast<int>(sec), static_cast<int>(row)};
    return {-1, -1};
}

int DVPatternEditMenuViewController::itemAt(ui::IndexPath path) const
{
    // The inverse of pathForItem. A path outside the current sections gives -1, so a tap that no
    // longer matches the rows is ignored by didSelectRow.
    const auto s = sections();
    if (path.section < 0 || path.section >= static_cast<int>(s.size())) return -1;
    const auto& rows = s[static_cast<std::size_t>(path.section)];
    return path.row >= 0 && path.row < static_cast<int>(rows.size())
               ? rows[static_cast<std::size_t>(path.row)]
               : -1;
}

int DVPatternEditMenuViewController::numberOfSections(ui::TableView&)
{
    return static_cast<int>(sections().size());
}

int DVPatternEditMenuViewController::numberOfRows(ui::TableView&, int section)
{
    const auto s = sections();
    return section < static_cast<int>(s.size())
               ? static_cast<int>(s[static_cast<std::size_t>(section)].size())
               : 0;
}

ui::Ref<ui::TableViewCell> DVPatternEditMenuViewController::cellForRow(ui::TableView& table,
                                                                       ui::IndexPath path)
{
    // The path has to lie within the counts given above, since the item is used as an index
    // without a test for -1.
    const int item = itemAt(path);
    ItemRecord& r = tableData_[static_cast<std::size_t>(item)];
    // Made new for each request, not reused, so nothing is left over from another row and the
    // setup below has to cover everything.
    auto cell = ui::make<DVPatternEditCell>();
    cell->setTextKern(m_rowTextKern);
    cell->adjustLocationRow(path.row, numberOfRows(table, path.section));
    // Stands after adjustLocationRow, so that it has the last word on the first row's background.
    // The phone's Length button uses a middle piece as well.
    if (path.section == 0 && path.row == 0) cell->setLocation(DVGroupedCellBackground::kMiddle);
    cell->setTitle(r.title);
    cell->setArrow(r.arrow);
    cell->setEnabled(r.enabled);
    cell->icon().setImage(ui::Image::named(r.enabled ? r.icon : replaced(r.icon, ".png", "Disabled.png")));
    if (item == kStepMode)
        cell->icon().setHighlightedImage(ui::Image::named(replaced(r.icon, ".png", "Selected.png")));
    if (item == kLength) cell->setSufix(patternLengthText_);
    if (m_modeRowOverlay && (item == kErase || item == kMute)) cell->setOverlay(true);
    cell->accessibilityLabel =
        item == kStepMode ? "Step Mode" : tableData_[static_cast<std::size_t>(item)].title;
    // Lets the setItem methods change a visible row without a reload. The table owns the cell, and
    // the newest cell made for an item replaces the earlier pointer.
    r.cell = cell.get();
    return cell;
}

std::optional<double> DVPatternEditMenuViewController::heightForRow(ui::TableView& table, ui::IndexPath path)
{
    // A lone row is 51 points, a third row 50, and the first row of a later section 49; the rest
    // are 48. In pads mode the last section's first row is 48 too, so its sections measure 48, 48,
    // 50, then 49, 48, 50, then 48, 48, 50.
    const int rows = numberOfRows(table, path.section);
    if (rows == 1) return 51;
    if (path.row == 2) return 50;
    if (path.row == 0 && path.section >= 1) return groupMode_ == 0 && path.section == 2 ? 48 : 49;
    return 48;
}

std::optional<double> DVPatternEditMenuViewController::heightForHeader(ui::TableView&, int)
{
    return m_headerHeight;
}

ui::Ref<ui::View> DVPatternEditMenuViewController::viewForHeader(ui::TableView&, int)
{
    return ui::make<ui::View>();
}

ui::Ref<ui::View> DVPatternEditMenuViewController::viewForFooter(ui::TableView&, int)
{
    return ui::make<ui::View>();
}

void DVPatternEditMenuViewController::didSelectRow(ui::TableView& table, ui::IndexPath path)
{
    const int item = itemAt(path);
    if (item < 0) return;
    // A disabled row takes no command, as a disabled button does.
    if (!tableData_[static_cast<std::size_t>(item)].enabled) {
        table.deselectRow(path, false);
        return;
    }
    // A command or step editing ends erase and mute first. For those two rows this step is left
    // out, because clickErase and clickMute are toggles: with the mode already cleared, they would
    // switch it on again.
    if (item != kErase && item != kMute) {
        modes().setEraseMode(false);
        modes().setMuteMode(false);
    }
    // Runs before the handlers, so that a prompt such as Press Pad to Erase Sequence is gone once
    // another item has been chosen.
    updateEraseAndMuteTitles();
    if (item == kErase) return clickErase(path);
    if (item == kMute) return clickMute(path);
    if (item == kStepMode) return clickStepMode(path);
    patternEditButtonTouchEnd(item);
    // The row lights for a moment, then deselects: a command row never stays selected.
    if (m_rowHoldTimer != foundation::kInvalidTimerId)
        foundation::RunLoop::main().invalidateTimer(m_rowHoldTimer);
    // The timer holds the table and the menu weakly, so a pending one keeps neither of them alive.
    std::weak_ptr<ui::TableView> weakTable =
        std::static_pointer_cast<ui::TableView>(table.shared_from_this());
    m_rowHoldTimer = foundation::RunLoop::main().scheduleTimer(
        kCommandRowHold, false, [weak = weak_from_this(), weakTable, path] {
            auto self = std::static_pointer_cast<DVPatternEditMenuViewController>(weak.lock());
            if (!self) return;
            // Marks the timer as spent, so that neither the next tap nor the destructor tries to
            // cancel it.
            self->m_rowHoldTimer = foundation::kInvalidTimerId;
            if (auto t = weakTable.lock()) t->deselectRow(path, false);
            self->deselectEraseAndMute();
        });
}

void DVPatternEditMenuViewController::didDeselectRow(ui::TableView&, ui::IndexPath path)
{
    // A tap on a lit mode row comes here. The mode is on at that point, so the toggle ends it.
    // Command rows need nothing when they lose their selection.
    switch (itemAt(path)) {
    case kErase:
        return clickErase(path);
    case kMute:
        return clickMute(path);
    case kStepMode:
        return clickStepMode(path);
    default:
        return;
    }
}

void DVPatternEditMenuViewController::selectRow(int item, bool animated)
{
    // Phones have no table, so the mode switches can call this there without effect.
    if (!tableView_) return;
    const ui::IndexPath p = pathForItem(item);
    if (p.section < 0) return;
    const auto selectedRows = tableView_->indexPathsForSelectedRows();
    // A row that is already selected is left alone, since the refresh methods call this again and
    // again while step editing is on.
    if (std::find(selectedRows.begin(), selectedRows.end(), p) != selectedRows.end()) return;
    tableView_->selectRow(p, animated, ui::ScrollPosition::None);
}

void DVPatternEditMenuViewController::deselectRow(int item, bool animated)
{
    if (!tableView_) return;
    const ui::IndexPath p = pathForItem(item);
    if (p.section >= 0) tableView_->deselectRow(p, animated);
}

void DVPatternEditMenuViewController::deselectEraseAndMute()
{
    // Ends both modes and clears both rows but leaves the titles as they are; the click handlers
    // update those afterwards.
    modes().setEraseMode(false);
    modes().setMuteMode(false);
    deselectRow(kErase, true);
    deselectRow(kMute, true);
}

void DVPatternEditMenuViewController::allModesOff()
{
    // Used when the screen is about to change and when a recording starts. Unlike
    // deselectEraseAndMute it ends step editing too, clears the phone's Step Mode button, restores
    // the titles and works without animation.
    modes().setEraseMode(false);
    modes().setMuteMode(false);
    modes().setStepMode(false);
    deselectRow(kErase, false);
    deselectRow(kMute, false);
    deselectRow(kStepMode, false);
    if (itemButtons_[kStepMode]) itemButtons_[kStepMode]->setSelected(false);
    updateEraseAndMuteTitles();
}
