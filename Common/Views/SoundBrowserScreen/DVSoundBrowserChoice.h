#pragma once
// The sound browser's decisions that depend only on what the selected group holds: which source and
// category to open on, which category a keys group follows, and whether a music-library song fits on the
// volume for its import. Kept apart from the screen so each rule reads (and is tested) as one table.

#include <cstdint>

namespace soundbrowser {

// What the browser reads of the selected group and its current channel.
struct GroupSnapshot
{
    int mode = 0;               // 0 pads, 1 keys, 2 recorder
    int changedLevel = 0;       // 0 unchanged, 1 sample settings edited, 2 new sound loaded or recorded
    bool hasKit = false;        // the group has a kit
    bool kitIsUser = false;     // ... from the user library
    bool hasSample = false;     // the channel has a library sample
    bool sampleIsUser = false;  // ... from the user library
    bool sampleIsSaved = false; // ... saved there (not a bare recording)
    bool hasInstrument = false;
    bool instrumentIsUser = false;
    bool allEmpty = false; // every channel of the group is empty
};

struct Choice
{
    int type = 0;     // DVBrowserItemType
    int category = 0; // DVBrowserItemCategory
};

// The source and category the browser opens on for the group.
Choice initialChoice(const GroupSnapshot& group);

// The category a keys group follows: its instrument, else its sample, else instruments.
int keysCategory(bool hasInstrument, bool hasSample);

// The size of a 44.1 kHz 16-bit stereo WAV file of that length with its 44-byte header.
std::uint64_t importFileBytes(double durationSeconds);
// Three times that file must fit, strictly, in the free bytes: the song cache, the trimmed copy and the
// saved sample.
bool isFreeSpaceAvailableForImport(double durationSeconds, std::uint64_t freeBytes);

} // namespace soundbrowser
