#pragma once
// Where the help and the new-features screens pick up again: the last help page and its scroll position,
// and the feature page that was read last, its scroll position and whether it was open when the screen
// went away. The screens are made each time the menu opens them, so this outlives them for the life of the
// process (never stored). The application delegate answers for it; the screens read and write it here,
// below the shell. The main menus keep here the page they opened last and the sound pack last viewed in
// the store. Main thread only.
#include "Common/Services/SoundPacks/DVExpansionStoreItem.h"

#include <cstdint>
#include <string>

// The main menu's pages, numbered as the menu's items that open them.
enum DVMenuPage : int {
    DVMenuPageLoadProject = 1,
    DVMenuPageExportAudio = 3,
    DVMenuPageExportProject = 4,
    DVMenuPageNewFeatures = 5,
    DVMenuPageHelp = 6,
    DVMenuPageStore = 7,
    DVMenuPageAbout = 8,
};

class DVMenuPagesState
{
public:
    // The process's state.
    static DVMenuPagesState& shared();

    // Help: the URL of the last page the user followed a link to ("" until then) and the page's vertical
    // scroll position in points.
    std::string lastHelpPageURL;
    int pageScroll = 0;

    // New features: the ID of the feature whose page loaded last (0: none yet), that page's vertical scroll
    // offset in points, and whether a page was open when the screen last went away.
    std::int32_t lastNewFeatureID = 0;
    int lastNewFeatureScrollPosition = 0;
    bool lastNewFeaturesDetailsOpen = false;

    // The page the main menu opened last (the new features at start-up): the tablet's menu opens it again
    // each time it is shown. The pack whose details the store showed last (none: null).
    DVMenuPage lastMenuState = DVMenuPageNewFeatures;
    DVExpansionStoreItemPtr lastSelectedExpansion;
    // The side of the project browser shown last: the user's projects (true) or the factory's.
    bool isProjectBrowserUserFolderSelected = false;

    // Everything forgotten (tests, a new session of the program).
    void reset() { *this = DVMenuPagesState{}; }
};
