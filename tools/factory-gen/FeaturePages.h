#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The feature-discovery pages and icons: one page and one icon per entry of resources/newfeatures.plist,
// written for each device class into its own folder ("FeaturesIPhone", "FeaturesIPad", "FeaturesIPadPro"),
// where the feature path mapper looks for "FeatureNN.html" and "FeatureNN.png".
namespace factorygen {

struct FeaturePage
{
    const char* title;
    const char* subtitle;
    const char* body;
};

// What differs between the device classes: the icon's edge in pixels and the page's type sizes.
struct FeatureDevice
{
    const char* folder;
    int iconSize;
    int bodyFontPx;
    int titleFontPx;
};

const std::vector<FeaturePage>& featurePages();
const std::vector<FeatureDevice>& featureDevices();

// "Feature07": the stem of the page and icon of the feature at `index` (from 0).
std::string featureStem(std::size_t index);

// The page of one feature for one device class, as UTF-8 HTML.
std::string featurePageHtml(const FeaturePage& page, const FeatureDevice& device);

// The icon of the feature at `index`, `size` pixels square: a tile of the feature's colour in a white
// frame, as RGBA PNG bytes (always the same bytes for the same arguments).
std::vector<std::uint8_t> featureIconPng(std::size_t index, int size);

// Writes every device folder below `root`, replacing older ones. False with a message on failure.
bool writeFeaturePages(const std::filesystem::path& root, std::string* error);

} // namespace factorygen
