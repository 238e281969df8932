/*
 * Builds the service folders from the program's paths, the server addresses from a user default,
 * and local file names from remote addresses. catalogURL and storeArchiveURL both start from
 * contentServerURL, which reads the default on each call, so neither keeps an address of its own.
 */
#include "Common/Services/SoundPacks/SoundPackSettings.h"

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"

SoundPackFolders SoundPackFolders::standard()
{
    const ConstStrings& s = ConstStrings::sharedString();
    SoundPackFolders f;
    f.libraryPath = s.libraryPath();
    f.appStoreCache = s.appStoreCache();
    f.downloadFolder = s.appStoreFolderPath();
    f.transferFolder = foundation::appendingPathComponent(s.tmpPath(), "AppStoreTransfer");
    f.stagingFolder = foundation::appendingPathComponent(s.tmpPath(), "appStoreTmp");
    f.userContentPath = s.userContentPath();
    f.resourcesPath = s.mainBundlePath();
    return f;
}

std::string contentServerURL()
{
    // Every trailing slash goes, since the paths appended later begin with one: base// becomes
    // base.
    std::string url = foundation::UserDefaults::standard()
                          .stringForKey(kContentServerURLKey)
                          .value_or(kDefaultContentServerURL);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::string catalogURL()
{
    return contentServerURL() + kCatalogPath;
}

std::string storeArchiveURL(std::string_view productID)
{
    return contentServerURL() + kStoreArchiveFolder + "/" + std::string(productID) + ".zip";
}

bool isSafeFileComponent(std::string_view text)
{
    if (text.empty() || text == "." || text == "..") return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> assetFileNameOfAddress(std::string_view address)
{
    // An empty address yields an empty name, which callers can tell from the nullopt of a refused
    // one.
    if (address.empty()) return std::string();
    std::string path;
    // An address that does not parse is cut at its query or fragment, so art/kit.png?v=2 gives
    // kit.png.
    if (auto parts = foundation::parseUrl(address))
        path = parts->path;
    else
        path = std::string(address.substr(0, address.find_first_of("?#")));
    std::string name = foundation::lastPathComponent(path);
    if (!isSafeFileComponent(name)) return std::nullopt;
    return name;
}
