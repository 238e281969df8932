#include "Common/Additional/UIApplication+DVAdditional.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Http.h"

#include <algorithm>
#include <utility>

namespace UIApplicationDVAdditional {
namespace {

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void deliver(Completion completion, bool exists)
{
    if (!completion) return;
    foundation::dispatch::mainQueue().async(
        [completion = std::move(completion), exists] { completion(exists); });
}

} // namespace

bool pageMatches(long status, std::string_view body, std::string_view testString)
{
    if (status != 200) return false;
    const auto it = std::search(body.begin(), body.end(), testString.begin(), testString.end(),
                                [](char a, char b) { return foldAscii(a) == foldAscii(b); });
    return it != body.end();
}

void webPageExists(std::string url, std::string testString, Completion completion)
{
    foundation::dispatch::globalQueue().async([url = std::move(url), testString = std::move(testString),
                                               completion = std::move(completion)]() mutable {
        const net::HttpResult result = net::httpGet(url, kWebPageTimeoutSeconds);
        const bool exists = result.transportOk && pageMatches(result.status, result.body, testString);
        deliver(std::move(completion), exists);
    });
}

void isDrumvale1InTheAppStore(Completion completion)
{
    const auto page = foundation::UserDefaults::standard().stringForKey(kDrumvale1StorePageDefaultsKey);
    if (!page || page->empty()) {
        deliver(std::move(completion), false);
        return;
    }
    webPageExists(*page, "Drumvale", std::move(completion));
}

} // namespace UIApplicationDVAdditional
