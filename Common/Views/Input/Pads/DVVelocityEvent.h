#pragma once
// One live velocity event: a finger on the velocity page's Live Play bar, or a note that the bar flashes.
// The velocity page keeps a pool of these slots and reuses them, so anything that must outlive a delivery
// keeps a copy. Main thread only.

namespace ui {
class Touch;
}

struct DVVelocityEvent
{
    bool isUser = false;   // made by a finger on the Live Play bar
    bool isFilled = false; // the slot is in use
    bool isFlash = false;  // its line fades by itself; the slot may be reused after 0.7 s
    int group = 0;         // group of the played sound, 0 to 3
    int velocity = -1;     // 0 to 127; -1 in a freed slot
    int note = 0;          // the channel's root note
    // Finger events: the channel number (group x 18 + index); note events: the index 0 to 17 within the
    // group; -1 when a slot is taken.
    int channel = -1;
    int index = 0;                    // the slot's own number, fixed at creation
    const ui::Touch* touch = nullptr; // the finger that owns the slot, not owned; null for other events
    double time = 0;                  // seconds since the reference date when taken or last moved
};
