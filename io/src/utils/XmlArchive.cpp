/*
 * Reads and writes the XML documents that records serialise themselves through. Opening for
 * reading parses the whole text with TinyXML, and elements and attributes are then looked up in
 * the result; opening for writing collects elements in a WriteTree, which is printed and saved
 * when the file is closed. The archive that opened the file owns the document or tree and child
 * archives just point into it, so they must be gone before it is. Closing a writing archive is
 * what hangs its element under the parent, so an element still open at the save is absent from the
 * text.
 */
#include "io/src/utils/XmlArchive.h"

#include "io/src/utils/StringHelper.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/XmlNesting.h"

#include <tinyxml.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale.h>
#include <memory>
#include <utility>

namespace {

constexpr const char* kRootName = "document";

// Numbers are parsed in the "C" locale, so "0.8" reads the same under a process locale that uses a
// decimal comma. The locale is made once, on first use, and kept until the program ends.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Clears what saves of the earlier unnamed form (".dvsave-XXXXXX") left beside the document once an hour
// old, long past any save still under way. The named temporaries of today's saves are cleared only in the
// program's own folders (at start-up): beside a document opened from elsewhere a file of that form may be
// a person's own.
void removeStaleTemporaries(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code ec;
    // The error_code forms keep this clean-up from throwing: a folder that cannot be listed just
    // ends the loop, and opening the document goes on.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // 14 is the 8 characters of ".dvsave-" plus the 6 that follow.
        if (name.size() != 14 || name.rfind(".dvsave-", 0) != 0) continue;
        std::error_code statError;
        // The error is tested last on purpose: when last_write_time() fails it returns the
        // earliest possible time, which would pass as old.
        if (it->is_regular_file(statError) && it->last_write_time(statError) < old && !statError)
            std::filesystem::remove(it->path(), statError);
    }
}

bool readWholeFile(const std::string& path, std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    // The size is checked before the buffer is resized, so neither a failed ftell (-1) nor a file
    // above the limit reaches the allocation.
    ok = ok && size >= 0 && size <= XmlArchive::kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        text.resize(static_cast<std::size_t>(size));
        ok = std::fread(text.data(), 1, text.size(), f) == text.size();
    }
    std::fclose(f);
    return ok;
}

} // namespace

// The elements written so far, each with its attributes in the order first set and its children in the
// order they were closed, in flat arrays; names and values live in one shared text. Printing follows
// TinyXML's SaveFile: the declaration, then the root element, an element without children as "<a />",
// one with children over several lines indented by four spaces a level, attribute names and values
// escaped as TinyXML escapes them, a value holding a double quote in single quotes.
class XmlArchive::WriteTree
{
public:
    WriteTree()
    {
        elements_.reserve(256);
        attributes_.reserve(1024);
        text_.reserve(8192);
    }

    int addElement(std::string_view name)
    {
        Element e;
        e.name = store(name);
        e.nameLength = static_cast<uint32_t>(name.size());
        elements_.push_back(e);
        return static_cast<int>(elements_.size() - 1);
    }

    // Replaces the value of an attribute of that name in place, or adds the attribute last.
    void setAttribute(int element, std::string_view name, std::string_view value)
    {
        // This reference stays valid throughout, since the method grows attributes_ and text_ but
        // not elements_.
        Element& e = elements_[static_cast<std::size_t>(element)];
        for (int a = e.firstAttribute; a >= 0; a = attributes_[static_cast<std::size_t>(a)].next) {
            Attribute& attribute = attributes_[static_cast<std::size_t>(a)];
            if (view(attribute.name, attribute.nameLength) == name) {
                // The new value goes at the end of the shared text; the old bytes stay there, no
                // longer referred to.
                attribute.value = store(value);
                attribute.valueLength = static_cast<uint32_t>(value.size());
                return;
            }
        }
        Attribute attribute;
        attribute.name = store(name);
        attribute.nameLength = static_cast<uint32_t>(name.size());
        attribute.value = store(value);
        attribute.valueLength = static_cast<uint32_t>(value.size());
        attributes_.push_back(attribute);
        const int index = static_cast<int>(attributes_.size() - 1);
        if (e.lastAttribute >= 0)
            attributes_[static_cast<std::size_t>(e.lastAttribute)].next = index;
        else
            e.firstAttribute = index;
        e.lastAttribute = index;
    }

    // Makes child the last child of parent. A child may be attached just once: attaching the last
    // one again would make its next point to itself, and printing would not end. CloseElement()
    // keeps to this by forgetting its element after attaching it.
    void attach(int parent, int child)
    {
        Element& p = elements_[static_cast<std::size_t>(parent)];
        if (p.lastChild >= 0)
            elements_[static_cast<std::size_t>(p.lastChild)].next = child;
        else
            p.firstChild = child;
        p.lastChild = child;
    }

    std::string print(int root) const
    {
        std::string out;
        // An estimate that spares reallocations; the string still grows if escaping needs more.
        out.reserve(text_.size() + text_.size() / 2 + elements_.size() * 24 + 64);
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
        printElement(root, 0, out);
        out += '\n';
        return out;
    }

private:
    // Links are indices into the flat arrays, with -1 for none, because the vectors move their
    // contents as they grow and pointers would not survive that. The last links let attributes and
    // children be appended without walking the list.
    struct Element
    {
        uint32_t name = 0;
        uint32_t nameLength = 0;
        int firstAttribute = -1;
        int lastAttribute = -1;
        int firstChild = -1;
        int lastChild = -1;
        int next = -1;
    };
    struct Attribute
    {
        uint32_t name = 0;
        uint32_t nameLength = 0;
        uint32_t value = 0;
        uint32_t valueLength = 0;
        int next = -1;
    };

    // Returns an offset, not a view, since a later append may move the text.
    uint32_t store(std::string_view s)
    {
        const auto at = static_cast<uint32_t>(text_.size());
        text_.append(s);
        return at;
    }
    // The result is good until the next store().
    std::string_view view(uint32_t at, uint32_t length) const { return {text_.data() + at, length}; }

    static void indent(int depth, std::string& out) { out.append(static_cast<std::size_t>(depth) * 4, ' '); }

    // Calls itself once per level, and visits just the elements attached below the one given. The
    // line break after an element is left to the caller, which is why print() adds the final one.
    void printElement(int index, int depth, std::string& out) const
    {
        const Element& e = elements_[static_cast<std::size_t>(index)];
        const std::string_view name = view(e.name, e.nameLength);
        indent(depth, out);
        out += '<';
        out += name;
        for (int a = e.firstAttribute; a >= 0; a = attributes_[static_cast<std::size_t>(a)].next) {
            const Attribute& attribute = attributes_[static_cast<std::size_t>(a)];
            const std::string_view value = view(attribute.value, attribute.valueLength);
            const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
            out += ' ';
            encode(view(attribute.name, attribute.nameLength), out);
            out += '=';
            out += quote;
            encode(value, out);
            out += quote;
        }
        if (e.firstChild < 0) {
            out += " />";
            return;
        }
        out += '>';
        for (int c = e.firstChild; c >= 0; c = elements_[static_cast<std::size_t>(c)].next) {
            out += '\n';
            printElement(c, depth + 1, out);
        }
        out += '\n';
        indent(depth, out);
        out += "</";
        out += name;
        out += '>';
    }

    // TinyXML's escaping: the five markup characters as entities (an "&" always, even one that starts a
    // character reference), control characters as "&#xHH;", everything else as it is.
    static void encode(std::string_view s, std::string& out)
    {
        // Built at compile time. Bytes from 128 up count as plain, so UTF-8 sequences pass through
        // unchanged.
        static constexpr auto plain = [] {
            std::array<bool, 256> table{};
            for (int c = 32; c < 256; ++c) table[static_cast<std::size_t>(c)] = true;
            for (const char c : {'&', '<', '>', '"', '\''}) table[static_cast<unsigned char>(c)] = false;
            return table;
        }();
        const std::size_t n = s.size();
        std::size_t i = 0;
        while (i < n) {
            // Copies the longest stretch of plain bytes in one go, then handles the single byte
            // that stopped it.
            std::size_t run = i;
            while (run < n && plain[static_cast<unsigned char>(s[run])]) ++run;
            out.append(s.data() + i, run - i);
            i = run;
            if (i == n) break;
            // Unsigned, so that the shift and mask below give indices from 0 to 15.
            const auto c = static_cast<unsigned char>(s[i]);
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default: {
                // Just bytes below 32 get here, so two digits are enough: a tab (9) becomes
                // "&#x09;" and a line feed (10) "&#x0A;".
                static constexpr char hex[] = "0123456789ABCDEF";
                const char code[] = {'&', '#', 'x', hex[c >> 4], hex[c & 15], ';'};
                out.append(code, sizeof code);
            }
            }
            ++i;
        }
    }

    std::vector<Element> elements_;
    std::vector<Attribute> attributes_;
    std::string text_;
};

XmlArchive::XmlArchive() = default;

// A reading position: current is null when the element looked for does not exist.
XmlArchive::XmlArchive(TiXmlNode* parent, TiXmlElement* current) : m_pParent(parent), m_pCurrent(current) {}

// A child for writing, which borrows the tree. Its path stays empty, and that is how CloseFile()
// knows to attach the element without saving anything.
XmlArchive::XmlArchive(WriteTree* tree, int parent, int current)
    : m_bWrite(true), m_tree(tree), m_writeParent(parent), m_writeCurrent(current)
{}

// Closing here saves a document still open for writing, but the result is lost; a caller that
// needs it must call CloseFile() itself.
XmlArchive::~XmlArchive()
{
    CloseFile();
}

XmlArchive::XmlArchive(XmlArchive&& other) noexcept
{
    *this = std::move(other);
}

XmlArchive& XmlArchive::operator=(XmlArchive&& other) noexcept
{
    if (this != &other) {
        // What this archive held is finished first: an open element is attached, and a file being
        // written is saved.
        CloseFile();
        // The source is left non-writing and without an element, so its destructor neither
        // attaches the element a second time nor saves.
        m_bWrite = std::exchange(other.m_bWrite, false);
        // The document, like the tree below, lives on the heap and keeps its address when its
        // owner moves, so the pointers into it stay valid.
        m_document = std::move(other.m_document);
        m_pParent = std::exchange(other.m_pParent, nullptr);
        m_pCurrent = std::exchange(other.m_pCurrent, nullptr);
        m_ownedTree = std::move(other.m_ownedTree);
        m_tree = std::exchange(other.m_tree, nullptr);
        m_writeParent = std::exchange(other.m_writeParent, -1);
        m_writeCurrent = std::exchange(other.m_writeCurrent, -1);
        m_path = std::move(other.m_path);
        other.m_path.clear();
    }
    return *this;
}

// Returns to the empty state without saving: a document being written is dropped unless
// CloseFile() ran before.
void XmlArchive::reset()
{
    // Comes first because it may still attach an element to the tree that is released below.
    CloseElement();
    m_bWrite = false;
    m_pParent = nullptr;
    m_ownedTree.reset();
    m_tree = nullptr;
    m_writeParent = -1;
    m_path.clear();
    m_document.reset();
}

// Touches no file yet, so the result is true even for a path that cannot be written; such a
// failure shows in CloseFile().
bool XmlArchive::OpenWriteFile(const std::string& path)
{
    reset();
    m_path = path;
    m_bWrite = true;
    m_ownedTree = std::make_unique<WriteTree>();
    m_tree = m_ownedTree.get();
    // The root serves as the parent with no current element, so the first children opened hang
    // directly under it.
    m_writeParent = m_tree->addElement(kRootName);
    return true;
}

bool XmlArchive::OpenReadFile(const std::string& path)
{
    removeStaleTemporaries(path);
    std::string text;
    if (!readWholeFile(path, text)) {
        // Drops the document opened before, so a failed open does not leave the old content
        // readable.
        reset();
        return false;
    }
    return OpenReadBuffer(text);
}

bool XmlArchive::OpenReadBuffer(const std::string& text)
{
    reset();
    // TinyXML recurses once per element: the nesting is measured first, without recursion, and text it
    // might read differently from the measure (or past its end, as a cut UTF-8 sequence) is refused.
    if (!foundation::xmlNestingWithin(text, kMaxDepth)) return false;
    // Line breaks become "\n" before parsing, as TinyXML's own file loading does; a document without a
    // carriage return (what we write) is parsed as it is.
    std::string normalised;
    const bool hasReturn = text.find('\r') != std::string::npos;
    if (hasReturn) {
        normalised.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                normalised.push_back('\n');
                // Skips the second half of a pair, so that "a\r\nb\rc" becomes "a\nb\nc" with no
                // extra empty line.
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                normalised.push_back(text[i]);
            }
        }
    }
    m_document = std::make_unique<TiXmlDocument>();
    m_document->Parse((hasReturn ? normalised : text).c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    // m_pParent is still null here from reset(), so nothing can be looked up in a document that
    // failed to parse.
    if (m_document->Error()) return false;
    // A well-formed document with another root element is refused as well.
    m_pParent = m_document->FirstChildElement(kRootName);
    return m_pParent != nullptr;
}

bool XmlArchive::CloseFile()
{
    // Has to precede the save, or the element still open would be missing from the printed text.
    CloseElement();
    if (!m_bWrite) return true;
    // Cleared before saving, so a second call, or the destructor after an explicit close, returns
    // true and does not write again, even when the save failed.
    m_bWrite = false;
    if (m_path.empty()) return true;
    const bool saved = m_ownedTree && saveDocument();
    m_path.clear();
    return saved;
}

void XmlArchive::CloseElement()
{
    // Children are listed in the order they get here, not in the order they were opened.
    if (m_bWrite && m_writeCurrent >= 0 && m_writeParent >= 0) m_tree->attach(m_writeParent, m_writeCurrent);
    m_writeCurrent = -1;
    m_pCurrent = nullptr;
}

namespace {
// Kept per thread, so the message must be asked for on the thread that saved; the next save there
// replaces it, and a successful one empties it.
thread_local std::string t_lastSaveError;
} // namespace

std::string XmlArchive::lastSaveError()
{
    return t_lastSaveError;
}

bool XmlArchive::saveDocument() const
{
    // Written through an unnamed file and renamed over the target: a save killed half-way leaves no
    // named temporary behind.
    const std::string bytes = m_ownedTree->print(m_writeParent);
    std::string error;
    const bool saved = foundation::writeFileAtomically(m_path, bytes, &error);
    t_lastSaveError = saved ? std::string() : error;
    return saved;
}

XmlArchive XmlArchive::OpenChildElement(const char* name)
{
    if (m_bWrite) {
        // Nests under the open element, or under the parent when none is open, as in the archive
        // that opened the file.
        const int parent = m_writeCurrent >= 0 ? m_writeCurrent : m_writeParent;
        // The element exists from now on but is not linked to the parent until the returned
        // archive closes.
        return XmlArchive(m_tree, parent, m_tree->addElement(name));
    }
    TiXmlNode* parent = m_pCurrent != nullptr ? m_pCurrent : m_pParent;
    // A missing element still yields an archive, one without a current element, so callers need
    // not test for null here.
    TiXmlElement* current = parent != nullptr ? parent->FirstChildElement(name) : nullptr;
    return XmlArchive(parent, current);
}

XmlArchive XmlArchive::GetNextSiblingElement(const char* name) const
{
    // With no current element, or when writing, the result has no element either, which ends a
    // loop over siblings.
    if (m_bWrite || m_pCurrent == nullptr) return XmlArchive(m_bWrite ? nullptr : m_pParent, nullptr);
    return XmlArchive(m_pParent, m_pCurrent->NextSiblingElement(name));
}

// Needs a current element, so callers check IsValid() first. The result is null for an absent
// attribute and otherwise points into the parsed document, so it must not outlive that.
const char* XmlArchive::attribute(const char* name) const
{
    return m_pCurrent->Attribute(name);
}

void XmlArchive::setAttribute(const char* name, std::string_view text)
{
    // A value ends at its first NUL, as it did when TinyXML took it as a C string.
    const std::size_t end = text.find('\0');
    m_tree->setAttribute(m_writeCurrent, name, end == std::string_view::npos ? text : text.substr(0, end));
}

// Writes six significant digits, independent of the locale: 0.8f gives "0.8", 123456.789f gives
// "123457" and 1234567.0f gives "1.23457e+06". Larger or finer values therefore do not come back
// exactly.
std::string XmlArchive::formatFloat(float value)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                 std::chars_format::general, 6);
    return std::string(buffer, r.ptr);
}

std::string XmlArchive::formatInt(int value)
{
    // Enough for the longest value, "-2147483648", at 11 characters.
    char buffer[16];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// Reads the number at the start of the text and ignores what follows, so "1.5x" gives 1.5. Without
// a number it returns false and leaves value alone, which the callers rely on for their defaults.
bool XmlArchive::parseFloat(const char* text, float& value)
{
    if (text == nullptr) return false;
    char* end = nullptr;
    const double d = strtod_l(text, &end, cLocale());
    if (end == text) return false;
    value = static_cast<float>(d); // out-of-range values become infinities, as the narrowing would
    return true;
}

bool XmlArchive::parseInt(const char* text, int& value)
{
    if (text == nullptr) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll_l(text, &end, 10, cLocale());
    if (end == text) return false;
    // Keep the low 32 bits, as a conversion of the longer value would.
    value = static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(v)));
    return true;
}

void XmlArchive::Serialize(const char* name, float& value, float def)
{
    if (!IsValid()) return;
    if (m_bWrite) {
        setAttribute(name, formatFloat(value));
        return;
    }
    // Set before parsing, so an absent attribute or one without a number leaves the default in
    // place, and the result of the parse can be ignored.
    value = def;
    parseFloat(attribute(name), value);
}

void XmlArchive::Serialize(const char* name, int& value, int def)
{
    if (!IsValid()) return;
    if (m_bWrite) {
        setAttribute(name, formatInt(value));
        return;
    }
    value = def;
    parseInt(attribute(name), value);
}

void XmlArchive::Serialize(const char* name, bool& value, bool def)
{
    int v = value ? 1 : 0;
    if (!IsValid()) return;
    // Stored as 0 or 1. On reading, another nonzero number counts as true, while a word such as
    // "true" has no digits and gives the default.
    Serialize(name, v, def ? 1 : 0);
    if (!m_bWrite) value = v != 0;
}

void XmlArchive::Serialize(const char* name, unsigned int& value, int def)
{
    if (!IsValid()) return;
    // Goes through the signed form and back without loss: 4294967295 is written as "-1" and read
    // as 4294967295 again.
    int v = static_cast<int>(value);
    Serialize(name, v, def);
    if (!m_bWrite) value = static_cast<unsigned int>(v);
}

void XmlArchive::Serialize(const char* name, std::string& value, const char* def)
{
    if (!IsValid()) return;
    if (m_bWrite) {
        setAttribute(name, value);
        return;
    }
    value.clear();
    if (def != nullptr) value = def;
    // An attribute that is present but empty gives an empty string, not the default.
    if (const char* text = attribute(name)) value = text;
}

void XmlArchive::Serialize(const char* name, std::wstring& value, const wchar_t* def)
{
    if (!IsValid()) return;
    if (m_bWrite) {
        // The conversion turns backslashes into slashes, so a value holding "a\b" is read back as
        // "a/b".
        setAttribute(name, KV::DVIO::StringHelper::convertWStringToUtf8(value));
        return;
    }
    // The default takes the same way through UTF-8 as a stored value, so its backslashes become
    // slashes too.
    const std::string utf8Default =
        def != nullptr ? KV::DVIO::StringHelper::convertWStringToUtf8(def) : std::string();
    std::string text;
    Serialize(name, text, utf8Default.c_str());
    value = KV::DVIO::StringHelper::convertUtf8ToWString(text);
}

namespace {

// Wraps a bare value as a record with the single attribute "value", so that plain lists can go
// through SerializeVector() as the records do.
template <class T> struct BasicEntry
{
    T value{};
    void Serialize(XmlArchive& archive, int)
    {
        // The choice is made at compile time because the defaults differ in type: "" would not
        // compile for an int. A type other than int is treated as a string.
        if constexpr (std::is_same_v<T, int>)
            archive.Serialize("value", value, 0);
        else
            archive.Serialize("value", value, "");
    }
};

template <class T>
void serializeBasic(XmlArchive& archive, const char* name, int version, std::vector<T>& values)
{
    // Starts empty and is filled from values just for writing, so nothing from the old list mixes
    // with what is read.
    std::vector<BasicEntry<T>> entries;
    if (archive.IsWriting()) {
        entries.reserve(values.size());
        for (const T& v : values) entries.push_back({v});
    }
    archive.SerializeVector(name, version, entries);
    if (!archive.IsWriting()) {
        // The list is replaced, not extended: when no entries were read, values ends up empty.
        values.clear();
        values.reserve(entries.size());
        for (auto& e : entries) values.push_back(std::move(e.value));
    }
}

} // namespace

// The template is local to this file, so a list of another element type needs its own overload
// here.
void XmlArchive::SerializeBasicVector(const char* name, int version, std::vector<int>& values)
{
    serializeBasic(*this, name, version, values);
}

void XmlArchive::SerializeBasicVector(const char* name, int version, std::vector<std::string>& values)
{
    serializeBasic(*this, name, version, values);
}
