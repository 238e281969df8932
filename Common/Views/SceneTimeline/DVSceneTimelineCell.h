#pragma once
// One row of the scene timeline: a scene brick, the loop switch or the add button. A scene cell shows the
// scene as selected, queued or in song mode, runs the play cursor of the selected scene on a display link,
// and handles the vertical pull: up to delete the scene, down to duplicate it in place. It asks everything
// about the song of its delegate, the timeline. The cell is turned a quarter back inside the turned table,
// so its bounds stand upright on screen; H, the strip's thickness, is the bounds' height. Main thread only.
#include "Common/Views/SceneTimeline/DVSceneTimelineBrickView.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineLoopButton.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineMetrics.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstant.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>

// One group's pattern within a scene.
struct LoopPatternInfo
{
    float loopCount = 0; // passes of the pattern in the scene; 0 when the group has none
    int patternIndex = -1;
    int sceneLength = 0; // bars
};

class DVSceneTimelineCellDelegate
{
public:
    virtual ~DVSceneTimelineCellDelegate() = default;
    virtual void loopButtonPressed(int state) = 0;
    virtual void addButtonPressed() = 0;
    virtual bool deleteCellSceneID(int sceneID) = 0;
    virtual bool duplicateCellSceneID(int sceneID) = 0;
    virtual void cellDoubleTapped(int sceneID) = 0;
    virtual bool canDelete() = 0;
    virtual bool isScrolling() = 0;
    virtual bool isPlaying() = 0;
    virtual bool isLooped() = 0;
    virtual bool useSongMode() = 0;
    virtual int playMode() = 0;
    virtual int loopButtonMode() = 0;
    virtual bool isLastScene() = 0;
    virtual bool isMaxScenes() = 0;
    virtual bool isSelectedForSceneID(int sceneID) = 0;
    virtual bool isOnDeckForSceneID(int sceneID) = 0;
    virtual int getActiveGroupIndex() = 0;
    virtual float getTimelinePositionInPoints(int sceneID) = 0;
    virtual bool loopButtonCanChange() = 0;
    virtual bool isNewlyDuplicatedScene(int sceneID) = 0;
    virtual void resetNewlyDuplicatedSceneID(int sceneID) = 0;
};

class DVSceneTimelineCell : public ui::TableViewCell,
                            public ui::GestureRecognizerDelegate,
                            public DVSceneTimelineLoopButtonDelegate
{
public:
    static constexpr const char* kLayoutName = "DVSceneTimelineCell";
    static constexpr const char* kReuseIdentifier = "SceneTimelineCell";
    static constexpr const char* kAddAccessibilityLabel = "Arranger Add Scene";

    enum CellType { kScene = 0, kLoopButton = 1, kAddButton = 2, kAddButtonDisabled = 3 };
    enum PanMode { kPanUndecided = 0, kPanDelete = 1, kPanDuplicate = 2 };

    static void registerLayout();
    // A cell built from its layout.
    static ui::Ref<DVSceneTimelineCell> load();

    DVSceneTimelineCell();
    ~DVSceneTimelineCell() override;

    // The device's numbers, from the layout the cell was built from.
    const DVSceneTimelineMetrics& metrics() const { return m_metrics; }
    double cellPaddingTop() const { return m_metrics.cellPaddingTop; }
    static constexpr double kCellPaddingBottom = 6;

    // Not retained. With `life`, the delegate counts as gone once that object is, so a cell the table keeps
    // after its controller (a pending delete, a reused cell) asks nobody.
    void setDelegate(DVSceneTimelineCellDelegate* delegate, std::weak_ptr<const void> life = {})
    {
        m_delegate = delegate;
        m_delegateLife = std::move(life);
        m_delegateHasLife = !m_delegateLife.expired();
    }
    DVSceneTimelineCellDelegate* delegate() const
    {
        return m_delegateHasLife && m_delegateLife.expired() ? nullptr : m_delegate;
    }

    int cellType() const { return m_cellType; }
    void setCellType(int type);
    int cellSceneID() const { return m_cellSceneID; }
    void setCellSceneID(int sceneID) { m_cellSceneID = sceneID; }
    void setLoopCounts(const LoopPatternInfo* infos, int total);

    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;
    void prepareForReuse() override;
    void layoutSubviews() override;
    void didMoveToWindow() override;

    // A picture of the cell: selected look and shadow.
    ui::Ref<ui::ImageView> customSnapshot() { return customSnapshot(true, true); }
    ui::Ref<ui::ImageView> customSnapshot(bool keepSelection, bool userShadow);

    void startUpdatingPlayhead();
    void stopUpdatingPlayhead();
    void updatePlayheadCursor();
    bool isUpdatingPlayhead() const { return m_displayLink != nullptr; }

    void addButtonPressed();
    void loopButtonChanged();
    // DVSceneTimelineLoopButtonDelegate
    void buttonStateChanged(int state) override;
    bool loopStateCanChange() override;
    // ui::GestureRecognizerDelegate
    bool shouldRecognizeSimultaneously(ui::GestureRecognizer& mine, ui::GestureRecognizer& other) override;

    // The pull's engage tests on a top inset.
    bool duplicateShouldEngage(double top) const;
    bool deleteShouldEngage(double top);

    int panMode() const { return m_panMode; }
    bool isMoving() const { return m_isMoving; }
    bool cleaningUp = false;
    double topInset() const { return contentViewTopConstraint.constant(); }
    double bottomInset() const { return contentViewBottomConstraint.constant(); }
    bool isSelectedScene() const { return m_selected; }
    ui::PanGestureRecognizer& panRecognizer() const { return *m_panRecognizer; }
    ui::View* duplicateSnapshot() const { return m_duplicateSnapshot.get(); }
    // The picture in the loop look that a new duplicate shows over itself for a moment.
    ui::View* tempDuplicateSnapshot() const { return m_tempDuplicateSnapshot.get(); }

    // Outlets.
    ui::Ref<DVSceneTimelineBrickView> brickView;
    ui::Ref<DVSceneTimelineLoopButton> loopButton;
    ui::Ref<ui::Button> addButton;
    ui::Ref<ui::View> pullToDeleteView;
    ui::Ref<ui::View> letGoToDeleteView;
    ui::Ref<ui::ImageView> timelineCursor;
    ui::Ref<ui::ImageView> duplicateIcon;
    // The insets of the content inside the cell, which the pull moves.
    ui::LayoutConstant contentViewTopConstraint;
    ui::LayoutConstant contentViewBottomConstraint{kCellPaddingBottom};

private:
    // An ease-out animation of that length, the cell's only curve.
    static ui::AnimationOptions easeOut(double duration);
    static ui::Ref<DVSceneTimelineCell> build(ui::LayoutContext& ctx);
    void setupCell();
    void updateLayout();
    void panRecognizerChanged(ui::GestureRecognizer& recognizer);
    void panBegan();
    void panChanged(double dy);
    void panEnded();
    void panCancelled();
    void setInsets(double top);
    void setTopInset(double top);
    bool setConstraintsToRemove(bool remove, bool notifyDelegateDidOpen);
    void resetConstraintConstantsToZero(bool animated);
    void updateConstraintsIfNeeded(bool animated, ui::Completion completion);
    void showDuplicateIcon(bool show, bool scale);
    void removeDuplicateSnapshot();
    void delayedSongMode();
    void delayedDelete(int sceneID);
    double thickness() const { return bounds().height(); }

    DVSceneTimelineCellDelegate* m_delegate = nullptr;
    std::weak_ptr<const void> m_delegateLife;
    bool m_delegateHasLife = false;
    int m_cellType = kScene;
    int m_cellSceneID = -1;
    ui::Ref<ui::View> m_slider; // the content the insets move
    ui::Ref<ui::PanGestureRecognizer> m_panRecognizer;
    int m_panMode = kPanUndecided;
    ui::Point m_panStartPoint;
    double m_startingTopLayoutConstraintConstant = 0;
    std::optional<double> m_panStartTime;
    std::optional<double> m_panEndTime;
    bool m_isMoving = false;
    ui::Ref<ui::DisplayLink> m_displayLink;
    DVSceneTimelineMetrics m_metrics = sceneTimelineMetrics({}); // the fallback's until built
    double m_cursorWidth = 0, m_cursorHeight = 0, m_cursorOffsetY = 0;
    bool m_selected = false;
    ui::Ref<ui::View> m_duplicateSnapshot;
    ui::Ref<ui::View> m_tempDuplicateSnapshot;
    bool m_duplicateIconIsAnimating = false;
    foundation::TimerId m_songModeTimer = foundation::kInvalidTimerId;
    foundation::TimerId m_deleteTimer = foundation::kInvalidTimerId;
    bool m_observing = false;
};
