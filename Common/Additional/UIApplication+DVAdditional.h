#pragma once
// Application additions that need no interface: checking whether a web page answers with a text, and whether
// the first-generation application is still offered in the store. The checks block on the network, so they
// run on a background queue and hand their answer to the main thread; the main loop (and with it the
// sequencer) never waits for them.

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

// The decision webPageExists makes on an answer: status 200 and the text in the body, any letter case.
bool pageMatches(long status, std::string_view body, std::string_view testString);

} // namespace UIApplicationDVAdditional
