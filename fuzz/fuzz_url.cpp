// Feeds arbitrary text to the URL parser and the percent coders. Nothing may crash; encoding then
// decoding gives the text back; a parsed URL joined again parses to the same parts.
#include "platform/foundation/Url.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto decoded = foundation::percentDecode(foundation::percentEncode(text));
    if (!decoded || *decoded != text) std::abort();
    foundation::percentDecode(text, true);

    if (const auto parts = foundation::parseUrl(text)) {
        const auto again = foundation::parseUrl(foundation::urlString(*parts));
        if (!again || *again != *parts) std::abort();
    }
    foundation::pathFromFileUrl(text);
    foundation::fileUrlFromPath(text);
    return 0;
}
