/*
 * Wraps a newly generated UUID string in a copyable value.
 */
#include "Common/AudioIO/CGuid.h"

#include "platform/foundation/Uuid.h"

CGuid CGuid::GenerateNewValue()
{
    CGuid guid;
    guid.m_value = foundation::makeUuidString();
    return guid;
}
