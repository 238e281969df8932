#pragma once
// Name order of the content browsers: case-insensitive by full Unicode case folding (so "éclair" and
// "Éclair" compare equal and "ß" matches "SS"), ties broken by the plain byte order so the order is total.
// SQL reaches it as the collation "DVFOLD", registered on every connection of the store.

#include <string>
#include <string_view>

namespace data {

inline constexpr const char* kFoldedCollation = "DVFOLD";

// <0, 0 or >0 like strcmp, on UTF-8 text (invalid sequences compare by their bytes). any thread
int foldedCompare(std::string_view a, std::string_view b);
// Equal under case folding.
bool foldedEquals(std::string_view a, std::string_view b);
// A key whose plain comparison orders texts as foldedCompare does (ties broken by the text itself), for
// sorting many names once instead of folding at every comparison.
std::u32string foldedKey(std::string_view text);

} // namespace data
