#include "Common/Views/Controls/DVUpdatingLabel.h"

#include <algorithm>

DVUpdatingLabel::DVUpdatingLabel(ui::Rect frame) : ui::Label(frame) {}

DVUpdatingLabel::~DVUpdatingLabel()
{
    stopUpdating();
}

void DVUpdatingLabel::startUpdatingLabelWithText(const std::string& text, const std::string& updating,
                                                 std::int32_t count, double kern)
{
    // A second start would leave a timer no one can stop; the label owns only one.
    stopUpdating();
    m_text = text;
    m_updating = updating;
    m_count = std::max<std::int32_t>(count, 1);
    m_kern = kern;
    // The timer is cancelled by the destructor, so it never outlives the label.
    m_timer = foundation::RunLoop::main().scheduleTimer(kInterval, true, [this] { updateLabel(); });
}

void DVUpdatingLabel::stopUpdating()
{
    if (m_timer == foundation::kInvalidTimerId) return;
    foundation::RunLoop::main().invalidateTimer(m_timer);
    m_timer = foundation::kInvalidTimerId;
}

void DVUpdatingLabel::updateLabel()
{
    if (m_index >= m_count) m_index = 0;
    std::string shown = m_text;
    for (std::int32_t i = 0; i <= m_index; ++i) shown += m_updating;
    setText(shown, m_kern);
    m_index = (m_index + 1) % m_count;
}
