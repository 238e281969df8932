/*
 * Picks and runs the drawing for one key light. The constructor fills a table of function pointers
 * once, entryIndex turns the request's state into a position in it, and ledForRect calls what it
 * finds there.
 */
#include "Common/Views/Artwork/DVKeyglowLEDDrawing.h"

#include "Common/Consts/DVColorConsts.h"
#include "Common/Views/Artwork/KeyglowLEDs.h"

#include <algorithm>

DVKeyglowLEDDrawing& DVKeyglowLEDDrawing::instance()
{
    static DVKeyglowLEDDrawing shared; // thread-safe initialisation
    return shared;
}

DVKeyglowLEDDrawing::DVKeyglowLEDDrawing()
{
    using K = KeyglowLEDs;
    // The row order must match entryIndex. Rows 7, 8, 10 and 11 are drawings without a main
    // colour, so they fill the second pointer and clear the flag.
    m_entries = {{
        {&K::imageOfKeyglowInactiveWithKeyglowFrame, nullptr, true},
        {&K::imageOfKeyglowActiveWithKeyglowFrame, nullptr, true},
        {&K::imageOfKeyglowRootWithKeyglowFrame, nullptr, true},
        {&K::imageOfKeyglowInactivePlayingWithKeyglowFrame, nullptr, true},
        {&K::imageOfKeyglowActivePlayingWithKeyglowFrame, nullptr, true},
        {&K::imageOfKeyglowRootPlayingWithKeyglowFrame, nullptr, true},
        {&K::imageOfKeyglowInactiveGreyWithKeyglowFrame, nullptr, true},
        {nullptr, &K::imageOfKeyglowActiveGreyWithKeyglowFrame, false},
        {nullptr, &K::imageOfKeyglowRootGreyWithKeyglowFrame, false},
        {&K::imageOfKeyglowInactivePlayingGreyWithKeyglowFrame, nullptr, true},
        {nullptr, &K::imageOfKeyglowActivePlayingGreyWithKeyglowFrame, false},
        {nullptr, &K::imageOfKeyglowRootPlayingGreyWithKeyglowFrame, false},
    }};
}

int DVKeyglowLEDDrawing::entryIndex(int scaleState, bool isPlaying, bool sampleIsLoaded)
{
    // Clamping comes before the sum, or a state of 3 would land in the playing rows. State 5,
    // playing, with no sound gives 2 + 3 + 6 = 11, the last row.
    return std::clamp(scaleState, 0, 2) + (isPlaying ? 3 : 0) + (sampleIsLoaded ? 0 : 6);
}

ui::Ref<ui::Image> DVKeyglowLEDDrawing::ledForRect(const ui::Rect& rect, int color, int scaleState,
                                                   bool isPlaying, bool sampleIsLoaded) const
{
    const ui::Color main = DVColorConsts::getColor(color);
    const Entry& e = m_entries[static_cast<std::size_t>(entryIndex(scaleState, isPlaying, sampleIsLoaded))];
    // The flag must agree with the pointer that is set, because the other one is null.
    return e.takesColour ? e.withColor(rect, main) : e.withoutColor(rect);
}
