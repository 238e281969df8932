/*
 * Hands both conversions to the foundation's UTF-8 routines; on the way to UTF-8, backslashes are
 * replaced in a copy, so the caller's text keeps them.
 */
#include "io/src/utils/StringHelper.h"

#include "platform/foundation/TextUtils.h"

#include <algorithm>

namespace KV::DVIO {

std::string StringHelper::convertWStringToUtf8(const std::wstring& text)
{
    std::wstring slashed = text;
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    return foundation::utf8::fromWide(slashed);
}

std::wstring StringHelper::convertUtf8ToWString(const std::string& text)
{
    return foundation::utf8::toWide(text);
}

} // namespace KV::DVIO
