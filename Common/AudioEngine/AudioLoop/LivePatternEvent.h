#pragma once

#include "Common/AudioEngine/PatternClasses/PatternEvent.h"

#include <cstdint>
#include <type_traits>

// One note event the render-side scheduler hands to the voice engine for the current buffer: a frame
// offset inside the buffer and the note (valid = note-on, not valid = note-off; tick length 0).
struct LivePatternEvent
{
    std::int32_t m_nOffset = 0;
    PatternEvent m_event;
};

static_assert(std::is_trivially_copyable_v<LivePatternEvent>);
