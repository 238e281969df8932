#pragma once
// The draggable bar over a range of a waveform: a stretchable bar image spanning the range, a centre knob
// when the bar is wide enough, and an invisible grab margin on both sides. While the user drags it, it
// reports the horizontal offset from where the drag started; the owner moves the range and places the bar
// again. Main thread only.
#include "platform/ui/ImageView.h"

#include <cstdint>

class DVInfoBarControlDelegate
{
public:
    virtual ~DVInfoBarControlDelegate() = default;
    virtual ui::Ref<ui::Image> barImage() = 0;
    virtual ui::Ref<ui::Image> barDisabledImage() = 0;
    virtual ui::Ref<ui::Image> centerImage() = 0;
    virtual ui::Ref<ui::Image> centerDisabledImage() = 0;
    // The grab margin on each side of the bar, in points.
    virtual std::int64_t activeZoneArea() = 0;
    virtual void movingStarted() = 0;
    // The offset in points from where the drag started, truncated.
    virtual void moveWithOffset(std::int64_t offset) = 0;
    virtual void movingEnded() = 0;
};

class DVInfoBarControl : public ui::View
{
public:
    // A bar narrower than this shows no knob.
    static constexpr std::int64_t kMinimumWidthForCenter = 28;

    explicit DVInfoBarControl(ui::Rect frame = {});

    DVInfoBarControlDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVInfoBarControlDelegate* delegate);
    // Places the bar over [position, position + width) of the superview, the grab margin around it.
    void setBarPosition(std::int64_t position, std::int64_t width);
    bool isMaxSize() const { return m_isMaxSize; }
    void setIsMaxSize(bool isMaxSize);
    // Ends a drag in progress (the delegate hears movingEnded); nothing otherwise.
    void deactivateMoving();
    bool isInteracting() const { return m_interacting; }

    const ui::Ref<ui::ImageView>& barImageView() const { return m_barImageView; }
    const ui::Ref<ui::ImageView>& centerImageView() const { return m_centerImageView; }
    bool isCenterShown() const { return m_centerShown; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    void prepareInfoBarControl();
    void endDrag(const ui::TouchSet& touches);
    double xInSuperview(const ui::Touch& touch) const;

    ui::Ref<ui::Image> m_barImage;
    ui::Ref<ui::Image> m_barDisabledImage;
    ui::Ref<ui::ImageView> m_barImageView;
    ui::Ref<ui::Image> m_centerImage;
    ui::Ref<ui::Image> m_centerDisabledImage;
    ui::Ref<ui::ImageView> m_centerImageView;
    std::int64_t m_activeZoneArea = 0;
    std::int64_t m_barHeight = 0;
    std::int64_t m_centerImageWidth = 0;
    DVInfoBarControlDelegate* m_delegate = nullptr;
    bool m_centerShown = false;
    bool m_isMaxSize = false;
    bool m_interacting = false;
    std::int64_t m_startMovePosition = 0;
};
