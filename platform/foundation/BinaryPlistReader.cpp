/*
 * Parses the bytes of a binary property list into a tree of Values. read takes the layout of the
 * offset table from the trailer at the end of the file, then readObject starts at the top object
 * and recurses through readArray and readDictionary. Objects refer to each other by index: the
 * table turns an index into an offset, and the high nibble of the marker byte found there picks
 * the type. The table layout and the budget are shared by the whole walk, and the first failure
 * ends it with an error text.
 */
#include "platform/foundation/BinaryPlistReader.h"
#include "platform/foundation/TextUtils.h"

#include <bit>
#include <cstring>

namespace foundation::detail {

namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kTrailerBytes = 32;

// n may be at most 8, or the leading bytes are shifted out. The caller has already checked that
// the n bytes lie inside the file.
std::uint64_t readBigEndian(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// One pass over the object graph. Recursion is bounded by kMaxPlistDepth; the number of values built is
// bounded by the file size, so a graph that references one container many times cannot explode.
class Reader
{
public:
    Reader(const std::uint8_t* p, std::size_t size) : m_p(p), m_size(size), m_budget(size) {}

    bool read(Value& out, std::string& error)
    {
        if (m_size < kHeaderBytes + kTrailerBytes) return fail(error, "binary property list too short");
        // Byte 6 holds the width of a table entry, byte 7 the width of a reference, then come
        // three 8-byte numbers: object count, top object, table offset. Bytes 0 to 5 are ignored.
        const std::uint8_t* trailer = m_p + m_size - kTrailerBytes;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_objectCount = readBigEndian(trailer + 8, 8);
        const std::uint64_t top = readBigEndian(trailer + 16, 8);
        m_tableOffset = readBigEndian(trailer + 24, 8);
        const std::uint64_t end = m_size - kTrailerBytes;
        // Later table lookups rely on these checks and do not repeat them. The count is compared
        // by division because a product with a huge count could wrap: a table from 100 to 110 with
        // 2-byte entries holds at most 5 objects.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_objectCount == 0 ||
            top >= m_objectCount || m_tableOffset < kHeaderBytes || m_tableOffset > end ||
            m_objectCount > (end - m_tableOffset) / m_offsetSize)
            return fail(error, "binary property list trailer is damaged");
        // Built in a local, so a failure halfway leaves the caller's value alone.
        Value v;
        if (!readObject(top, 0, v, error)) return false;
        out = std::move(v);
        return true;
    }

private:
    static bool fail(std::string& error, const char* text)
    {
        error = text;
        return false;
    }

    // The byte range [start, start + length) of an object's payload, or false when it leaves the objects.
    bool span(std::uint64_t start, std::uint64_t length) const
    {
        // Subtracts instead of adding, since start + length could wrap for a damaged length. The
        // first test keeps the subtraction from going below zero.
        return start <= m_tableOffset && length <= m_tableOffset - start;
    }

    // Reads the count of a marker whose low nibble is 0xF ("an integer object follows").
    bool readCount(std::uint8_t marker, std::uint64_t& pos, std::uint64_t& count) const
    {
        count = marker & 0x0F;
        if (count != 0x0F) return true;
        if (!span(pos, 1) || (m_p[pos] & 0xF0) != 0x10) return false;
        // The low nibble of the integer's marker is the power of two of its width. For the bytes
        // 5F 10 14 the width is 1 and the count 20, and pos moves on by 2 to the first character.
        const std::size_t bytes = std::size_t{1} << (m_p[pos] & 0x0F);
        if (bytes > 8 || !span(pos + 1, bytes)) return false;
        count = readBigEndian(m_p + pos + 1, bytes);
        pos += 1 + bytes;
        return true;
    }

    // Does not check pos: callers first pass the whole list of references through span. A ref
    // below m_objectCount is what keeps the table lookup in readObject inside the table.
    bool refAt(std::uint64_t pos, std::uint64_t& ref) const
    {
        ref = readBigEndian(m_p + pos, m_refSize);
        return ref < m_objectCount;
    }

    bool readObject(std::uint64_t index, int depth, Value& out, std::string& error)
    {
        // The top object has depth 0. This also ends a container that holds itself, which would
        // otherwise recurse without end.
        if (depth > kMaxPlistDepth) return fail(error, "property list nested too deeply");
        // An object is built anew for each reference to it, and each time costs one unit.
        if (m_budget == 0) return fail(error, "binary property list repeats its objects too often");
        --m_budget;
        const std::uint64_t offset = readBigEndian(m_p + m_tableOffset + index * m_offsetSize, m_offsetSize);
        if (offset < kHeaderBytes || offset >= m_tableOffset)
            return fail(error, "binary property list offset is damaged");
        const std::uint8_t marker = m_p[offset];
        std::uint64_t pos = offset + 1;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09) {
                out = Value(marker == 0x09);
                return true;
            }
            return fail(error, "a property list cannot hold a null value");
        case 0x1: {
            const std::size_t bytes = std::size_t{1} << (marker & 0x0F);
            if (bytes > 16 || !span(pos, bytes))
                return fail(error, "binary property list integer is damaged");
            // 16-byte integers carry the value in their low 8 bytes; 8 bytes are two's complement.
            const std::size_t used = bytes > 8 ? 8 : bytes;
            // Widths of 1, 2 and 4 bytes come out unsigned: 10 FF is 255, not -1. For 16 bytes the
            // read starts at pos + 8.
            out = Value(static_cast<std::int64_t>(readBigEndian(m_p + pos + (bytes - used), used)));
            return true;
        }
        case 0x2: {
            const std::size_t bytes = std::size_t{1} << (marker & 0x0F);
            if ((bytes != 4 && bytes != 8) || !span(pos, bytes))
                return fail(error, "binary property list real is damaged");
            out = Value(readReal(pos, bytes));
            return true;
        }
        case 0x3:
            if (marker != 0x33 || !span(pos, 8)) return fail(error, "binary property list date is damaged");
            out = Value(Date{readReal(pos, 8)});
            return true;
        case 0x4: {
            std::uint64_t length = 0;
            if (!readCount(marker, pos, length) || !span(pos, length))
                return fail(error, "binary property list data is damaged");
            out = Value(Data(m_p + pos, m_p + pos + length));
            return true;
        }
        case 0x5:
        case 0x6: {
            std::string s;
            if (!readString(marker, pos, s, error)) return false;
            out = Value(std::move(s));
            return true;
        }
        // Here the low nibble is the width minus one, not a power of two: 0x82 has 3 bytes. The
        // result is a plain integer, so a UID can't be told from a number afterwards.
        case 0x8: {
            const std::size_t bytes = (marker & 0x0F) + 1u;
            if (bytes > 8 || !span(pos, bytes)) return fail(error, "binary property list UID is damaged");
            out = Value(static_cast<std::int64_t>(readBigEndian(m_p + pos, bytes)));
            return true;
        }
        // A set (0xC) is read as an array: file order stays and duplicates are kept.
        case 0xA:
        case 0xC:
            return readArray(marker, pos, depth, out, error);
        case 0xD:
            return readDictionary(marker, pos, depth, out, error);
        default:
            return fail(error, "unknown binary property list object");
        }
    }

    double readReal(std::uint64_t pos, std::size_t bytes) const
    {
        const std::uint64_t raw = readBigEndian(m_p + pos, bytes);
        if (bytes == 4) return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)));
        return std::bit_cast<double>(raw);
    }

    bool readString(std::uint8_t marker, std::uint64_t pos, std::string& out, std::string& error) const
    {
        std::uint64_t length = 0;
        const bool utf16 = (marker >> 4) == 0x6;
        // length counts UTF-16 units for marker 0x6. Holding it to m_tableOffset first keeps
        // length * 2 from wrapping.
        if (!readCount(marker, pos, length) || length > m_tableOffset ||
            !span(pos, utf16 ? length * 2 : length))
            return fail(error, "binary property list string is damaged");
        std::string s;
        if (!utf16) {
            s.assign(reinterpret_cast<const char*>(m_p + pos), length);
        } else {
            s.reserve(length);
            for (std::uint64_t i = 0; i < length; ++i) {
                std::uint32_t unit = static_cast<std::uint32_t>(readBigEndian(m_p + pos + 2 * i, 2));
                if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length) {
                    const auto low = static_cast<std::uint32_t>(readBigEndian(m_p + pos + 2 * (i + 1), 2));
                    if (low >= 0xDC00 && low < 0xE000) {
                        // Joins the two halves: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                        // 0x1F600. The extra step of i skips the low half.
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        ++i;
                    }
                }
                // A joined pair is at least 0x10000, so a unit still in this range had no partner.
                if (unit >= 0xD800 && unit < 0xE000)
                    return fail(error, "property list string holds a lone UTF-16 surrogate");
                utf8::append(s, unit);
            }
        }
        if (s.find('\0') != std::string::npos)
            return fail(error, "property list string holds a NUL character");
        if (!utf8::isValid(s)) return fail(error, "property list string is not valid UTF-8");
        out = std::move(s);
        return true;
    }

    bool readArray(std::uint8_t marker, std::uint64_t pos, int depth, Value& out, std::string& error)
    {
        std::uint64_t count = 0;
        // Bounds count before it is multiplied, and also before reserve asks for memory for that
        // many items.
        if (!readCount(marker, pos, count) || count > m_tableOffset / m_refSize ||
            !span(pos, count * m_refSize))
            return fail(error, "binary property list array is damaged");
        Array items;
        items.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t ref = 0;
            if (!refAt(pos + i * m_refSize, ref)) return fail(error, "binary property list array is damaged");
            Value v;
            if (!readObject(ref, depth + 1, v, error)) return false;
            items.push_back(std::move(v));
        }
        out = Value(std::move(items));
        return true;
    }

    bool readDictionary(std::uint8_t marker, std::uint64_t pos, int depth, Value& out, std::string& error)
    {
        std::uint64_t count = 0;
        if (!readCount(marker, pos, count) || count > m_tableOffset / m_refSize / 2 ||
            !span(pos, 2 * count * m_refSize))
            return fail(error, "binary property list dictionary is damaged");
        Dictionary dict;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t keyRef = 0, valueRef = 0;
            // All key references come first, then all value references. With 3 entries and 2-byte
            // references, entry 1 has its key at pos + 2 and its value at pos + 8.
            if (!refAt(pos + i * m_refSize, keyRef) || !refAt(pos + (count + i) * m_refSize, valueRef))
                return fail(error, "binary property list dictionary is damaged");
            Value key, v;
            if (!readObject(keyRef, depth + 1, key, error)) return false;
            if (key.getString() == nullptr)
                return fail(error, "property list dictionary key is not a string");
            if (!readObject(valueRef, depth + 1, v, error)) return false;
            dict.set(std::move(*key.getString()), std::move(v));
        }
        out = Value(std::move(dict));
        return true;
    }

    const std::uint8_t* m_p;
    std::uint64_t m_size;
    // Values that may still be built, starting at the file size; never refilled during a walk.
    std::uint64_t m_budget;
    std::size_t m_offsetSize = 0;
    std::size_t m_refSize = 0;
    std::uint64_t m_objectCount = 0;
    std::uint64_t m_tableOffset = 0;
};

} // namespace

bool looksLikeBinaryPlist(const std::uint8_t* bytes, std::size_t size)
{
    // The size test must come first, so memcmp stays within a short buffer.
    return size >= kHeaderBytes && std::memcmp(bytes, "bplist00", kHeaderBytes) == 0;
}

// Does not test for the "bplist00" mark itself; looksLikeBinaryPlist does that.
bool readBinaryPlist(const std::uint8_t* bytes, std::size_t size, Value& out, std::string& error)
{
    return Reader(bytes, size).read(out, error);
}

} // namespace foundation::detail
