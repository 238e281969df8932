#pragma once
// Reading zip archives (minizip) and unpacking them safely into a folder. Entries stream through a fixed
// buffer, so memory stays flat however large the archive is.
//
// Unpacking is all or nothing about safety: every entry name is checked before anything is written, and an
// archive holding one entry that could land outside the target folder (an absolute name, a ".." component,
// a drive letter, a NUL) or a symbolic link is refused as a whole. Each file is then created through the
// folder chain below the target with O_NOFOLLOW, so a link already present in the target cannot redirect a
// write either. Sizes and CRCs are checked as the data streams.
//
// One reader per thread; any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zip {

// One entry of the central directory.
struct ZipEntry
{
    std::string name; // as stored, with "\" turned into "/"; a name that is not UTF-8 is read as CP437
    std::uint64_t uncompressedSize = 0;
    std::uint64_t compressedSize = 0;
    bool isDirectory = false;
    bool isSymlink = false; // made on a Unix system with the link mode bits
};

struct ExtractOptions
{
    bool overwrite = true;                    // replace files already in the target
    std::uint64_t maxTotalBytes = UINT64_MAX; // refuse archives that would unpack to more
    std::uint64_t maxEntries = 1'000'000;     // refuse archives with more entries
};

// Why an extraction failed; the target may hold the entries written before the failure (callers unpack
// into a staging folder of their own and empty it).
enum class ZipError {
    None,
    CannotOpen,  // not a zip, or unreadable
    UnsafeEntry, // absolute, "..", drive letter, NUL, or a link: nothing was written
    TooLarge,    // over maxTotalBytes or maxEntries: nothing was written
    Corrupt,     // bad data, CRC or size mismatch while reading
    WriteFailed, // the target could not be written (disk full, permissions, a link in the way)
};

// The relative path an entry name unpacks to, or nullopt when the name is unsafe. "a//b/./c" -> "a/b/c";
// a trailing "/" is dropped. An empty result (the name was only "/" separators or ".") is nullopt too.
std::optional<std::string> safeRelativeEntryPath(std::string_view name);

class ZipReader
{
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool open(const std::string& path);
    void close();
    bool isOpen() const;

    // The central directory, in archive order; empty when it cannot be read.
    std::vector<ZipEntry> entries();
    // Unpacks every entry below folder (created when missing). errorText, when given, says which entry.
    ZipError extractAll(const std::string& folder, const ExtractOptions& options = {},
                        std::string* errorText = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zip
