#pragma once
// Product-id tests of the sound-pack catalogue. A store pack's id begins with the store prefix; a free
// pack's catalogue entry carries its archive address instead, whose file name begins with the short
// prefix and, less its extension, is the pack's id. Any thread.
#include <string>
#include <string_view>

// Three reverse-domain labels, each followed by a point.
inline constexpr const char* kStoreProductIdPrefix = "com.drumvale.expansion.";
// Its first two labels.
inline constexpr const char* kShortProductIdPrefix = "com.drumvale.";

class SKUtility
{
public:
    static bool isProductIDFormat(std::string_view text);
    // From the first occurrence of the short prefix to the end, less the path extension; "" when the
    // text is empty or holds no short prefix.
    static std::string extractProductIdFromFreeExpansionKey(std::string_view text);
};
