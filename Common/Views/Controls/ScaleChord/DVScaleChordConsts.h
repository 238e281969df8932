#pragma once
// Names, counts and numbering of the scale and chord lists: 12 roots, 15 scale types (0 = no scale), 3 chord
// modes, and chord types in families per mode and scale state (none 0; harmonizer without a scale 200..214,
// with a scale 300..306; chord sets 400..415). A chord type is its family's offset plus its row. Names of
// values outside the lists are empty (std::nullopt).
#include <optional>
#include <string>

namespace ui {
struct DeviceProfile;
}

class DVScaleChordConsts
{
public:
    static std::optional<std::string> getNameForScaleRoot(int root);
    // The short name on the 320- and 375-point phones, else the full name: the wheel is half their width.
    static std::optional<std::string> getNameForScaleType(const ui::DeviceProfile& profile, int scale);
    static std::optional<std::string> getShortNameForScaleType(int scale);
    static std::optional<std::string> getNameForChordMode(int mode);
    static std::optional<std::string> getNameForChordType(int type);

    static int getCountForScaleRoot() { return 12; }
    static int getCountForScaleType() { return 15; }
    static int getCountForChordMode() { return 3; }
    static int getCountForChordTypeForMode(int mode, bool scaleOn);
    static int getIndexOffsetForChordMode(int mode, bool scaleOn);
    static int getChordModeForType(int type);
};
