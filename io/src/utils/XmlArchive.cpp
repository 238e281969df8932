#include "io/src/utils/XmlArchive.h"

#include "io/src/utils/StringHelper.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/XmlNesting.h"

#include <tinyxml.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale.h>
#include <memory>

namespace {

constexpr const char* kRootName = "document";

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Clears what saves of processes that no longer run left beside the document: temporaries named with their
// writer's process id, and those of the earlier unnamed form (".dvsave-XXXXXX") once an hour old, long past
// any save still under way.
void removeStaleTemporaries(const std::string& path)
{
    foundation::removeStaleTemporaryFiles(path);
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != 14 || name.rfind(".dvsave-", 0) != 0) continue;
        std::error_code statError;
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
    ok = ok && size >= 0 && size <= XmlArchive::kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        text.resize(static_cast<std::size_t>(size));
        ok = std::fread(text.data(), 1, text.size(), f) == text.size();
    }
    std::fclose(f);
    return ok;
}

} // namespace

XmlArchive::XmlArchive() = default;

XmlArchive::XmlArchive(bool write, TiXmlNode* parent, TiXmlElement* current)
    : m_bWrite(write), m_pParent(parent), m_pCurrent(current)
{}

XmlArchive::~XmlArchive()
{
    CloseFile();
}

XmlArchive::XmlArchive(XmlArchive&& other) noexcept
    : m_bWrite(other.m_bWrite), m_document(std::move(other.m_document)), m_pParent(other.m_pParent),
      m_pCurrent(other.m_pCurrent), m_path(std::move(other.m_path))
{
    other.m_bWrite = false;
    other.m_pParent = nullptr;
    other.m_pCurrent = nullptr;
    other.m_path.clear();
}

XmlArchive& XmlArchive::operator=(XmlArchive&& other) noexcept
{
    if (this != &other) {
        CloseFile();
        m_bWrite = other.m_bWrite;
        m_document = std::move(other.m_document);
        m_pParent = other.m_pParent;
        m_pCurrent = other.m_pCurrent;
        m_path = std::move(other.m_path);
        other.m_bWrite = false;
        other.m_pParent = nullptr;
        other.m_pCurrent = nullptr;
        other.m_path.clear();
    }
    return *this;
}

void XmlArchive::reset()
{
    CloseElement();
    m_bWrite = false;
    m_pParent = nullptr;
    m_path.clear();
    m_document = std::make_unique<TiXmlDocument>();
}

bool XmlArchive::OpenWriteFile(const std::string& path)
{
    reset();
    m_path = path;
    m_bWrite = true;
    m_document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    m_pParent = m_document->LinkEndChild(new TiXmlElement(kRootName));
    return true;
}

bool XmlArchive::OpenReadFile(const std::string& path)
{
    removeStaleTemporaries(path);
    std::string text;
    if (!readWholeFile(path, text)) {
        reset();
        return false;
    }
    return OpenReadBuffer(text);
}

bool XmlArchive::OpenReadBuffer(const std::string& text)
{
    reset();
    // TinyXML recurses once per element: the nesting is measured first, without recursion.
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
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                normalised.push_back(text[i]);
            }
        }
    }
    m_document->Parse((hasReturn ? normalised : text).c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (m_document->Error()) return false;
    m_pParent = m_document->FirstChildElement(kRootName);
    return m_pParent != nullptr;
}

bool XmlArchive::CloseFile()
{
    CloseElement();
    if (!m_bWrite) return true;
    m_bWrite = false;
    if (m_path.empty()) return true;
    const bool saved = m_document && saveDocument();
    m_path.clear();
    return saved;
}

void XmlArchive::CloseElement()
{
    if (m_bWrite && m_pCurrent != nullptr) {
        if (m_pParent != nullptr) {
            m_pParent->LinkEndChild(m_pCurrent); // the parent takes the element over
        } else {
            delete m_pCurrent;
        }
    }
    m_pCurrent = nullptr;
}

bool XmlArchive::saveDocument() const
{
    // The document is printed to memory exactly as to a file, then written through an unnamed file and
    // renamed over the target: a save killed half-way leaves no named temporary behind.
    char* bytes = nullptr;
    std::size_t size = 0;
    FILE* f = open_memstream(&bytes, &size);
    if (f == nullptr) return false;
    bool ok = m_document->SaveFile(f);
    ok = std::fclose(f) == 0 && ok;
    const std::unique_ptr<char, decltype(&std::free)> owned(bytes, &std::free);
    return ok && foundation::writeFileAtomically(m_path, bytes, size);
}

XmlArchive XmlArchive::OpenChildElement(const char* name)
{
    TiXmlNode* parent = m_pCurrent != nullptr ? m_pCurrent : m_pParent;
    if (m_bWrite) return XmlArchive(true, parent, new TiXmlElement(name));
    TiXmlElement* current = parent != nullptr ? parent->FirstChildElement(name) : nullptr;
    return XmlArchive(false, parent, current);
}

XmlArchive XmlArchive::GetNextSiblingElement(const char* name) const
{
    if (m_bWrite || m_pCurrent == nullptr) return XmlArchive(false, m_bWrite ? nullptr : m_pParent, nullptr);
    return XmlArchive(false, m_pParent, m_pCurrent->NextSiblingElement(name));
}

const char* XmlArchive::attribute(const char* name) const
{
    return m_pCurrent->Attribute(name);
}

void XmlArchive::setAttribute(const char* name, const std::string& text)
{
    m_pCurrent->SetAttribute(name, text.c_str());
}

std::string XmlArchive::formatFloat(float value)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                 std::chars_format::general, 6);
    return std::string(buffer, r.ptr);
}

std::string XmlArchive::formatInt(int value)
{
    char buffer[16];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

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
    Serialize(name, v, def ? 1 : 0);
    if (!m_bWrite) value = v != 0;
}

void XmlArchive::Serialize(const char* name, unsigned int& value, int def)
{
    if (!IsValid()) return;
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
    if (const char* text = attribute(name)) value = text;
}

void XmlArchive::Serialize(const char* name, std::wstring& value, const wchar_t* def)
{
    if (!IsValid()) return;
    if (m_bWrite) {
        setAttribute(name, KV::DVIO::StringHelper::convertWStringToUtf8(value));
        return;
    }
    const std::string utf8Default =
        def != nullptr ? KV::DVIO::StringHelper::convertWStringToUtf8(def) : std::string();
    std::string text;
    Serialize(name, text, utf8Default.c_str());
    value = KV::DVIO::StringHelper::convertUtf8ToWString(text);
}

namespace {

template <class T> struct BasicEntry
{
    T value{};
    void Serialize(XmlArchive& archive, int)
    {
        if constexpr (std::is_same_v<T, int>)
            archive.Serialize("value", value, 0);
        else
            archive.Serialize("value", value, "");
    }
};

template <class T>
void serializeBasic(XmlArchive& archive, const char* name, int version, std::vector<T>& values)
{
    std::vector<BasicEntry<T>> entries;
    if (archive.IsWriting()) {
        entries.reserve(values.size());
        for (const T& v : values) entries.push_back({v});
    }
    archive.SerializeVector(name, version, entries);
    if (!archive.IsWriting()) {
        values.clear();
        values.reserve(entries.size());
        for (auto& e : entries) values.push_back(std::move(e.value));
    }
}

} // namespace

void XmlArchive::SerializeBasicVector(const char* name, int version, std::vector<int>& values)
{
    serializeBasic(*this, name, version, values);
}

void XmlArchive::SerializeBasicVector(const char* name, int version, std::vector<std::string>& values)
{
    serializeBasic(*this, name, version, values);
}
