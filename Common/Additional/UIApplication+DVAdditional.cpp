/*
 * Looks for related applications and a store page, opens their URLs, and answers questions about
 * the view hierarchy on screen. Page checks run from a global queue through pageMatches to
 * deliver, which brings the answer to the main queue. URL openings go through openLater, also on a
 * global queue. The interface queries start from baseAppDelegate and branch on the phone or tablet
 * idiom, giving null or false while a link in that chain is absent.
 */
#include "Common/Additional/UIApplication+DVAdditional.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Http.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace UIApplicationDVAdditional {
namespace {

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Posts the answer to the main queue even when called from the main thread, so a completion does
// not run inside the call that asked for it. An empty completion is dropped here, because calling
// an empty std::function throws.
void deliver(Completion completion, bool exists)
{
    if (!completion) return;
    foundation::dispatch::mainQueue().async(
        [completion = std::move(completion), exists] { completion(exists); });
}

// The opener may take a while (it may start a browser): never on the calling thread.
void openLater(std::string url)
{
    foundation::dispatch::globalQueue().async([url = std::move(url)] {
        if (!foundation::openUrl(url)) foundation::logString("Could not hand a URL to the desktop's opener");
    });
}

// Folds an empty setting into nullopt, so callers need a single test.
std::optional<std::string> storePage()
{
    auto page = foundation::UserDefaults::standard().stringForKey(kDrumvale1StorePageDefaultsKey);
    if (!page || page->empty()) return std::nullopt;
    return page;
}

} // namespace

bool isDrumvale122Installed()
{
    return foundation::canOpenUrl(kDrumvale1Url);
}

bool isDrumvaleMigrateInstalled()
{
    return foundation::canOpenUrl(kDrumvaleMigrateUrl);
}

bool isDrumvale2Installed()
{
    return foundation::canOpenUrl(kDrumvale2Url);
}

void openDrumvale1ForMigration()
{
    if (isDrumvaleMigrateInstalled()) openLater(kDrumvaleMigrateUrl);
}

void openDrumvale2()
{
    // The check asks about the bare scheme, while the address opened carries "migrate".
    if (isDrumvale2Installed()) openLater(kDrumvale2MigrateUrl);
}

void launchAppStoreForDrumvale1()
{
    const auto page = storePage();
    if (!page) return;
    // The address is a setting: only a web page is handed on, never a file or another application's URL.
    const auto parts = foundation::parseUrl(*page);
    // An address that cannot be parsed leaves the scheme empty. The test below then succeeds on
    // its first half and never reaches parts->host, so that order of conditions matters.
    std::string scheme = parts && parts->scheme ? *parts->scheme : std::string();
    for (char& c : scheme) c = foldAscii(c);
    if ((scheme != "http" && scheme != "https") || !parts->host || parts->host->empty()) {
        foundation::logString("The store page setting is not a web address; nothing opened");
        return;
    }
    openLater(*page);
}

bool pageMatches(long status, std::string_view body, std::string_view testString)
{
    if (status != 200) return false;
    // An empty testString is found at the start of any body that has content, but in an empty body
    // the result equals end() and counts as no match.
    const auto it = std::search(body.begin(), body.end(), testString.begin(), testString.end(),
                                [](char a, char b) { return foldAscii(a) == foldAscii(b); });
    return it != body.end();
}

void webPageExists(std::string url, std::string testString, Completion completion)
{
    // The lambda is mutable because it moves its captured completion on to deliver.
    foundation::dispatch::globalQueue().async([url = std::move(url), testString = std::move(testString),
                                               completion = std::move(completion)]() mutable {
        const net::HttpResult result = net::httpGet(url, kWebPageTimeoutSeconds);
        // A failed transport settles the answer before status and body are looked at.
        const bool exists = result.transportOk && pageMatches(result.status, result.body, testString);
        deliver(std::move(completion), exists);
    });
}

void isDrumvale1InTheAppStore(Completion completion)
{
    const auto page = storePage();
    if (!page) {
        // Goes through deliver rather than calling back directly, so the caller sees the same
        // asynchronous order with or without a store page.
        deliver(std::move(completion), false);
        return;
    }
    webPageExists(*page, "Drumvale", std::move(completion));
}

ui::ApplicationDelegate* baseAppDelegate()
{
    return ui::Application::shared().delegate();
}

namespace {
// Phones take the controller from the delegate itself; other idioms go through the delegate's
// window, which may be null.
ui::ViewController* rootController()
{
    ui::ApplicationDelegate* d = baseAppDelegate();
    if (!d) return nullptr;
    if (ui::Application::shared().idiom() == ui::Idiom::Phone) return d->phoneRootController();
    ui::Window* w = d->window();
    return w ? w->rootViewController() : nullptr;
}
} // namespace

ui::View* rootView()
{
    ui::ApplicationDelegate* d = baseAppDelegate();
    if (!d) return nullptr;
    if (ui::Application::shared().idiom() == ui::Idiom::Phone) return d->phoneRootView();
    ui::ViewController* vc = rootController();
    return vc ? &vc->view() : nullptr;
}

// The centre is in the superview's coordinates, hence the conversion through the parent. The
// comparison is by identity: if the hit lands on a child of the view, the answer is false too.
bool isButtonActive(const ui::View& view)
{
    ui::View* root = rootView();
    const ui::View* parent = view.superview();
    if (!root || !parent) return false;
    const ui::Point p = parent->convert(view.center(), root);
    return root->hitTest(p, nullptr) == &view;
}

bool isPresentingViewController()
{
    ui::ViewController* vc = rootController();
    return vc && vc->presentedViewController() != nullptr;
}

} // namespace UIApplicationDVAdditional
