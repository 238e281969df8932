/*
 * Turns a 32-bit status code into readable text and logs the codes that are not zero, using the
 * same conversion for both.
 */
#include "Common/Utils/OSStatusHelper.h"

#include "platform/foundation/Log.h"

namespace {
constexpr std::int32_t kInputSizeError = ('i' << 24) | ('n' << 16) | ('s' << 8) | 'z';
}

std::string OSStatusHelper::NSStringFromOSStatus(std::int32_t status)
{
    if (status == 0) return "noErr";
    const auto bits = static_cast<std::uint32_t>(status);
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        // The shifts run 24, 16, 8, 0, so the top byte becomes the first character; -50 is FF FF
        // FF CE and keeps all four '?'.
        const auto byte = static_cast<unsigned char>(bits >> (24 - 8 * i));
        if (byte >= 0x20 && byte < 0x7F) text[static_cast<std::size_t>(i)] = static_cast<char>(byte);
    }
    return text;
}

void OSStatusHelper::OSStatusAssert(std::int32_t status)
{
    if (status == 0) return;
    foundation::logMessage("OSStatus failed. Error code = %ld, string value = %s", static_cast<long>(status),
                           NSStringFromOSStatus(status).c_str());
    foundation::logMessage("Error description: %s",
                           status == kInputSizeError ? "Input Size Error" : "absent");
}
