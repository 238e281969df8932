/*
 * Runs the scene strip as a table turned on its side: row 0 is the loop switch, the scenes follow
 * in song order, and the add cell comes after them. A scene's row is its song position plus one,
 * and heights and y offsets in the table are widths and x offsets on screen. The session holds the
 * song: its notifications lead to a reload or a new selection, while the add, duplicate and delete
 * calls change the session first and then the matching rows. Those changes run in an animated
 * transaction, and a rebuild requested meanwhile waits until it ends.
 */
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Utils/ToolTipManager/DVToolTipManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

SessionMgr& session()
{
    return *g_sessionMgr;
}

void markFeatureStep(int feature, int step)
{
    DVFeatureManager::instance().markFeatureStepComplete(feature, step);
}

ui::Color stripBackground()
{
    return ui::Color::fromWhite(46.0 / 255.0);
}

} // namespace

// ---- layout ----

void DVSceneTimelineViewController::build(ui::LayoutContext& ctx, DVSceneTimelineViewController& owner)
{
    // Must come before the frames below and before the table asks for rows, as the strip's height
    // and the scene widths are read from it.
    owner.m_metrics = sceneTimelineMetrics(ctx.profile());
    owner.m_shortPhone = ctx.profile().isShortPhone();
    const double width = ctx.profile().screen.width;
    const double height = owner.m_metrics.stripHeight;
    ui::View& root = ctx.root();
    root.setFrame({0, 0, width, height});
    auto& container = ctx.outlet("tableViewContainer", owner.tableViewContainer, ui::make<ui::View>());
    container.setFrame({0, 0, width, height});
    root.addSubview(owner.tableViewContainer);
    auto& table =
        ctx.outlet("tableView", owner.tableView, ui::make<ui::TableView>(ui::Rect{0, 0, width, height}));
    table.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    container.addSubview(owner.tableView);
    ctx.outlet("linkdicator", owner.linkdicator, ui::make<DVLinkdicator>(ui::Rect{4, 1, 52, 3}));
    root.addSubview(owner.linkdicator);
}

void DVSceneTimelineViewController::registerLayout()
{
    // The static's initialiser runs once per process, so each further controller passes through
    // here without registering the layouts again.
    static const bool registered = [] {
        ui::layouts().add<DVSceneTimelineViewController>(kLayoutName, &DVSceneTimelineViewController::build,
                                                         {"tableView", "tableViewContainer", "linkdicator"});
        DVSceneTimelineCell::registerLayout();
        return true;
    }();
    (void)registered;
}

DVSceneTimelineViewController::DVSceneTimelineViewController(std::string layoutName)
    : ui::ViewController(std::move(layoutName))
{
    registerLayout();
}

DVSceneTimelineViewController::~DVSceneTimelineViewController()
{
    if (linkdicator) linkdicator->stop();
    // The observers capture a bare this, so they have to go before the object does.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    // A controller destroyed in the middle of a drag still has a running link.
    if (m_autoScrollingDisplayLink) m_autoScrollingDisplayLink->invalidate();
    // The table is absent if the layout was not built. Otherwise it and its cells may be held
    // elsewhere for longer than the controller, so their pointers back are cleared.
    if (tableView) {
        tableView->dataSource = nullptr;
        tableView->setDelegate(nullptr);
        for (ui::TableViewCell* cell : tableView->visibleCells())
            static_cast<DVSceneTimelineCell*>(cell)->setDelegate(nullptr);
    }
}

void DVSceneTimelineViewController::viewDidLoad()
{
    ui::View& root = view();
    tableView->showsIndicators = true;
    // After a quarter turn to the left the table's y runs from left to right on screen, with its
    // top at the strip's left end.
    tableViewContainer->setTransform(ui::AffineTransform::rotation(-M_PI / 2));
    // Set after the turn, so it places the container as turned: a strip of 800 by 60 leaves it
    // with bounds of 60 by 800.
    tableViewContainer->setFrame({0, 0, root.bounds().width(), root.bounds().height()});
    // The table fills the turned container: its width is the strip's thickness, its height the strip.
    tableView->setFrame(tableViewContainer->bounds());
    root.setBackgroundColor(stripBackground());
    tableView->setBackgroundColor(stripBackground());
    tableView->separatorColor.reset();
    // The short phone's Link indicator sits at the strip's foot.
    if (m_shortPhone) {
        ui::Rect f = linkdicator->frame();
        f.origin.y = root.bounds().height() - f.height() - 1;
        linkdicator->setFrame(f);
        linkdicator->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleTopMargin);
    }

    m_longPressGesture = std::make_shared<ui::LongPressGestureRecognizer>();
    m_longPressGesture->minimumPressDuration = kLongPressDuration;
    // Both recognizers ask shouldReceiveTouch through this, which keeps them off the loop and add
    // cells.
    m_longPressGesture->delegate = this;
    m_longPressGesture->addAction([this](ui::GestureRecognizer& g) { longPressGestureRecognized(g); });
    tableView->addGestureRecognizer(m_longPressGesture);
    m_doubleTapGesture = std::make_shared<ui::TapGestureRecognizer>();
    m_doubleTapGesture->numberOfTapsRequired = 2;
    // The taps still reach the table, so a double tap can select its scene as well as change the
    // play mode.
    m_doubleTapGesture->cancelsTouchesInView = false;
    m_doubleTapGesture->delegate = this;
    m_doubleTapGesture->addAction([this](ui::GestureRecognizer& g) { doubleTapGestureRecognized(g); });
    tableView->addGestureRecognizer(m_doubleTapGesture);
    // Needed by updateAllSelectionStates, which has all scene rows selected together. The price is
    // that updateSelection must deselect the others itself.
    tableView->allowsMultipleSelection = true;
    tableView->delaysContentTouches = true;

    tableView->registerCell(DVSceneTimelineCell::kReuseIdentifier, [](const std::string&) {
        return std::static_pointer_cast<ui::TableViewCell>(DVSceneTimelineCell::load());
    });
    tableView->dataSource = this;
    tableView->setDelegate(this);
    m_dragSceneWidths.clear();
    // Room for the longest song, so storing the widths at the start of a drag needn't allocate.
    m_dragSceneWidths.reserve(kMaxScenes);
    m_snapshot.reset();
    m_sourceIndexPath.reset();

    auto& center = foundation::NotificationCenter::defaultCenter();
    // Each observer is registered with this as its owner, which is how the destructor removes them
    // with one call.
    auto observe = [&](const char* name, void (DVSceneTimelineViewController::*method)()) {
        center.addObserver(
            name, [this, method](const foundation::Notification&) { (this->*method)(); }, this);
    };
    observe(sessionnote::kSequencerPatternLengthDidChange,
            &DVSceneTimelineViewController::patternLengthsChanged);
    observe(sessionnote::kSeqPatLengthDidChangeDuringRecord,
            &DVSceneTimelineViewController::patternLengthsChanged);
    observe(sessionnote::kSceneSelectedChanged, &DVSceneTimelineViewController::sceneSelectionChanged);
    observe(sessionnote::kGroupButtonDidChange, &DVSceneTimelineViewController::sceneSelectionChanged);
    observe(sessionnote::kTimelineRebuild, &DVSceneTimelineViewController::rebuildTimeline);
    observe(sessionnote::kUndoPerformed, &DVSceneTimelineViewController::rebuildTimeline);
    observe(sessionnote::kRedoPerformed, &DVSceneTimelineViewController::rebuildTimeline);
    observe(sessionnote::kTimelineLoopChanged, &DVSceneTimelineViewController::updateAllSelectionStates);
    observe(sessionnote::kRewindTimeline, &DVSceneTimelineViewController::scrollToStartOfSong);
    observe(kAppWillGoForeground, &DVSceneTimelineViewController::appEnteredForeground);
    observe(kAppWillGoBackground, &DVSceneTimelineViewController::appGoingBackground);
    // Comes last, as it needs the cell registration, the data source and the delegate set above.
    tableView->reloadData();
}

void DVSceneTimelineViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // The selected scene may have changed while the strip was out of sight. Passing false leaves
    // the scroll position alone.
    updateSelection(false);
    linkdicator->start();
}

void DVSceneTimelineViewController::viewDidDisappear(bool animated)
{
    ui::ViewController::viewDidDisappear(animated);
    linkdicator->stop();
}

void DVSceneTimelineViewController::appEnteredForeground()
{
    linkdicator->start();
}

void DVSceneTimelineViewController::appGoingBackground()
{
    linkdicator->stop();
}

// ---- widths ----

double DVSceneTimelineViewController::pointsForBar(int bars) const
{
    return m_metrics.pointsForBar(bars);
}

void DVSceneTimelineViewController::getLoopPatternInfo(int sceneID,
                                                       std::array<LoopPatternInfo, 4>& infos) const
{
    std::array<float, engine::kGroupCount> counts{};
    std::array<std::int32_t, engine::kGroupCount> patterns{};
    session().GetLoopCountsForSceneID(sceneID, counts);
    session().GetPatternIndexesForSceneID(sceneID, patterns);
    const int bars = session().GetBarLengthForSceneID(sceneID);
    // Copies the first four groups, so kGroupCount must be at least 4. The bar length belongs to
    // the scene and is the same in each entry.
    for (std::size_t g = 0; g < infos.size(); ++g) infos[g] = {counts[g], patterns[g], bars};
}

int DVSceneTimelineViewController::sceneCount() const
{
    return session().GetNumActiveScenes();
}

// ---- table ----

int DVSceneTimelineViewController::numberOfRows(ui::TableView&, int)
{
    return sceneCount() + getNumberOfButtons();
}

// With 3 scenes, row 0 is the loop cell, rows 1 to 3 are positions 0 to 2, and row 4 is the add
// cell. cellForRow splits the rows the same way, and the two must agree.
std::optional<double> DVSceneTimelineViewController::heightForRow(ui::TableView&, ui::IndexPath path)
{
    const int n = sceneCount();
    if (path.row == 0) return loopButtonWidth();
    if (path.row > n) return addButtonWidth();
    return pointsForBar(session().GetBarLengthForSceneID(session().GetSceneIDForPos(path.row - 1)));
}

ui::Ref<ui::TableViewCell> DVSceneTimelineViewController::cellForRow(ui::TableView& table, ui::IndexPath path)
{
    auto cell = std::static_pointer_cast<DVSceneTimelineCell>(
        table.dequeueReusableCell(DVSceneTimelineCell::kReuseIdentifier, path));
    cell->setDelegate(this, weak_from_this());
    const int n = sceneCount();
    cell->accessibilityLabel.clear(); // a reused scene cell may serve the loop or add row
    if (path.row == 0) {
        cell->setCellType(DVSceneTimelineCell::kLoopButton);
    } else if (path.row > n) {
        // The choice is made only when the cell is built, so reaching or leaving kMaxScenes
        // requires a reload of this row; duplicateCellSceneID and deleteCellSceneID do that
        // themselves.
        cell->setCellType(n == kMaxScenes ? DVSceneTimelineCell::kAddButtonDisabled
                                          : DVSceneTimelineCell::kAddButton);
    } else {
        const int sceneID = session().GetSceneIDForPos(path.row - 1);
        cell->setCellSceneID(sceneID);
        cell->accessibilityLabel = "Scene " + std::to_string(sceneID);
        cell->setCellType(DVSceneTimelineCell::kScene);
        std::array<LoopPatternInfo, 4> infos;
        getLoopPatternInfo(sceneID, infos);
        cell->setLoopCounts(infos.data(), static_cast<int>(infos.size()));
        // Set both ways during a drag, because a reused cell may still be hidden from having
        // served the dragged scene.
        if (isReordering()) cell->setHidden(sceneID == m_movingSceneID);
    }
    return cell;
}

std::optional<ui::IndexPath> DVSceneTimelineViewController::willSelectRow(ui::TableView&, ui::IndexPath path)
{
    // Returning nothing refuses the selection, so a tap on the loop or add row leaves the
    // session's selected scene as it is.
    if (path.row < 1 || path.row > sceneCount()) return std::nullopt;
    session().SetUserSelectedScene(SelectedScene(session().GetSceneIDForPos(path.row - 1)));
    return path;
}

void DVSceneTimelineViewController::scrollViewWillBeginDragging(ui::ScrollView&)
{
    // The hint is placed at a screen position worked out once, which no longer matches the scene
    // when the strip scrolls.
    DVToolTipManager::postCancelEvent(kHintSceneAdded);
}

bool DVSceneTimelineViewController::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch)
{
    // A touch that hits no row gives 0 as well and is refused with the loop cell.
    const int row = rowForTouchPoint(touch.locationIn(tableView.get()));
    return row != 0 && row != sceneCount() + 1;
}

// ---- selection ----

void DVSceneTimelineViewController::updateSelection(bool animated)
{
    const int n = sceneCount();
    const int selected = session().GetSelectedScene();
    const int pos = session().GetPosForSceneID(selected);
    // With no scenes, or a selected scene that has no position in the song, the rows keep the
    // selection they have.
    if (n == 0 || pos < 0) return;
    // The table allows several selected rows, so selecting one doesn't clear the rest; each other
    // scene is deselected by hand. The flag `animated` only decides whether the strip scrolls to
    // bring the scene to the middle.
    for (int row = 1; row <= n; ++row) {
        if (row == pos + 1)
            tableView->selectRow(ui::IndexPath{0, row}, false,
                                 animated ? ui::ScrollPosition::Middle : ui::ScrollPosition::None);
        else
            tableView->deselectRow(ui::IndexPath{0, row}, false);
    }
}

// Selects each scene row whatever the play mode is. The next updateSelection brings it back to
// one.
void DVSceneTimelineViewController::updateAllSelectionStates()
{
    const int n = sceneCount();
    if (n == 0 || session().GetPosForSceneID(session().GetSelectedScene()) < 0) return;
    for (int row = 1; row <= n; ++row)
        tableView->selectRow(ui::IndexPath{0, row}, false, ui::ScrollPosition::None);
}

void DVSceneTimelineViewController::scrollToStartOfSong()
{
    // Selecting the loop row serves to scroll: position Top brings it to the strip's left end.
    tableView->selectRow(ui::IndexPath{0, 0}, false, ui::ScrollPosition::Top);
}

void DVSceneTimelineViewController::sceneSelectionChanged()
{
    updateSelection(false);
}

void DVSceneTimelineViewController::rebuildTimeline()
{
    // A reload now would cut into running row animations. Any number of requests leave one flag,
    // and tableAnimationCompleted then rebuilds once.
    if (m_updateIsAnimating) {
        m_needsReload = true;
        return;
    }
    tableView->reloadData();
    // Reloading can give the rows other cells, so the selection is applied again.
    updateSelection(false);
}

void DVSceneTimelineViewController::patternLengthsChanged()
{
    rebuildTimeline();
}

// ---- animated updates ----

void DVSceneTimelineViewController::startTableAnimation()
{
    // Raised before the transaction opens, so rebuildTimeline already holds back when the song
    // change posts its notifications.
    m_updateIsAnimating = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_transaction.emplace([weak] {
        if (auto self = weak.lock())
            static_cast<DVSceneTimelineViewController&>(*self).tableAnimationCompleted();
    });
}

void DVSceneTimelineViewController::commitTableAnimation()
{
    // Destroying the transaction commits it; its completion then calls tableAnimationCompleted.
    m_transaction.reset();
}

// Runs `change` on the session and, if it succeeds, `rows` on the table. Both must fall between
// beginUpdates and endUpdates: the table compares its row count before and after, and the rows
// inserted or deleted have to account for the difference. A refused change still closes the update
// and the transaction, with no rows touched.
bool DVSceneTimelineViewController::changeSongAnimated(const std::function<bool()>& change,
                                                       const std::function<void()>& rows)
{
    startTableAnimation();
    tableView->beginUpdates();
    const bool changed = change();
    if (changed) rows();
    tableView->endUpdates();
    commitTableAnimation();
    return changed;
}

void DVSceneTimelineViewController::tableAnimationCompleted()
{
    // Must be cleared before the rebuild, which would otherwise put itself off again.
    m_updateIsAnimating = false;
    if (m_needsReload) {
        m_needsReload = false;
        rebuildTimeline();
    }
}

void DVSceneTimelineViewController::loopButtonPressed(int state)
{
    // State 1 asks for song mode and anything else for looping, the same numbers loopButtonMode
    // returns.
    session().SetPlayMode(state == 1 ? SeqPlayModeSceneList : SeqPlayModeLoop);
    updateAllSelectionStates();
    markFeatureStep(dvfeature::kLoopSong, dvfeature::kLoopSongPressed);
    markFeatureStep(dvfeature::kLoopSong, dvfeature::kLoopSongPressedAgain);
}

void DVSceneTimelineViewController::addButtonPressed()
{
    const int selected = session().GetSelectedScene();
    const bool added =
        changeSongAnimated([&] { return session().DuplicateSceneAtEnd(selected); },
                           [&] {
                               // The scene is already added, so n is the new count. Going from 3
                               // scenes to 4, the old add cell at row 4 is reloaded as the new
                               // scene and row 5 is inserted as the add cell.
                               const int n = sceneCount();
                               tableView->insertRows({ui::IndexPath{0, n + 1}}, ui::RowAnimation::Fade);
                               tableView->reloadRows({ui::IndexPath{0, n}}, ui::RowAnimation::Fade);
                           });
    if (!added) return;
    updateSelection(false);
    DVToolTipManager::postEvent(kHintSceneAdded, hintAnchor(centerPosOfLastScene()));
    markFeatureStep(dvfeature::kBuildScenes, dvfeature::kBuildScenesSceneAdded);
}

bool DVSceneTimelineViewController::duplicateCellSceneID(int sceneID)
{
    const int pos = session().GetPosForSceneID(sceneID);
    if (!changeSongAnimated([&] { return session().DuplicateSceneInPlace(sceneID); },
                            [&] {
                                // The original is at row pos + 1, so its copy goes in at pos + 2:
                                // a scene at position 1 sits in row 2 and its copy in row 3.
                                tableView->insertRows({ui::IndexPath{0, pos + 2}}, ui::RowAnimation::Top);
                            }))
        return false;
    // The insert moves the add cell along but doesn't rebuild it, so at the limit it is reloaded
    // to show as disabled.
    if (sceneCount() == kMaxScenes)
        tableView->reloadRows({ui::IndexPath{0, kMaxScenes + 1}}, ui::RowAnimation::None);
    DVToolTipManager::postEvent(kHintSceneDuplicate, hintAnchor(centerPosOfScene(sceneID)));
    markFeatureStep(dvfeature::kEditScenes, dvfeature::kEditScenesDuplicated);
    markFeatureStep(dvfeature::kBuildScenes, dvfeature::kBuildScenesSceneAdded);
    return true;
}

bool DVSceneTimelineViewController::deleteCellSceneID(int sceneID)
{
    // Read before the removal, since the scene has no position to look up afterwards.
    const int pos = session().GetPosForSceneID(sceneID);
    const int before = sceneCount();
    if (!changeSongAnimated([&] { return session().RemoveScene(sceneID); },
                            [&] {
                                tableView->deleteRows({ui::IndexPath{0, pos + 1}}, ui::RowAnimation::Fade);
                            }))
        return false;
    // The count from before the removal tells whether the add cell was disabled; if so it is
    // reloaded at its new row to become active again.
    if (before == kMaxScenes) {
        tableView->beginUpdates();
        tableView->reloadRows({ui::IndexPath{0, sceneCount() + 1}}, ui::RowAnimation::None);
        tableView->endUpdates();
    }
    updateSelection(false);
    DVToolTipManager::postCancelEvent(kHintSceneAdded);
    DVToolTipManager::postCancelEvent(kHintSceneDuplicate);
    markFeatureStep(dvfeature::kRemoveScene, dvfeature::kRemoveSceneDeleted);
    markFeatureStep(dvfeature::kEditScenes, dvfeature::kEditScenesDeleted);
    return true;
}

void DVSceneTimelineViewController::doubleTapGestureRecognized(ui::GestureRecognizer& recognizer)
{
    switch (recognizer.state()) {
    case ui::GestureState::Ended: {
        const int row = rowForTouchPoint(recognizer.locationInView(tableView.get()));
        // A double tap acts only when it ends, and the row is checked again because the song may
        // have changed since the touch began.
        if (row >= 1 && row <= sceneCount()) cellDoubleTapped(session().GetSceneIDForPos(row - 1));
        break;
    }
    case ui::GestureState::Began:
        foundation::logString("UIGestureRecognizerStateBegan");
        break;
    case ui::GestureState::Cancelled:
        foundation::logString("UIGestureRecognizerStateCancelled");
        break;
    default:
        break;
    }
}

// The scene tapped plays no part; a double tap on any scene switches between looping and song
// mode.
void DVSceneTimelineViewController::cellDoubleTapped(int)
{
    if (session().IsRecording()) return;
    // A scene the user has queued that is already the selected one needs no switch, so the queue
    // is cleared before the mode changes.
    if (session().m_iUserOnDeckScene == session().GetSelectedScene()) session().ClearUserOnDeckScene();
    const int mode = session().GetPlayMode();
    // The queued mode counts as looping here, so a double tap in it moves on to song mode.
    loopButtonPressed(mode == SeqPlayModeLoop || mode == SeqPlayModeQueued ? 1 : 0);
    // This controller observes the same notification, so its rows are selected again through
    // updateAllSelectionStates.
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kTimelineLoopChanged);
    markFeatureStep(dvfeature::kEditScenes, dvfeature::kEditScenesDoubleTapped);
}

// ---- the cells' questions ----

bool DVSceneTimelineViewController::canDelete()
{
    // A song keeps at least one scene.
    return sceneCount() > 1;
}

bool DVSceneTimelineViewController::isScrolling()
{
    return tableView->isDragging();
}

bool DVSceneTimelineViewController::isPlaying()
{
    return session().IsPlaying();
}

bool DVSceneTimelineViewController::isLooped()
{
    return session().GetLoopMode();
}

bool DVSceneTimelineViewController::useSongMode()
{
    // A change that is still pending counts as made: a pending song mode answers yes while the
    // loop still plays, and a pending loop answers no while the scene list does. If both are
    // pending, song mode wins.
    return session().m_bPendingSongMode ||
           (session().GetPlayMode() == SeqPlayModeSceneList && !session().m_bPendingLoopMode);
}

int DVSceneTimelineViewController::playMode()
{
    return session().GetPlayMode();
}

int DVSceneTimelineViewController::loopButtonMode()
{
    return session().GetIsOrWillBeLoopMode() ? 0 : 1;
}

bool DVSceneTimelineViewController::isLastScene()
{
    return sceneCount() == 1;
}

bool DVSceneTimelineViewController::isMaxScenes()
{
    return sceneCount() == kMaxScenes;
}

bool DVSceneTimelineViewController::isSelectedForSceneID(int sceneID)
{
    return sceneID == session().GetSelectedScene();
}

bool DVSceneTimelineViewController::isOnDeckForSceneID(int sceneID)
{
    // -1 means no scene is on deck, and it is tested first so that a sceneID of -1 can't match it.
    return session().m_iOnDeckScene != -1 && session().m_iOnDeckScene == sceneID && session().IsPlaying() &&
           session().GetPlayMode() != SeqPlayModeLoop;
}

int DVSceneTimelineViewController::getActiveGroupIndex()
{
    return session().GetSelectedGroup();
}

float DVSceneTimelineViewController::getTimelinePositionInPoints(int sceneID)
{
    if (!session().IsPlaying()) return 0;
    const int bars = session().GetVisualBarLengthForSelectedScene();
    // A length of 0 would make the division below fail.
    if (bars == 0) return 0;
    const float beats = static_cast<float>(bars) * 4.0f;
    const float t = static_cast<float>(session().GetBeatPlaybackPosForSceneID(sceneID));
    // The remainder of the beat position within the scene, as a fraction. For 2 bars, or 8 beats,
    // beat 19 has 2 whole passes behind it, so 19 - 16 = 3 and the phase is 3 / 8 of the width.
    const float phase = (t - beats * std::trunc(t / beats)) / beats;
    return static_cast<float>(pointsForBar(bars)) * phase;
}

bool DVSceneTimelineViewController::loopButtonCanChange()
{
    return !session().IsRecording();
}

// Answers yes once: the question itself clears the mark, so the caller has to act on the first
// answer.
bool DVSceneTimelineViewController::isNewlyDuplicatedScene(int sceneID)
{
    if (sceneID != session().m_iDuplicatedScene) return false;
    session().m_iDuplicatedScene = -1;
    return true;
}

void DVSceneTimelineViewController::resetNewlyDuplicatedSceneID(int sceneID)
{
    // Clears the mark only if it belongs to this scene, so another scene's copy keeps its own.
    if (session().m_iDuplicatedScene == sceneID) session().m_iDuplicatedScene = -1;
}

// ---- hint anchors ----

float DVSceneTimelineViewController::sceneOffset(int sceneID, bool includeOwnHalf)
{
    // Measured from the strip's unscrolled start. With a loop cell of 40 and scenes of 60 and 90,
    // the centre of the second is 40 + 60 + 45 = 145. An ID not in the song runs through to the
    // end of the last scene, 190.
    float x = static_cast<float>(loopButtonWidth());
    const int n = sceneCount();
    for (int pos = 0; pos < n; ++pos) {
        const int id = session().GetSceneIDForPos(pos);
        const float w = static_cast<float>(pointsForBar(session().GetBarLengthForSceneID(id)));
        if (id == sceneID) return x + (includeOwnHalf ? w / 2 : 0);
        x += w;
    }
    return x;
}

float DVSceneTimelineViewController::centerPosOfScene(int sceneID)
{
    const ui::Point origin = view().superview() ? view().superview()->convert(view().frame().origin, nullptr)
                                                : view().frame().origin;
    // The table's y offset is subtracted from x because the table lies on its side. The result is
    // in window coordinates, as hintAnchor needs.
    return static_cast<float>(origin.x) + sceneOffset(sceneID, true) -
           static_cast<float>(tableView->contentOffset().y);
}

float DVSceneTimelineViewController::centerPosOfLastScene()
{
    const int n = sceneCount();
    // An empty song passes -1, which leaves the point just after the loop cell.
    return centerPosOfScene(n > 0 ? session().GetSceneIDForPos(n - 1) : -1);
}

ui::Point DVSceneTimelineViewController::hintAnchor(float x)
{
    const ui::Point origin = view().convert(ui::Point{0, 0}, nullptr);
    // x is already in window coordinates, so only y is converted, to 12 points below the strip's
    // top edge.
    return {x, origin.y + 12};
}
