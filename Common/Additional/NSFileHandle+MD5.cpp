/*
 * Passes an open descriptor to the platform's MD5 file reader.
 */
#include "Common/Additional/NSFileHandle+MD5.h"

#include "platform/foundation/Md5.h"

std::optional<std::string> NSFileHandleMD5::MD5(int fileDescriptor)
{
    return foundation::md5HexOfFileDescriptor(fileDescriptor);
}
