#pragma once
// Programming errors of the content database: the fixed text is logged, then a debug build stops.

#include "platform/foundation/Log.h"

#include <cassert>

#define CD_ASSERT(condition, text)                                                                           \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            foundation::logString(text);                                                                     \
            assert((condition) && text);                                                                     \
        }                                                                                                    \
    } while (false)
