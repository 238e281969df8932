#pragma once
// A tolerant URL comparison. Pure; any thread.

#include <string_view>

namespace NSURLDVAdditions {

// True when the two URLs are the same text, or when scheme and host (both case-insensitively), path
// (exactly, once percent escapes are decoded and a trailing "/" is dropped, as the platform reports paths),
// port (as numbers) and query (exactly) all match. A part missing on both sides matches; a part
// present on one side only does not. Texts that are not URLs are equal only to the same text.
bool isEqualToUrl(std::string_view url, std::string_view other);

} // namespace NSURLDVAdditions
