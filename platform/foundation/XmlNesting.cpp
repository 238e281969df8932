#include "platform/foundation/XmlNesting.h"

#include "platform/foundation/TextUtils.h"

#include <cstring>

namespace foundation {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A name's first character: a letter, '_' or ':', or any byte of a multi-byte character (validated as
// UTF-8 beforehand).
bool isNameStart(char c)
{
    return isAsciiLetter(c) || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Reads the tokens of one text from left to right, each construct once, without recursion.
class Reader
{
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    XmlNesting measure(int limit)
    {
        int depth = 0;
        for (;;) {
            const void* next = std::memchr(m_text.data() + m_at, '<', m_text.size() - m_at);
            if (next == nullptr) return XmlNesting::Within;
            m_at = static_cast<std::size_t>(static_cast<const char*>(next) - m_text.data());
            if (skipping("<!--")) {
                if (!skipPast("-->")) return XmlNesting::Refused;
            } else if (skipping("<![CDATA[")) {
                if (!skipPast("]]>")) return XmlNesting::Refused;
            } else if (skipping("<?")) {
                if (!readPlainContent("?>")) return XmlNesting::Refused;
            } else if (skipping("<!DOCTYPE")) {
                if (!readPlainContent(">")) return XmlNesting::Refused;
            } else if (skipping("</")) {
                if (!readEndTag()) return XmlNesting::Refused;
                if (depth > 0) --depth;
            } else {
                ++m_at;
                bool empty = false;
                if (!readStartTag(empty)) return XmlNesting::Refused;
                // An empty element is a node of the parsed tree like any other, one level below its
                // parent: it counts, it only leaves no level open behind it.
                if (depth + 1 > limit) return XmlNesting::TooDeep;
                if (!empty) ++depth;
            }
        }
    }

private:
    bool at(char c) const { return m_at < m_text.size() && m_text[m_at] == c; }

    bool skipping(std::string_view prefix)
    {
        if (m_text.compare(m_at, prefix.size(), prefix) != 0) return false;
        m_at += prefix.size();
        return true;
    }

    bool skipPast(std::string_view terminator)
    {
        const std::size_t end = m_text.find(terminator, m_at);
        if (end == kNone) return false;
        m_at = end + terminator.size();
        return true;
    }

    void skipSpace()
    {
        while (m_at < m_text.size() && isSpace(m_text[m_at])) ++m_at;
    }

    bool readName()
    {
        if (m_at >= m_text.size() || !isNameStart(m_text[m_at])) return false;
        while (m_at < m_text.size() && isNameChar(m_text[m_at])) ++m_at;
        return true;
    }

    // A quoted run starting at the quote under the cursor. It never holds '<', nor a double quote inside
    // single quotes (a reader that knows only double quotes would start a run there). Only an attribute
    // value in double quotes may hold '>': the readers end every other construct at the first one.
    bool readQuoted(bool greaterAllowed)
    {
        const char quote = m_text[m_at];
        for (++m_at; m_at < m_text.size(); ++m_at) {
            const char c = m_text[m_at];
            if (c == quote) {
                ++m_at;
                return true;
            }
            if (c == '<' || (c == '>' && !(greaterAllowed && quote == '"')) || (c == '"' && quote == '\''))
                return false;
        }
        return false;
    }

    // The body of a processing instruction or a document type declaration up to its terminator: no
    // markup characters and no '[' (an internal subset), quotes balanced.
    bool readPlainContent(std::string_view terminator)
    {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"' || c == '\'') {
                if (!readQuoted(false)) return false;
            } else if (skipping(terminator)) {
                return true;
            } else if (c == '<' || c == '>' || c == '[') {
                return false;
            } else {
                ++m_at;
            }
        }
        return false;
    }

    // After "</": a name, white space, '>'.
    bool readEndTag()
    {
        if (!readName()) return false;
        skipSpace();
        if (!at('>')) return false;
        ++m_at;
        return true;
    }

    // After '<': a name, then attributes each after white space, then '>' or "/>".
    bool readStartTag(bool& empty)
    {
        if (!readName()) return false;
        for (;;) {
            const std::size_t before = m_at;
            skipSpace();
            if (at('>')) {
                ++m_at;
                return true;
            }
            if (at('/')) {
                ++m_at;
                if (!at('>')) return false;
                ++m_at;
                empty = true;
                return true;
            }
            if (m_at == before || !readName()) return false;
            skipSpace();
            if (!at('=')) return false;
            ++m_at;
            skipSpace();
            if (!at('"') && !at('\'')) return false;
            if (!readQuoted(true)) return false;
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

XmlNesting measureXmlNesting(std::string_view text, int limit)
{
    if (!utf8::isValid(text)) return XmlNesting::Refused;
    return Reader(text).measure(limit);
}

bool xmlNestingWithin(std::string_view text, int limit)
{
    return measureXmlNesting(text, limit) == XmlNesting::Within;
}

} // namespace foundation
