#pragma once
// A label showing a text followed by 1, 2, ... up to `count` copies of a string ("Installing.",
// "Installing..", "Installing..."), one step every 0.5 s from 0.5 s after the start. The timer belongs to
// the label and ends with it; hosts stop it before starting again. Main thread only.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <string>

class DVUpdatingLabel : public ui::Label
{
public:
    static constexpr double kInterval = 0.5;

    explicit DVUpdatingLabel(ui::Rect frame = {});
    ~DVUpdatingLabel() override;

    void startUpdatingLabelWithText(const std::string& text, const std::string& updating, std::int32_t count,
                                    double kern);
    void stopUpdating();
    bool isUpdating() const { return m_timer != foundation::kInvalidTimerId; }
    const std::string& updatingText() const { return m_text; }

private:
    void updateLabel();

    std::string m_text, m_updating;
    std::int32_t m_count = 3, m_index = 0;
    double m_kern = 0;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
};
