#pragma once
// How deep the elements of an XML text nest, measured without recursion before a recursive parser sees
// it. Any thread.
//
// The parsers in use (TinyXML for documents, libplist for property lists) are lenient lexers that end a
// processing instruction, a declaration or a tag at characters a strict reader takes as content. Rather
// than guess how each of them reads an odd construct, the measure accepts only the markup on which they
// all read the same tokens, and refuses the rest:
// - the text is valid UTF-8 (a lenient reader skips a broken sequence's length, across markup or the
//   end of the buffer);
// - comments, CDATA sections, end tags and start tags with quoted attribute values are read as XML
//   defines them; a value holds no '<', and a value in single quotes no '>' or double quote;
// - a processing instruction or a document type declaration holds no '<' or '>' before its end, its quotes
//   are balanced as above, and a document type declaration has no internal subset;
// - nothing else follows a '<' (no other "<!" declaration, no unterminated construct).
// What we and the libraries write stays inside this subset: '<' and quotes in values are written as
// entities.
#include <string_view>

namespace foundation {

enum class XmlNesting {
    Within,  // every element nests within the limit
    TooDeep, // some element nests deeper than the limit
    Refused, // markup outside the subset above, or not UTF-8
};

XmlNesting measureXmlNesting(std::string_view text, int limit);

// True only when measureXmlNesting answers Within.
bool xmlNestingWithin(std::string_view text, int limit);

} // namespace foundation
