#pragma once
// The hint bubble: measures a hint's text, picks one of six bubble shapes, places the bubble so its arrow
// points at the reported position, springs it open, fades it out after 3 s when the hint asks, and reacts to
// a tap. The picture comes from ToolTipDrawing; the view only places and animates it. Main thread only.
#include "Common/Utils/ToolTipManager/DVToolTipItem.h"
#include "Common/Utils/ToolTipManager/ToolTipDrawing.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"

#include <functional>
#include <memory>
#include <string>

class DVToolTipView : public ui::View
{
public:
    static constexpr double kMinimumWidth = 112;
    static constexpr double kMinimumHeight = 65;
    static constexpr double kFontSize = 13;
    static constexpr double kFadeDelay = 3.0;
    static constexpr double kFadeDuration = 0.3;
    static constexpr double kSpringDuration = 0.3;
    static constexpr double kScreenMargin = 4;

    explicit DVToolTipView(ui::Rect frame = {});
    ~DVToolTipView() override;

    static ui::Size sizeForText(const std::string& text);
    static double leftHorzOffset() { return -34.5; }
    static double rightHorzOffset(ui::Size bubble) { return 30.5 - bubble.width; }

    void showToolTipAtPoint(ui::Point point, std::shared_ptr<DVToolTipItem> item);
    void resetForShow();
    void setupFade();
    void stopFade();
    void delayedFade();
    void cancelToolTip();
    bool isShowing() const;

    const std::shared_ptr<DVToolTipItem>& toolTipItem() const { return m_item; }
    ui::ImageView& background() { return *m_background; }
    bool isFadePending() const { return m_fadeTimer != foundation::kInvalidTimerId; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet&, const ui::Event&) override {}
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override {}
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override {}

private:
    ui::Ref<ui::ImageView> m_background;
    foundation::TimerId m_fadeTimer = foundation::kInvalidTimerId;
    std::shared_ptr<DVToolTipItem> m_item;
};
