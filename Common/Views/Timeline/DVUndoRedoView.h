#pragma once
// The strip through which the user undoes and redoes by swiping. A finger dragged right pulls the redo
// panel in from the left edge, one dragged left pulls the undo panel in from the right edge; once the drag
// has passed the inactive zone, releasing performs the redo or the undo, the panels slide home and a status
// icon flashes. The panels carry the texts of the steps a redo or an undo would restore or take back. The
// delegate (the host) gives the zone lengths and panel images, hears every offset and carries out the
// actions; the strip changes no engine state itself. Main thread only.
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>

class DVUndoRedoViewDelegate
{
public:
    virtual ~DVUndoRedoViewDelegate() = default;
    // Zone lengths in points: inactive (I), first action (A) and the longest pull (M).
    virtual std::int64_t inactiveZoneLenght() = 0;
    virtual std::int64_t firstActionZoneLenght() = 0;
    virtual std::int64_t maxZoneLenght() = 0;
    // Whether a step to undo or to redo exists.
    virtual bool isActiveUndo() = 0;
    virtual bool isActiveRedo() = 0;
    virtual ui::Ref<ui::Image> undoImage() = 0;
    virtual ui::Ref<ui::Image> undoDisableImage() = 0;
    virtual ui::Ref<ui::Image> redoImage() = 0;
    virtual ui::Ref<ui::Image> redoDisableImage() = 0;
    // Every panel move (positive on the redo side), and 0 when the panels return.
    virtual void performOffset(std::int64_t offset) { (void)offset; }
    virtual void performUndo() {}
    virtual void performRedo() {}
    // The return animation has finished.
    virtual void finalizeEditing() {}
    virtual void performShowHistory() {}
    virtual void performClear() {}
    virtual ui::Ref<ui::Image> historyImage() { return nullptr; }
    virtual ui::Ref<ui::Image> clearImage() { return nullptr; }
};

class DVUndoRedoView : public ui::View
{
public:
    enum UndoRedoState { kIdle, kTouched, kRedoPending, kRedoArmed, kUndoPending, kUndoArmed };
    static constexpr double kReturnDuration = 0.25;

    explicit DVUndoRedoView(ui::Rect frame = {});
    ~DVUndoRedoView() override;

    // Reads the zone lengths and lays the panels out for the current size; the same delegate does nothing.
    // A later change of size lays them out again for the new one.
    void setDelegate(DVUndoRedoViewDelegate* delegate);
    DVUndoRedoViewDelegate* delegate() const { return m_delegate; }
    void setUndoRedoBackground();
    void setUndoRedoText();
    void setIsUndoAvailable(bool available);
    bool isUndoAvailable() const { return m_isUndoAvailable; }
    void setIsRedoAvailable(bool available);
    bool isRedoAvailable() const { return m_isRedoAvailable; }
    // Ends any drag without an action and sends the panels home, then sets the flag.
    void setUserInteractionEnabled(bool on);
    void releaseUI();

    void layoutSubviews() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    // What the user sees, for the hosts and tests.
    int undoRedoState() const { return m_state; }
    bool isPerformingTouches() const { return m_isNeedPerformTouches; }
    const ui::Ref<ui::ImageView>& redoPanel() const { return m_leftZoneImageView; }
    const ui::Ref<ui::ImageView>& undoPanel() const { return m_rightZoneImageView; }
    const ui::Ref<ui::ImageView>& statusView() const { return m_statusImageView; }
    const ui::Ref<ui::Label>& redoLabel() const { return m_redoLabel; }
    const ui::Ref<ui::Label>& undoLabel() const { return m_undoLabel; }

private:
    void prepareUndoRedoView();
    // The panels at rest beside the strip's edges, the labels and the status icon, for the current size.
    void layoutPanels();
    void processPatternHistoryPosChange();
    void moveRight(double x);
    void moveLeft(double x);
    void performLeftOffset(std::int64_t offset);
    void performRightOffset(std::int64_t offset);
    void finishEditingWithOffset(std::int64_t offset);
    void setInitialState();
    void showSelectedStatus();
    void hideSelectedStatus();
    void setPanelImage(const ui::Ref<ui::ImageView>& panel, ui::Ref<ui::Image> image);
    std::int64_t offsetFor(double x) const;

    DVUndoRedoViewDelegate* m_delegate = nullptr;
    ui::Ref<ui::ImageView> m_leftZoneImageView;
    ui::Ref<ui::ImageView> m_rightZoneImageView;
    ui::Ref<ui::ImageView> m_statusImageView;
    ui::Ref<ui::Label> m_redoLabel;
    ui::Ref<ui::Label> m_undoLabel;
    int m_state = kIdle;
    ui::Point m_startPoint;
    ui::Point m_previousPoint;
    std::int64_t m_startLeftPosition = 0;
    std::int64_t m_startRightPosition = 0;
    bool m_isNeedPerformTouches = false;
    bool m_isUndoAvailable = false;
    bool m_isRedoAvailable = false;
    bool m_isUndoActivated = false;
    bool m_isRedoActivated = false;
    std::int64_t m_inactiveZoneLenght = 0;
    std::int64_t m_firstActionZoneLenght = 0;
    std::int64_t m_maxZoneLenght = 0;
    ui::Size m_laidOutSize; // the size the panels were last laid out for
};
