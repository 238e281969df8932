/*
 * Hands the buffer's pointer and length to the platform's MD5 routine.
 */
#include "Common/Additional/NSData+MD5.h"

#include "platform/foundation/Md5.h"

std::string NSDataMD5::MD5(const foundation::Data& data)
{
    return foundation::md5Hex(data.data(), data.size());
}
