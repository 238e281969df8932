#include "platform/data/Collation.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace data {

namespace {

// Walks the case-folded code points of UTF-8 text without allocating: each code point folds to one or
// more code points (full folding), kept in a small pending buffer.
class FoldedReader
{
public:
    explicit FoldedReader(std::string_view text) : m_text(text) {}

    // The next folded code point, or -1 at the end.
    std::int32_t next()
    {
        if (m_pos < m_len) return m_pending[m_pos++];
        if (m_offset >= static_cast<std::int32_t>(m_text.size())) return -1;
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(m_text.data()), m_offset,
                static_cast<std::int32_t>(m_text.size()), c);
        if (c < 0)
            return 0x110000 + static_cast<std::uint8_t>(m_text[static_cast<std::size_t>(m_offset - 1)]);
        UChar src[2];
        std::int32_t srcLen = 0;
        U16_APPEND_UNSAFE(src, srcLen, c);
        UChar folded[8];
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t n = u_strFoldCase(folded, 8, src, srcLen, U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status) || n <= 0) return c;
        m_len = 0;
        m_pos = 0;
        for (std::int32_t i = 0; i < n;) {
            UChar32 f = 0;
            U16_NEXT(folded, i, n, f);
            m_pending[m_len++] = f;
        }
        return m_pending[m_pos++];
    }

private:
    std::string_view m_text;
    std::int32_t m_offset = 0;
    std::int32_t m_pending[8] = {};
    std::int32_t m_len = 0;
    std::int32_t m_pos = 0;
};

int foldedOnly(std::string_view a, std::string_view b)
{
    FoldedReader ra(a), rb(b);
    for (;;) {
        const std::int32_t ca = ra.next();
        const std::int32_t cb = rb.next();
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca < 0) return 0;
    }
}

} // namespace

int foldedCompare(std::string_view a, std::string_view b)
{
    if (const int r = foldedOnly(a, b); r != 0) return r;
    const int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::u32string foldedKey(std::string_view text)
{
    std::u32string key;
    key.reserve(text.size() * 2 + 1);
    FoldedReader reader(text);
    for (std::int32_t c = reader.next(); c >= 0; c = reader.next())
        key.push_back(static_cast<char32_t>(c + 1));
    // The folded code points end with 0, below every folded one, then the bytes break ties.
    key.push_back(0);
    for (char byte : text) key.push_back(static_cast<char32_t>(static_cast<unsigned char>(byte)));
    return key;
}

bool foldedEquals(std::string_view a, std::string_view b)
{
    return foldedOnly(a, b) == 0;
}

} // namespace data
