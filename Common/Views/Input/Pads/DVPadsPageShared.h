#pragma once
// What the pads page's source files share: the pad count, a pad's index as a table slot, and marking a
// feature-discovery step. Included only by them.
#include <cstddef>

namespace padspage {

constexpr int kPadCount = 16;

inline std::size_t slot(int i)
{
    return static_cast<std::size_t>(i);
}

// Marks a feature-discovery step complete.
void markStep(int feature, int step);

} // namespace padspage
