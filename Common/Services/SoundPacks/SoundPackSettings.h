#pragma once
// Where the sound-pack services keep their files, and the settings that name the content server. The
// folders come from ConstStrings in the program; tests give folders of their own.
#include <optional>
#include <string>
#include <string_view>

struct SoundPackFolders
{
    std::string libraryPath;     // "storekitstate.plist" lives here
    std::string appStoreCache;   // Library/"AppStoreCache": the catalogue cache and the packs' assets
    std::string downloadFolder;  // tmp/"AppStoreDownload": verified archives waiting for the installer
    std::string transferFolder;  // tmp/"AppStoreTransfer": archives still arriving (never installed from)
    std::string stagingFolder;   // tmp/"appStoreTmp": where the installer unpacks
    std::string userContentPath; // Library/"Drumvale": installed packs, one root folder each
    std::string resourcesPath;   // the bundle, with "legacyproducts.plist"

    // The program's folders. Any thread.
    static SoundPackFolders standard();
};

// The user-defaults key holding the content server's address (scheme and host, optionally a port and a
// path prefix), and its default.
inline constexpr const char* kContentServerURLKey = "DVContentServerURL";
inline constexpr const char* kDefaultContentServerURL = "https://content.drumvale.com";
// The catalogue's path on the content server.
inline constexpr const char* kCatalogPath = "/fileadmin/drumvale/expansions2.xhtml";
// Where archives of store packs (whose catalogue entry names no address) are kept on the server, as
// "<folder>/<product id>.zip".
inline constexpr const char* kStoreArchiveFolder = "/fileadmin/drumvale/expansions";

// The content server's address from the defaults, without a trailing "/". Any thread.
std::string contentServerURL();
// The catalogue's address. Any thread.
std::string catalogURL();
// The archive address of a store pack. Any thread.
std::string storeArchiveURL(std::string_view productID);

// True when text can name one local file or folder: one component of [A-Za-z0-9._-], not "." or "..".
// Catalogue ids and asset file names become local paths, so anything else is refused. Any thread.
bool isSafeFileComponent(std::string_view text);

// The local file name a catalogue asset is cached under: the last component of the address's path.
// "" for an empty address; nullopt when that name is not a safe file component. Any thread.
std::optional<std::string> assetFileNameOfAddress(std::string_view address);
