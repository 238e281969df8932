/*
 * Turns a resource name into a checked absolute path, or for thumbnails an unchecked relative one,
 * with a folder chosen by device.
 */
#include "Common/Services/FeatureDiscovery/DVFeaturePathMapper.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"

#include <filesystem>
#include <system_error>

std::optional<std::string> DVFeaturePathMapper::mapPath(std::string_view path, bool isContent,
                                                        bool isThumbnail)
{
    std::string relative =
        isContent ? foundation::appendingPathComponent(getPlatformPathComponent(), path) : std::string(path);
    // Leaves before the file check, so the result does not show that the thumbnail exists.
    if (isThumbnail) return relative;
    if (relative.empty()) return std::nullopt;
    const std::string full = foundation::appendingPathComponent(foundation::resourcesPath(), relative);
    std::error_code ec;
    // With ec a file system error gives false instead of an exception.
    if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
    return full;
}

std::string DVFeaturePathMapper::getPlatformPathComponent()
{
    // Tested first, or a device passing both tests would get the plain iPad folder.
    if (UIDevicePlatform::isPadPro()) return "FeaturesIPadPro";
    if (UIDevicePlatform::isPad()) return "FeaturesIPad";
    return "FeaturesIPhone";
}
