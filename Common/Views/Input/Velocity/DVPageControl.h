#pragma once
// A row of page dots: one round dot per page, the current page's in the active colour. A tap on either
// side of the current dot moves one page that way and sends kValueChanged (as a system page control
// does); the owner then scrolls to the page. Main thread only.
#include "platform/ui/Control.h"

#include <vector>

class DVPageControl : public ui::Control
{
public:
    explicit DVPageControl(ui::Rect frame = {});

    int numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);
    const ui::Color& dotColor() const { return m_dotColor; }
    void setDotColor(const ui::Color& color);
    const ui::Color& dotActiveColor() const { return m_dotActiveColor; }
    void setDotActiveColor(const ui::Color& color);
    double dotDiameter() const { return m_dotDiameter; }
    void setDotDiameter(double diameter);
    double dotSpacing() const { return m_dotSpacing; }
    void setDotSpacing(double spacing);

    ui::View* dot(int page) const;
    void layoutSubviews() override;

protected:
    void endTracking(const ui::Touch* touch, const ui::Event* event) override;

private:
    void makeDots();
    void refreshDots();

    double m_dotDiameter = 4;
    double m_dotSpacing = 9;
    ui::Color m_dotColor = ui::Color::fromWhite(52 / 255.0);
    ui::Color m_dotActiveColor = ui::Color::fromWhite(224 / 255.0);
    int m_currentPage = 0;
    int m_numberOfPages = 0;
    bool m_hidesForSinglePage = false;
    std::vector<ui::Ref<ui::View>> m_dots;
};
