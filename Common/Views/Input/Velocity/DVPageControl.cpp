/*
 * Draws a centred row of page dots and turns a tap into a one-page step. Changing the page count
 * rebuilds the dot views, while page and colour changes only repaint them, and size or spacing
 * changes only ask for a new layout. Layout relies on there being one dot per page.
 */
#include "Common/Views/Input/Velocity/DVPageControl.h"

#include "platform/ui/Touch.h"

#include <algorithm>
#include <cassert>

DVPageControl::DVPageControl(ui::Rect frame) : ui::Control(frame)
{
    makeDots();
}

void DVPageControl::endTracking(const ui::Touch* touch, const ui::Event*)
{
    if (touch == nullptr || m_numberOfPages < 2) return;
    const ui::Point p = touch->locationIn(this);
    if (!isInsideForTracking(p)) return;
    const ui::View* current = dot(m_currentPage);
    // The tap is compared with the current dot, not the control's centre, which serves only when
    // the current page has no dot.
    const double middle = current != nullptr ? current->frame().midX() : bounds().midX();
    // With three pages and page 1 current, a tap right of its dot gives 2. Another tap there
    // clamps to 2 again and returns without sending an action.
    const int page = std::clamp(m_currentPage + (p.x < middle ? -1 : 1), 0, m_numberOfPages - 1);
    if (page == m_currentPage) return;
    setCurrentPage(page);
    sendActions(ui::kValueChanged);
}

void DVPageControl::setNumberOfPages(int pages)
{
    if (pages == m_numberOfPages) return;
    m_numberOfPages = pages;
    makeDots();
}

// Sends no action, so an owner can set the page from code without triggering its own value-changed
// handler.
void DVPageControl::setCurrentPage(int page)
{
    if (page == m_currentPage) return;
    m_currentPage = page;
    refreshDots();
}

void DVPageControl::setHidesForSinglePage(bool hides)
{
    if (hides == m_hidesForSinglePage) return;
    m_hidesForSinglePage = hides;
    refreshDots();
}

void DVPageControl::setDotColor(const ui::Color& color)
{
    m_dotColor = color;
    refreshDots();
}

void DVPageControl::setDotActiveColor(const ui::Color& color)
{
    m_dotActiveColor = color;
    refreshDots();
}

void DVPageControl::setDotDiameter(double diameter)
{
    if (diameter == m_dotDiameter) return;
    m_dotDiameter = diameter;
    setNeedsLayout();
}

void DVPageControl::setDotSpacing(double spacing)
{
    if (spacing == m_dotSpacing) return;
    m_dotSpacing = spacing;
    setNeedsLayout();
}

ui::View* DVPageControl::dot(int page) const
{
    if (page < 0 || page >= static_cast<int>(m_dots.size())) return nullptr;
    return m_dots[static_cast<std::size_t>(page)].get();
}

void DVPageControl::makeDots()
{
    // Dropping the references alone would leave the old dots in the view tree, so they are removed
    // from it first.
    for (const auto& d : m_dots) d->removeFromSuperview();
    m_dots.clear();
    for (int i = 0; i < m_numberOfPages; ++i) {
        auto d = ui::make<ui::View>();
        d->setUserInteractionEnabled(false);
        addSubview(d);
        m_dots.push_back(std::move(d));
    }
    refreshDots();
    setNeedsLayout();
}

void DVPageControl::refreshDots()
{
    const bool hideAll = m_hidesForSinglePage && m_dots.size() == 1;
    for (std::size_t i = 0; i < m_dots.size(); ++i) {
        m_dots[i]->setBackgroundColor(static_cast<int>(i) == m_currentPage ? m_dotActiveColor : m_dotColor);
        m_dots[i]->setHidden(hideAll);
    }
}

void DVPageControl::layoutSubviews()
{
    assert(static_cast<int>(m_dots.size()) == m_numberOfPages &&
           "numberOfPages property must match subviews count");
    const double n = m_numberOfPages;
    // Three dots of 4 with gaps of 9 take 30, so in a width of 100 they start at x 35, 48 and 61.
    double x = (bounds().width() - (n * m_dotDiameter + (n - 1) * m_dotSpacing)) / 2;
    for (const auto& d : m_dots) {
        d->setFrame({x, 0, m_dotDiameter, m_dotDiameter});
        d->layer().cornerRadius = m_dotDiameter / 2;
        x += m_dotDiameter + m_dotSpacing;
    }
}
