/*
 * Recognises store pack ids by their prefix and cuts a free pack's id out of its address.
 */
#include "Common/Services/SoundPacks/SKUtility.h"

#include "platform/foundation/PathUtils.h"

bool SKUtility::isProductIDFormat(std::string_view text)
{
    // Searching backwards from position 0 can match only at the start.
    return text.rfind(kStoreProductIdPrefix, 0) == 0;
}

std::string SKUtility::extractProductIdFromFreeExpansionKey(std::string_view text)
{
    if (text.empty()) return {};
    const std::size_t at = text.find(kShortProductIdPrefix);
    if (at == std::string_view::npos) return {};
    return foundation::deletingPathExtension(text.substr(at));
}
