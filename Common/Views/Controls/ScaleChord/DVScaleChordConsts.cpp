/*
 * Looks up names in DVScaleChordDefinitions and converts between rows of the chord type wheel and
 * chord type numbers. Count and offset must be asked with the same mode and scale state, or a row
 * would land in another family.
 */
#include "Common/Views/Controls/ScaleChord/DVScaleChordConsts.h"

#include "dsp/music/DVScaleChordDefinitions.h"
#include "platform/ui/Layouts.h"

namespace {

// Turns an empty name into nullopt, so each caller can choose its own fallback.
std::optional<std::string> known(std::string_view name)
{
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

} // namespace

std::optional<std::string> DVScaleChordConsts::getNameForScaleRoot(int root)
{
    return known(DVScaleChordDefinitions::getScaleRootName(root));
}

std::optional<std::string> DVScaleChordConsts::getNameForScaleType(const ui::DeviceProfile& profile,
                                                                   int scale)
{
    const bool shortNames = ui::variantMetrics<bool>(
        profile, {{"", false}, {"Pro", false}, {"5", true}, {"6", true}, {"6Plus", false}});
    if (shortNames) return getShortNameForScaleType(scale);
    return known(DVScaleChordDefinitions::getScaleTypeName(scale));
}

std::optional<std::string> DVScaleChordConsts::getShortNameForScaleType(int scale)
{
    return known(DVScaleChordDefinitions::getScaleTypeShortName(scale));
}

std::optional<std::string> DVScaleChordConsts::getNameForChordMode(int mode)
{
    return known(DVScaleChordDefinitions::getChordModeName(mode));
}

std::optional<std::string> DVScaleChordConsts::getNameForChordType(int type)
{
    return known(DVScaleChordDefinitions::getChordTypeName(type));
}

int DVScaleChordConsts::getCountForChordTypeForMode(int mode, bool scaleOn)
{
    switch (mode) {
    case DVChordModeOff:
        // Off still has one row, which is type 0.
        return 1;
    case DVChordModeHarmonizer:
        return scaleOn ? DVScaleChordDefinitions::kScaleChordCount
                       : DVScaleChordDefinitions::kChromaticChordCount;
    case DVChordModeChordSet:
        return DVScaleChordDefinitions::kChordSetCount;
    default:
        return 0;
    }
}

// Row 3 of the chord sets becomes type 403; row 2 of the harmonizer becomes 302 with a scale and
// 202 without.
int DVScaleChordConsts::getIndexOffsetForChordMode(int mode, bool scaleOn)
{
    if (mode == DVChordModeChordSet) return DVChordTypeSetFirst;
    if (mode == DVChordModeHarmonizer) return scaleOn ? DVChordTypeScaleFirst : DVChordTypeChromaticFirst;
    return 0;
}

int DVScaleChordConsts::getChordModeForType(int type)
{
    if (type >= DVChordTypeSetFirst && type <= DVChordTypeSetLast) return DVChordModeChordSet;
    // One range spans both harmonizer families, so the scale state is not needed; numbers in the
    // gap between them count as harmonizer too.
    if (type >= DVChordTypeChromaticFirst && type <= DVChordTypeScaleLast) return DVChordModeHarmonizer;
    return DVChordModeOff;
}
