#pragma once
// Application additions that need no interface: checking whether a web page answers with a text, whether
// the first-generation application is still offered in the store, and finding and opening the
// first-generation application and this one through their URL schemes. The checks block on the network, so
// they run on a background queue and hand their answer to the main thread; the main loop (and with it the
// sequencer) never waits for them. Opening a URL runs the desktop's opener on a background queue too.

#include "platform/ui/Application.h"
#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <string_view>

namespace UIApplicationDVAdditional {

// How long a page check may take.
inline constexpr double kWebPageTimeoutSeconds = 1.0;
// User-defaults key holding the address of the first-generation application's store page; unset or empty
// means there is none to check.
inline constexpr std::string_view kDrumvale1StorePageDefaultsKey = "DVDrumvale1StorePageURL";

using Completion = std::function<void(bool exists)>;

// Fetches the page (GET, no cache, 1 s timeout, redirects followed) on a global queue. The answer, delivered
// on the main thread, is true only when the status is 200 and the body contains testString in any letter
// case (ASCII letters fold). A failed request answers false. Any thread.
void webPageExists(std::string url, std::string testString, Completion completion);

// webPageExists with the store page of the first-generation application and the text "Drumvale"; false
// (still on the main thread) when no store page is set. Any thread.
void isDrumvale1InTheAppStore(Completion completion);

// The URLs the applications answer to.
inline constexpr const char* kDrumvale1Url = "Drumvale://";
inline constexpr const char* kDrumvaleMigrateUrl = "DrumvaleMigrate://";
inline constexpr const char* kDrumvale2Url = "Drumvale2://";
inline constexpr const char* kDrumvale2MigrateUrl = "Drumvale2://migrate";

// Whether an installed application claims "Drumvale://" (the first-generation application),
// "DrumvaleMigrate://" (a first-generation application that offers data migration) or "Drumvale2://". They
// read the desktop entries of the system: call them when a screen needs the answer, not on every tick. Any
// thread.
bool isDrumvale122Installed();
bool isDrumvaleMigrateInstalled();
bool isDrumvale2Installed();

// Opens "DrumvaleMigrate://" when isDrumvaleMigrateInstalled(); the first-generation application then runs
// its migration and calls back with this application's migration URL. Otherwise nothing. Any thread.
void openDrumvale1ForMigration();
// Opens "Drumvale2://migrate" when isDrumvale2Installed(). Any thread.
void openDrumvale2();
// Opens the store page of the first-generation application (the kDrumvale1StorePageDefaultsKey setting);
// nothing when it is unset or not an http or https address. Any thread.
void launchAppStoreForDrumvale1();

// The application's delegate (the application shell's base delegate); nullptr before it registers. Main
// thread.
ui::ApplicationDelegate* baseAppDelegate();
// The view that hosts dialogs and overlays: on tablets the view of the window's root controller, on phones
// the phone root controller's root view. nullptr when there is none yet. Main thread.
ui::View* rootView();
// True when hit-testing rootView() at the view's centre (converted from its superview, no event) finds the
// view itself: nothing covers it. A view outside the root view's tree is not active. Main thread.
bool isButtonActive(const ui::View& view);
// True when the root controller (the window's on tablets, the phone root controller on phones) presents
// another controller. Main thread.
bool isPresentingViewController();

// The decision webPageExists makes on an answer: status 200 and the text in the body, any letter case.
bool pageMatches(long status, std::string_view body, std::string_view testString);

} // namespace UIApplicationDVAdditional
