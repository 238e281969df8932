/*
 * Holds the sound browser's rules as plain functions with no shared state. initialChoice() turns a
 * snapshot of the group into a source and a category, and keysCategory() gives the category for a
 * keys group. The import check works out the size of a WAV file from its length and compares three
 * times that with the free space.
 */
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserChoice.h"

#include "Common/Data/DVPlainTableCellData.h"

#include <cmath>
#include <limits>

namespace soundbrowser {

namespace {
constexpr int kPads = 0;
constexpr int kKeys = 1;
constexpr int kNewSound = 2;
} // namespace

Choice initialChoice(const GroupSnapshot& g)
{
    Choice c;
    if (g.hasSample && g.sampleIsUser) {
        if (!g.sampleIsSaved) {
            // A bare recording is in no list: open the factory samples.
            return {DVBrowserItemTypeFactory, DVBrowserItemCategorySample};
        }
        // A newly loaded sound outranks the kit: a saved user sample on pads with a kit opens kits
        // at changedLevel 0 or 1, but samples at 2.
        if (g.mode == kPads && g.hasKit && g.changedLevel != kNewSound) {
            c.category = DVBrowserItemCategoryKit;
        } else if (g.mode == kKeys && g.hasInstrument) {
            c.category = DVBrowserItemCategoryInstrument;
        } else {
            c.category = DVBrowserItemCategorySample;
        }
        c.type = DVBrowserItemTypeUserLibrary;
        return c;
    }
    if (g.mode == kKeys) {
        if (g.hasInstrument) {
            c.category = DVBrowserItemCategoryInstrument;
        } else if (g.hasSample) {
            c.category = DVBrowserItemCategorySample;
        } else {
            c.category =
                g.changedLevel == kNewSound ? DVBrowserItemCategorySample : DVBrowserItemCategoryInstrument;
        }
    } else if (g.mode == kPads) {
        // An untouched group with every channel empty opens on kits even though it has none.
        const bool kit = (g.changedLevel != kNewSound && g.hasKit) || (g.changedLevel == 0 && g.allEmpty);
        c.category = kit ? DVBrowserItemCategoryKit : DVBrowserItemCategorySample;
    } else {
        c.category = DVBrowserItemCategorySample;
    }
    // User samples have already returned above, so a samples category reached here opens the
    // factory list even if the group's kit is the user's.
    const bool user = (g.hasKit && g.kitIsUser) || (g.hasInstrument && g.instrumentIsUser);
    c.type = (user && c.category != DVBrowserItemCategorySample) ? DVBrowserItemTypeUserLibrary
                                                                 : DVBrowserItemTypeFactory;
    return c;
}

int keysCategory(bool hasInstrument, bool hasSample)
{
    if (hasInstrument) {
        return DVBrowserItemCategoryInstrument;
    }
    return hasSample ? DVBrowserItemCategorySample : DVBrowserItemCategoryInstrument;
}

std::uint64_t importFileBytes(double durationSeconds)
{
    // Written as a negated test so that NaN, like zero and negative lengths, gives just the header
    // size.
    if (!(durationSeconds > 0)) {
        return 44;
    }
    // One second gives 176400 bytes of sound plus 44, that is 176444.
    const double bytes = durationSeconds * 44100.0 * 2.0 * 2.0 + 44.0;
    // Far beyond any volume: saturate rather than overflow the conversion.
    if (bytes >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(std::trunc(bytes));
}

bool isFreeSpaceAvailableForImport(double durationSeconds, std::uint64_t freeBytes)
{
    const std::uint64_t bytes = importFileBytes(durationSeconds);
    // No volume holds three copies of a file that large; the product would wrap.
    if (bytes > std::numeric_limits<std::uint64_t>::max() / 3) return false;
    // Ten seconds make 1764044 bytes, so at least 5292133 must be free; exactly three times the
    // size, 5292132, is refused.
    return bytes * 3 < freeBytes;
}

} // namespace soundbrowser
