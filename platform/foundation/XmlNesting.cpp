#include "platform/foundation/XmlNesting.h"

#include <algorithm>
#include <cstring>

namespace foundation {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix)
{
    return text.substr(at, prefix.size()) == prefix;
}

// Where the terminator ends when quoted strings are skipped on the way, or the end of the text. Each call
// draws on a budget of characters shared by the whole scan; once it is spent the answer is the end of the
// text, which only widens what is read both ways, and the scan stays linear whatever the input.
std::size_t quotedEnd(std::string_view text, std::size_t from, std::string_view terminator,
                      std::size_t& budget)
{
    char quote = 0;
    const char first = terminator.front();
    for (std::size_t i = from; i < text.size(); ++i) {
        if (quote == 0) {
            // Ordinary characters are charged one each up to the next that may matter; this tight run is
            // where the time goes in tags with many attributes.
            const std::size_t limit = std::min(text.size(), i + budget);
            std::size_t k = i;
            while (k < limit && text[k] != '"' && text[k] != '\'' && text[k] != first) ++k;
            budget -= k - i;
            i = k;
            if (i == text.size()) return text.size();
        }
        if (budget == 0) return text.size();
        if (quote != 0) {
            // Straight to the closing quote, drawing on the budget for each character up to it.
            const void* hit = std::memchr(text.data() + i, quote, text.size() - i);
            if (hit == nullptr) return text.size();
            const auto q = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
            if (budget < q - i + 1) return text.size();
            budget -= q - i + 1;
            quote = 0;
            i = q;
            continue;
        }
        --budget;
        const char c = text[i];
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == first && startsWith(text, i, terminator)) {
            return i + terminator.size();
        }
    }
    return text.size();
}

// Where a terminator ends read plainly, or the end of the text. The last match is kept and reused while it
// lies ahead, so a text of many constructs missing their terminator is still read in linear time. (Were
// the scan to step back before a kept match, the later end only widens what is read both ways.)
class PlainFinder
{
public:
    PlainFinder(std::string_view text, std::string_view terminator) : m_text(text), m_terminator(terminator)
    {}
    std::size_t endFrom(std::size_t from)
    {
        if (m_at == kNone || m_at < from) {
            const std::size_t at = m_text.find(m_terminator, from);
            m_at = at == kNone ? m_text.size() : at;
        }
        return m_at == m_text.size() ? m_text.size() : m_at + m_terminator.size();
    }

private:
    std::string_view m_text;
    std::string_view m_terminator;
    std::size_t m_at = kNone;
};

struct Finders
{
    std::size_t quotedBudget;
    PlainFinder cdata;
    PlainFinder instruction;
    PlainFinder subset;
};

// The furthest point a "<!" or "<?" construct starting at i may reach in any reading of it.
std::size_t markupDeclarationEnd(std::string_view text, std::size_t i, std::size_t firstClose, Finders& find)
{
    if (startsWith(text, i, "<![CDATA[")) return find.cdata.endFrom(i + 9);
    if (text[i + 1] == '?')
        return std::max(find.instruction.endFrom(i + 2), quotedEnd(text, i + 2, "?>", find.quotedBudget));
    std::size_t end = quotedEnd(text, i + 2, ">", find.quotedBudget);
    const std::size_t reach = std::max(firstClose, end);
    const std::size_t bracket = text.substr(0, reach).find('[', i + 2);
    if (bracket != kNone)
        end =
            std::max({end, find.subset.endFrom(bracket), quotedEnd(text, bracket, "]>", find.quotedBudget)});
    return end;
}

bool hasQuote(std::string_view text, std::size_t from, std::size_t to)
{
    const char* at = text.data() + from;
    return std::memchr(at, '"', to - from) != nullptr || std::memchr(at, '\'', to - from) != nullptr;
}

} // namespace

bool xmlNestingWithin(std::string_view text, int limit)
{
    Finders find{4 * text.size() + 4096, {text, "]]>"}, {text, "?>"}, {text, "]>"}};
    int depth = 0;
    std::size_t shadowEnd = 0; // closing tags before this point may not be closing tags to a parser
    std::size_t i = 0;
    while ((i = text.find('<', i)) != kNone) {
        if (startsWith(text, i, "<!--")) {
            const std::size_t end = text.find("-->", i + 4);
            if (end == kNone) return true;
            i = end + 3;
            continue;
        }
        const std::size_t close = text.find('>', i + 1);
        if (close == kNone) return true;
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == '!' || next == '?') {
            if (shadowEnd < text.size())
                shadowEnd = std::max(shadowEnd, markupDeclarationEnd(text, i, close, find));
        } else if (next == '/') {
            if (i >= shadowEnd && depth > 0) --depth;
        } else {
            const std::size_t end =
                hasQuote(text, i + 1, close) ? quotedEnd(text, i + 1, ">", find.quotedBudget) : close + 1;
            shadowEnd = std::max(shadowEnd, end);
            // Empty only when both readings of where the tag ends say so.
            const bool empty = text[close - 1] == '/' &&
                               (end == close + 1 || (text[end - 1] == '>' && text[end - 2] == '/'));
            if (!empty && ++depth > limit) return false;
        }
        i = close + 1;
    }
    return true;
}

} // namespace foundation
