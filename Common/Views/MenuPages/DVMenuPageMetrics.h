#pragma once
// The menu pages' numbers per device: the tablet shows the pages in its menu's panel, a phone on its whole
// screen. Each page's builder takes them from this table by the profile it is built for, and the page keeps
// them for its later answers (row heights, colours), so the layout check and the window see the same page.
#include "platform/ui/Layouts.h"

struct DVMenuPageMetrics
{
    double headerTitleSize;     // the header strip's title (bold)
    double infoButtonTitleSize; // the about page's two buttons: side by side they fit the narrowest phone
    double helpTitleKern;       // the help page's title (0: as written)
    bool capitalDetailTitle;    // the feature page's header shows the feature's title in capitals
    double featureRowHeight;
    double featureRowIndent; // the feature rows' left margin
    double featureTitleSize; // a feature row's title (bold)
    double featureLitWhite;  // a lit feature row, in 255ths
    double featurePageGrey;  // the feature page's background, in 255ths
    // The feature list's section headers.
    const char* sectionImage;
    double sectionTextSize;
    bool sectionTextBold;
    ui::Point sectionTextPosition;
    double sectionHeight;
};

inline constexpr DVMenuPageMetrics kMenuPageTablet{
    17, 13, 0.32, true, 95, 18, 18, 39, 45, "TableViewHeaderBkg", 14, true, {14, 8}, 32};
inline constexpr DVMenuPageMetrics kMenuPagePhone{
    15, 12, 0, false, 82, 13, 16, 62, 72, "ExpansionsGreyMiddle", 16, false, {15, 5}, 28};

inline DVMenuPageMetrics menuPageMetrics(const ui::DeviceProfile& profile)
{
    return ui::variantMetrics<DVMenuPageMetrics>(profile,
                                                 ui::tabletAndPhones(kMenuPageTablet, kMenuPagePhone));
}
