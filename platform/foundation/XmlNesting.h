#pragma once
// How deep the elements of an XML text nest, measured without recursion before a recursive parser sees
// it. Any thread.
#include <string_view>

namespace foundation {

// False when the elements of text may nest deeper than limit. Comments are skipped; everything the
// parsers in use might read differently (CDATA sections, processing instructions, declarations with an
// internal subset, quoted attribute values) is read both ways: the opening tags inside count, the closing
// tags inside do not. So a closing tag hidden where a parser does not see one can never lower the count;
// the estimate only errs towards refusing. Text the parsers refuse anyway (an unterminated tag or
// comment) passes.
bool xmlNestingWithin(std::string_view text, int limit);

} // namespace foundation
