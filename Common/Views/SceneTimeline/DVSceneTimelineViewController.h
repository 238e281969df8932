#pragma once
// The song arranger strip: the song's scenes left to right, each as wide as its bars, with the loop switch
// before them and the add button after. A tap selects a scene (queues it while playing), a double tap
// switches between looping and playing through, a pull on a scene deletes or duplicates it, the add button
// appends a copy of the selected scene, and a long press lifts a scene to drag it to another place (one undo
// step). The strip is a vertical table in a container turned a quarter to the left, so a row's height is a
// scene's width on screen and the table's vertical offset is the strip's scroll position; every geometry
// here is in table coordinates. It reads and changes the song only through the session and keeps no copy.
// Main thread only.
#include "Common/Views/SceneTimeline/DVLinkdicator.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineCell.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineMetrics.h"
#include "platform/ui/Animator.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DVSceneTimelineViewController : public ui::ViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public DVSceneTimelineCellDelegate,
                                      public ui::GestureRecognizerDelegate
{
public:
    static constexpr const char* kLayoutName = "DVSceneTimelineViewController";
    static constexpr int kMaxScenes = 32;
    static constexpr double kLongPressDuration = 0.3;
    static constexpr double kDragAnimationDuration = 0.25;
    // The shell's lifecycle notifications (the views may not include the shell).
    static constexpr const char* kAppWillGoForeground = "DVAppWillGoForeground";
    static constexpr const char* kAppWillGoBackground = "DVAppWillGoBackground";
    static constexpr const char* kHintSceneAdded = "DVToolTipEventSceneAddedV2";
    static constexpr const char* kHintSceneDuplicate = "DVToolTipEventSceneDuplicate";
    static constexpr const char* kMovedSceneUndoText = "Moved Scene";

    static void registerLayout();

    explicit DVSceneTimelineViewController(std::string layoutName = kLayoutName);
    ~DVSceneTimelineViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Widths (row heights), from the device's table.
    const DVSceneTimelineMetrics& metrics() const { return m_metrics; }
    double pointsForBar(int bars) const;
    double loopButtonWidth() const { return m_metrics.loopButtonWidth; }
    double addButtonWidth() const { return m_metrics.addButtonWidth; }
    static int getNumberOfButtons() { return 2; }
    void getLoopPatternInfo(int sceneID, std::array<LoopPatternInfo, 4>& infos) const;

    // ui::TableViewDataSource
    int numberOfSections(ui::TableView&) override { return 1; }
    int numberOfRows(ui::TableView&, int section) override;
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath path) override;
    bool canEditRow(ui::TableView&, ui::IndexPath) override { return false; }
    // ui::TableViewDelegate
    std::optional<double> heightForRow(ui::TableView&, ui::IndexPath path) override;
    std::optional<ui::IndexPath> willSelectRow(ui::TableView&, ui::IndexPath path) override;
    std::optional<ui::IndexPath> willDeselectRow(ui::TableView&, ui::IndexPath path) override { return path; }
    bool shouldHighlightRow(ui::TableView&, ui::IndexPath) override { return true; }
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    // ui::GestureRecognizerDelegate
    bool shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) override;

    // DVSceneTimelineCellDelegate
    void loopButtonPressed(int state) override;
    void addButtonPressed() override;
    bool deleteCellSceneID(int sceneID) override;
    bool duplicateCellSceneID(int sceneID) override;
    void cellDoubleTapped(int sceneID) override;
    bool canDelete() override;
    bool isScrolling() override;
    bool isPlaying() override;
    bool isLooped() override;
    bool useSongMode() override;
    int playMode() override;
    int loopButtonMode() override;
    bool isLastScene() override;
    bool isMaxScenes() override;
    bool isSelectedForSceneID(int sceneID) override;
    bool isOnDeckForSceneID(int sceneID) override;
    int getActiveGroupIndex() override;
    float getTimelinePositionInPoints(int sceneID) override;
    bool loopButtonCanChange() override;
    bool isNewlyDuplicatedScene(int sceneID) override;
    void resetNewlyDuplicatedSceneID(int sceneID) override;

    void updateSelection(bool animated);
    void updateAllSelectionStates();
    void scrollToStartOfSong();
    void rebuildTimeline();
    void patternLengthsChanged();
    void sceneSelectionChanged();
    void appEnteredForeground();
    void appGoingBackground();
    float centerPosOfScene(int sceneID);
    float centerPosOfLastScene();

    // The drag.
    bool isReordering() const { return m_sourceIndexPath.has_value(); }
    int cellIndexBeingMoved() const { return m_sourceIndexPath ? m_sourceIndexPath->row : -1; }
    int movingSceneID() const { return m_movingSceneID; }
    double autoScrollingRate() const { return m_autoScrollingRate; }
    bool isAutoScrolling() const { return m_autoScrollingDisplayLink != nullptr; }
    ui::View* snapshot() const { return m_snapshot.get(); }
    int rowForTouchPoint(ui::Point point) const;
    void scrollTable();
    bool sceneReorder(int sourceIndex, int destIndex);
    void endSceneReorder();

    bool updateIsAnimating() const { return m_updateIsAnimating; }

    // Outlets.
    ui::Ref<ui::TableView> tableView;
    ui::Ref<ui::View> tableViewContainer;
    ui::Ref<DVLinkdicator> linkdicator;

private:
    bool m_shortPhone = false;                                   // the profile's, from the build
    DVSceneTimelineMetrics m_metrics = sceneTimelineMetrics({}); // the fallback's until built
    static void build(ui::LayoutContext& ctx, DVSceneTimelineViewController& owner);
    int sceneCount() const;
    void startTableAnimation();
    void commitTableAnimation();
    // One animated table update around a change of the song: the rows follow (`rows`) only when the session
    // made the change. Returns whether it did.
    bool changeSongAnimated(const std::function<bool()>& change, const std::function<void()>& rows);
    void tableAnimationCompleted();
    void doubleTapGestureRecognized(ui::GestureRecognizer& recognizer);
    void longPressGestureRecognized(ui::GestureRecognizer& recognizer);
    void beginDrag(ui::Point location);
    void moveDrag(ui::Point location);
    void endDrag();
    void storeSceneWidths();
    void updateMovingIndexPathForCurrentLocation();
    float sceneOffset(int sceneID, bool includeOwnHalf);
    ui::Point hintAnchor(float x);

    bool m_updateIsAnimating = false;
    bool m_needsReload = false;
    std::optional<ui::Transaction> m_transaction;

    ui::Ref<ui::LongPressGestureRecognizer> m_longPressGesture;
    ui::Ref<ui::TapGestureRecognizer> m_doubleTapGesture;
    std::vector<float> m_dragSceneWidths;
    ui::Ref<ui::ImageView> m_snapshot;
    std::optional<ui::IndexPath> m_sourceIndexPath;
    ui::Ref<ui::DisplayLink> m_autoScrollingDisplayLink;
    double m_autoScrollingRate = 0;
    // The dragged scene; -1 when none, since scene ids start at 0.
    int m_movingSceneID = -1;
    bool m_didReorder = false;
    bool m_didBegin = false;
    double m_deltaY = 0;
    ui::Point m_previousLocation;
    ui::Point m_initialLocation;
    bool m_movedDragEnough = false;
};
