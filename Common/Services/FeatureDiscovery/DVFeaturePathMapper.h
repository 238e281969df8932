#pragma once
// Where a feature's assets live: the feature list sits at the root of the resources folder, while icons and
// details pages sit in a folder per device class ("FeaturesIPadPro", "FeaturesIPad", "FeaturesIPhone"), so
// each class gets pictures and pages drawn for its screen. Main thread (it reads the device's main screen).
#include <optional>
#include <string>
#include <string_view>

class DVFeaturePathMapper
{
public:
    // isContent puts the device folder in front of path. isThumbnail answers that relative path as it is;
    // otherwise the answer is the absolute path of that resource, nullopt when the resources folder has no
    // such file.
    static std::optional<std::string> mapPath(std::string_view path, bool isContent, bool isThumbnail);
    // The device folder's name.
    static std::string getPlatformPathComponent();
};
