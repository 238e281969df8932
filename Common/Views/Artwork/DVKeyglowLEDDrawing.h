#pragma once
// The front of the key lights: resolves the group's colour index to its palette colour and picks one of the
// twelve KeyglowLEDs drawings from the scale state, the playing flag and the sound-loaded flag through a
// table of prepared calls. Nothing is cached; each request draws a new image.
#include "platform/ui/Image.h"

#include <array>

class DVKeyglowLEDDrawing
{
public:
    // The shared instance, created on first use exactly once (also when first asked from several threads at
    // once); it lives for the whole process. Its requests run on the main thread.
    static DVKeyglowLEDDrawing& instance();

    // Entry = scale state + (3 if playing) + (6 if no sound is loaded). A scale state outside 0 (not in
    // the scale), 1 (in the scale) and 2 (root) is clamped into that range.
    ui::Ref<ui::Image> ledForRect(const ui::Rect& rect, int color, int scaleState, bool isPlaying,
                                  bool sampleIsLoaded) const;

    // The table entry a request uses.
    static int entryIndex(int scaleState, bool isPlaying, bool sampleIsLoaded);

    // One prepared call: the image method and whether it takes the main colour.
    struct Entry
    {
        ui::Ref<ui::Image> (*withColor)(const ui::Rect&, const ui::Color&) = nullptr;
        ui::Ref<ui::Image> (*withoutColor)(const ui::Rect&) = nullptr;
        bool takesColour = true;
    };
    static constexpr int kEntries = 12;
    const std::array<Entry, kEntries>& entries() const { return m_entries; }

private:
    DVKeyglowLEDDrawing();

    std::array<Entry, kEntries> m_entries;
};
