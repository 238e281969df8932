/*
 * Converts stored wide strings to UTF-8 and tests paths for read permission without opening them.
 */
#include "Common/ProjectIO/FileRW/ImportHelpers.h"

#include "io/src/utils/StringHelper.h"

#include <unistd.h>

namespace importhelpers {

std::string utf8(const std::wstring& text)
{
    return KV::DVIO::StringHelper::convertWStringToUtf8(text);
}

bool readable(const std::string& path)
{
    return access(path.c_str(), R_OK) == 0;
}

} // namespace importhelpers
