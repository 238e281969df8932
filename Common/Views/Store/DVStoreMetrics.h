#pragma once
// The store screens' numbers that differ per device, one table per device kind: the header strip, the
// details screen's cover and texts, the list's rows and section headers, and how a row is dressed. The
// layout that builds a store screen picks the table of the profile it is built for and hands it to the
// views, list and rows it makes, which keep it. Main thread only.
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Geometry.h"

struct DVStoreSectionMetrics
{
    double cellHeight;
    double headerHeight;
    ui::Point textPosition;
    const char* headerImage;
};

struct DVStoreMetrics
{
    // The header strip of the store and details screens.
    double headerHeight;
    double headerTitleFontSize;
    // The store's close button: the tablet's store is a page of its menu, which has its own way out.
    bool showsCloseButton;

    // The details screen.
    double detailsMargin;
    double detailsCoverSide;
    double detailsTitleFontSize;
    int detailsInfoLines;

    // The list's sections: the "Featured" latest rows, the catalogue's sections, a bundle's "Includes".
    DVStoreSectionMetrics featured;
    DVStoreSectionMetrics catalog;
    DVStoreSectionMetrics includes;
    // The catalogue sections' header on systems before 7 (the tablet's differs).
    const char* catalogHeaderImageBefore7;

    // Rows drawn on their own background image, with a dark selected background, a title over a
    // wrapped description, and no short description in the latest row.
    bool rowsOnImages;

    // The table of `profile`; it lives as long as the program.
    static const DVStoreMetrics& forProfile(const ui::DeviceProfile& profile);
};
