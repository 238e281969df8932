/*
 * Answers the store's questions about the world outside it through hooks that can be replaced.
 * Where a hook is empty, the method asking it falls back to a default: the shared manager, "no",
 * the real free space or the application's link opener.
 */
#include "Common/Views/Store/DVStoreServices.h"

#include "Common/ProjectIO/FileHelper.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cctype>

DVStoreServices& DVStoreServices::shared()
{
    static DVStoreServices services;
    return services;
}

ExpansionManager& DVStoreServices::expansionManager() const
{
    return manager ? *manager : ExpansionManager::sharedManager();
}

bool DVStoreServices::isMissing(const std::string& productID) const
{
    // The hook is tested first because calling an empty std::function throws.
    return isExpansionMissingForCurrentProject && isExpansionMissingForCurrentProject(productID);
}

bool DVStoreServices::isInUse(const std::string& folder) const
{
    return isExpansionInUse && isExpansionInUse(folder);
}

std::uint64_t DVStoreServices::freeSpace() const
{
    return freeDiskSpace ? freeDiskSpace() : FileManagerHelper::getFreeDiskSpaceInBytes();
}

void DVStoreServices::open(const std::string& url) const
{
    // A details page comes from the content server: only web and mail links leave the program, so a page
    // cannot reach our own URL schemes or local files.
    const auto starts = [&](std::string_view prefix) {
        return url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    if (!starts("http://") && !starts("https://") && !starts("mailto:")) {
        foundation::logMessage("Store page link not opened: %s", url.c_str());
        return;
    }
    // The check above comes before this choice, so a replaced opener also receives only web and
    // mail links.
    if (openURL)
        openURL(url);
    else
        ui::Application::shared().openURL(url);
}
