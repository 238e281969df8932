#pragma once
// What the group buttons panel remembers of a group between two ticks: the set of notes last seen sounding.
// A button lights while the same non-empty set keeps sounding and goes dark for a tick whenever the set
// changes or a note starts again, so it flashes on every hit. Main thread; the tick allocates nothing.
#include <bitset>

class FlashItemState
{
public:
    static constexpr int kNoteCount = 127;
    using NoteSet = std::bitset<kNoteCount>;

    void resetState() { flashSum_.reset(); }
    // Pads form: the group's 16 pad channels, a note that has just started left out on its first tick. Reads
    // (and so clears) each pad channel's flash flag: call it only for a group other than the selected one,
    // whose pads page reads those flags itself.
    bool updateState(int group);
    // Keys form: the 127 per-note sounding flags of the group's keys channel.
    bool updateKeysState(int group);

    const NoteSet& flashSum() const { return flashSum_; }
    void setFlashSum(const NoteSet& sum) { flashSum_ = sum; }

private:
    bool compareAndStore(const NoteSet& now, bool empty);

    NoteSet flashSum_;
};
