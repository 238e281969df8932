#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

// The one serialiser of the file records: each record's Serialize routine writes or reads its attributes
// through the same calls, depending on whether the archive was opened for writing or reading. A record's
// children live in child archives, one element each; a child attaches its element to its parent when it
// is closed or destroyed, so writers fill one child and let it go before opening the next.
//
// Numbers are printed and parsed in the C locale whatever the process locale is: floats as "%g" of the
// value widened to double, ints as "%d", bools as 0/1, unsigned ints as their bits read as a signed int.
// Attribute escaping and the file's printing are TinyXML's: they are part of the file format. Reading
// parses with TinyXML; writing builds a flat tree of its own and prints it byte for byte as TinyXML's
// SaveFile would print the same elements and attributes, without TinyXML's node per element, string per
// attribute and formatted print per piece.
//
// Archives move but do not copy (a writing child owns its element until it attaches it). Main thread, or
// any one thread at a time per archive tree.
class XmlArchive
{
public:
    XmlArchive();
    ~XmlArchive();
    XmlArchive(XmlArchive&& other) noexcept;
    XmlArchive& operator=(XmlArchive&& other) noexcept;
    XmlArchive(const XmlArchive&) = delete;
    XmlArchive& operator=(const XmlArchive&) = delete;

    // Write mode: a declaration (version 1.0, UTF-8) and the root element "document".
    bool OpenWriteFile(const std::string& path);
    // False when the file cannot be read or parsed or has no root element "document".
    bool OpenReadFile(const std::string& path);
    // The same from a document held in memory (the fuzz target and tests).
    bool OpenReadBuffer(const std::string& text);
    // Writing: saves the document and answers whether it reached the disk. The file is written beside
    // the target under a temporary name and renamed over it once complete, so a failed save leaves any
    // old file as it was.
    bool CloseFile();
    // Why the last failed save on this thread failed ("cannot write a temporary file for ...: No space
    // left on device"); "" after a save that succeeded. For the messages that name the cause.
    static std::string lastSaveError();
    void CloseElement();

    XmlArchive OpenChildElement(const char* name);
    XmlArchive GetNextSiblingElement(const char* name) const;
    bool IsValid() const { return m_bWrite ? m_writeCurrent >= 0 : m_pCurrent != nullptr; }
    bool IsWriting() const { return m_bWrite; }

    void Serialize(const char* name, float& value, float def);
    void Serialize(const char* name, int& value, int def);
    void Serialize(const char* name, bool& value, bool def);
    void Serialize(const char* name, unsigned int& value, int def);
    void Serialize(const char* name, std::string& value, const char* def);
    void Serialize(const char* name, std::wstring& value, const wchar_t* def);

    template <class T> void SerializeVector(const char* name, int version, std::vector<T>& values);
    void SerializeBasicVector(const char* name, int version, std::vector<int>& values);
    void SerializeBasicVector(const char* name, int version, std::vector<std::string>& values);

    // The C-locale number texts of the format, shared with tests.
    static std::string formatFloat(float value);
    static std::string formatInt(int value);
    // Leading number of the text, as "%lf" / "%d" would take it; false when there is none.
    static bool parseFloat(const char* text, float& value);
    static bool parseInt(const char* text, int& value);

    // Documents nested deeper than this are refused before parsing (the parser recurses per level).
    static constexpr int kMaxDepth = 64;
    // Documents larger than this are refused before reading.
    static constexpr long kMaxFileBytes = 64L * 1024 * 1024;

private:
    class WriteTree;

    XmlArchive(TiXmlNode* parent, TiXmlElement* current);
    XmlArchive(WriteTree* tree, int parent, int current);
    const char* attribute(const char* name) const;
    void setAttribute(const char* name, std::string_view text);
    bool saveDocument() const;
    void reset();

    bool m_bWrite = false;
    // Reading: the parsed document (top-level archives only) and the elements, borrowed.
    std::unique_ptr<TiXmlDocument> m_document;
    TiXmlNode* m_pParent = nullptr;
    TiXmlElement* m_pCurrent = nullptr;
    // Writing: the tree (owned by the top-level archive, borrowed by its children), the parent this
    // archive's element attaches to when it closes, and that element (-1: none).
    std::unique_ptr<WriteTree> m_ownedTree;
    WriteTree* m_tree = nullptr;
    int m_writeParent = -1;
    int m_writeCurrent = -1;
    std::string m_path;
};

template <class T> void XmlArchive::SerializeVector(const char* name, int version, std::vector<T>& values)
{
    if (m_bWrite) {
        for (T& value : values) {
            XmlArchive child = OpenChildElement(name);
            value.Serialize(child, version);
        }
        return;
    }
    values.clear();
    for (XmlArchive child = OpenChildElement(name); child.IsValid();
         child = child.GetNextSiblingElement(name)) {
        T value{}; // the records' default constructors are their reading templates
        value.Serialize(child, version);
        values.push_back(std::move(value));
    }
}
