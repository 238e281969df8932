#pragma once
// A transparent view laid over an editor surface that reports where one finger began, moved and ended, and
// at the end the speed of the release along x, from the last four positions, so the owner can let a drag
// coast. It tracks one touch at a time and leaves all meaning to its owner. Main thread only.
#include "platform/ui/View.h"

#include <array>

class DVUserInteractionView;

class DVUserInteractionViewDelegate
{
public:
    virtual ~DVUserInteractionViewDelegate() = default;
    // Points are in the view's coordinates.
    virtual void userInteractionTouchBeganAtPoin(DVUserInteractionView* view, ui::Point point) = 0;
    virtual void userInteractionTouchMovedToPoin(DVUserInteractionView* view, ui::Point point) = 0;
    // The speed is in points per second along x, positive to the right; 0 when the release was no flick.
    virtual void userInteractionTouchEndedAtPoinWithAcceleration(DVUserInteractionView* view, ui::Point point,
                                                                 float acceleration) = 0;
    virtual void userInteractionTouchCancelledAtPoin(DVUserInteractionView*, ui::Point) {}
};

class DVUserInteractionView : public ui::View
{
public:
    // Below these the release is no flick: the distance over the last four points, and the speed.
    static constexpr float kMinimumDistance = 10;
    static constexpr float kMinimumSpeed = 10;

    explicit DVUserInteractionView(ui::Rect frame = {});

    DVUserInteractionViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVUserInteractionViewDelegate* delegate) { m_delegate = delegate; }
    bool isInteracting() const { return m_interacting; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    // The release speed of the points stored so far (0 with fewer than four).
    float acceleration() const;

private:
    void cancelStorePoint();
    void storePoint(ui::Point point, double time);

    DVUserInteractionViewDelegate* m_delegate = nullptr;
    bool m_interacting = false;
    std::array<double, 4> m_touchTimes{};
    std::array<ui::Point, 4> m_touchPoints{};
    int m_position = 0;
    int m_total = 0;
};
