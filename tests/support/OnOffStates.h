#pragma once
// The five button states on/off artwork covers, with the suffix each state's image name takes.
#include "platform/ui/Control.h"

namespace dvtest {

struct OnOffState
{
    unsigned state;
    const char* suffix;
};

inline constexpr OnOffState kOnOffStates[] = {{ui::kStateNormal, "_off"},
                                              {ui::kStateHighlighted, "_off_pressed"},
                                              {ui::kStateSelected, "_on"},
                                              {ui::kStateSelected | ui::kStateHighlighted, "_on_pressed"},
                                              {ui::kStateDisabled, "_disabled"}};

} // namespace dvtest
