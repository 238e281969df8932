#pragma once
// A count badge (new features, new sound packs) on menu rows and buttons: "notif.png" with the count over
// it, or the small "master_notif.png" dot without a count. Hidden while the count is below 1. It takes no
// touches. Main thread only.
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>

class DVNotificonView : public ui::View
{
public:
    explicit DVNotificonView(ui::Rect frame = {});

    bool smallNotificationType() const { return m_small; }
    void setSmallNotificationType(bool small);
    std::int32_t numberOfItems() const { return m_count; }
    void setNumberOfItems(std::int32_t count);

    ui::ImageView* backgroundImage() const { return m_background.get(); }
    ui::Label* countLabel() const { return m_countLabel.get(); }

private:
    void setup();
    void applyBackground();

    bool m_small = false;
    std::int32_t m_count = 0;
    ui::Ref<ui::ImageView> m_background;
    ui::Ref<ui::Label> m_countLabel;
};
