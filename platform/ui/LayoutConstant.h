#pragma once
// A layout constraint reduced to what the screens change: a named constant and priority that layoutSubviews
// reads. Setting either marks the owning view for layout. Main thread only.
#include "platform/ui/View.h"

#include <string>

namespace ui {

class LayoutConstant
{
public:
    LayoutConstant(double constant = 0, double priority = 1000, std::string identifier = {},
                   View* owner = nullptr)
        : m_constant(constant), m_priority(priority), m_identifier(std::move(identifier)), m_owner(owner)
    {}

    double constant() const { return m_constant; }
    void setConstant(double c)
    {
        m_constant = c;
        if (m_owner) m_owner->setNeedsLayout();
    }
    double priority() const { return m_priority; }
    void setPriority(double p)
    {
        m_priority = p;
        if (m_owner) m_owner->setNeedsLayout();
    }
    const std::string& identifier() const { return m_identifier; }
    // The view laid out when the constant changes (non-owning).
    void setOwner(View* owner) { m_owner = owner; }

private:
    double m_constant;
    double m_priority;
    std::string m_identifier;
    View* m_owner;
};

} // namespace ui
