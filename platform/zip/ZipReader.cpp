/*
 * Lists the entries of a zip archive and unpacks them into a folder, using minizip and POSIX
 * calls. Extraction walks the central directory twice: the first pass checks names, links, entry
 * counts and declared sizes with nothing written, the second creates folders and files. Listing
 * and both passes read entries through the same helper, so they agree on names and kinds. Below
 * the target folder, paths are opened one component at a time relative to a directory descriptor.
 * The minizip handle carries a single current-entry position, so each walk starts again from the
 * first file.
 */
#include "platform/zip/ZipReader.h"

#include "platform/foundation/TextUtils.h"
#include "platform/foundation/UniqueFd.h"

#include <minizip/unzip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zip {

namespace {

using foundation::UniqueFd;

constexpr std::size_t kNameMax = 4096;
constexpr std::size_t kChunk = 64 * 1024;
constexpr unsigned kHostUnix = 3;

bool readCurrentInfo(unzFile file, ZipEntry& entry)
{
    unz_file_info64 info{};
    // One byte longer than the size given to minizip and zero-filled, so the name is terminated
    // even at full length. Longer names keep their first 4096 bytes.
    char name[kNameMax + 1] = {};
    if (unzGetCurrentFileInfo64(file, &info, name, kNameMax, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // A name with an embedded NUL is cut short by minizip; keep the stored length so it is caught.
    const std::size_t length = std::min<std::size_t>(info.size_filename, kNameMax);
    entry.name.assign(name, length);
    // Without the UTF-8 flag the zip format says code page 437, yet many archivers write UTF-8 and leave
    // the flag clear: a name that is valid UTF-8 is taken as such, any other as CP437, so what is unpacked
    // always has a UTF-8 name (which the documents that refer to it can spell).
    if (!foundation::utf8::isValid(entry.name)) entry.name = foundation::utf8::fromCodePage437(entry.name);
    // Replacing single bytes cannot damage a UTF-8 name, as a backslash never occurs inside a
    // multi-byte character. It must precede the directory test, which looks for a trailing '/'.
    for (char& c : entry.name)
        if (c == '\\') c = '/';
    entry.uncompressedSize = info.uncompressed_size;
    entry.compressedSize = info.compressed_size;
    // The high byte of the version field names the host system, and for Unix the upper half of the
    // external attributes is the file mode. Version 0x031E gives host 3; attributes 0xA1FF0000
    // give mode 0xA1FF, whose type bits 0xA000 mean a symbolic link.
    const unsigned host = static_cast<unsigned>(info.version >> 8);
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    entry.isSymlink = host == kHostUnix && (mode & S_IFMT) == S_IFLNK;
    // Archivers mark folders differently, so any one sign is enough: a trailing slash, the DOS
    // directory bit or a Unix directory mode.
    entry.isDirectory = (!entry.name.empty() && entry.name.back() == '/') || (info.external_fa & 0x10) != 0 ||
                        (host == kHostUnix && (mode & S_IFMT) == S_IFDIR);
    return true;
}

// Opens (creating when asked) each folder of components below root without following links.
UniqueFd openFolderChain(int rootFd, const std::vector<std::string>& components, std::size_t count)
{
    // The duplicate gives the caller a descriptor of its own to close, leaving root open. A count
    // of 0 returns just this duplicate.
    UniqueFd current(::dup(rootFd));
    for (std::size_t i = 0; i < count && current.valid(); ++i) {
        const char* part = components[i].c_str();
        // EEXIST may also mean a plain file or a link of that name; the openat() below refuses
        // both, and the invalid descriptor ends the loop.
        if (::mkdirat(current.get(), part, 0755) != 0 && errno != EEXIST) return UniqueFd();
        current = UniqueFd(::openat(current.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current;
}

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        // Empty parts are dropped, so "a//b/" gives "a" and "b".
        if (end > start) out.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

bool createFolderPath(const std::string& folder)
{
    std::string partial;
    for (const std::string& part : splitPath(folder)) {
        partial += "/" + part;
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st
    {};
    // An existing plain file passes the mkdir() loop as EEXIST, so the last word is whether the
    // path really is a folder.
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Reduces a name to clean components or refuses it: "a/./b//c" becomes "a/b/c", while "../x", "/x"
// and "C:x" give nullopt. A ".." is refused wherever it stands, even in "a/../b", rather than
// resolved.
std::optional<std::string> safeRelativeEntryPath(std::string_view name)
{
    // The system calls take C strings and would stop at the NUL, opening a different name from the
    // one checked.
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    std::string text(name);
    for (char& c : text)
        if (c == '\\') c = '/';
    if (!text.empty() && text.front() == '/') return std::nullopt;
    if (text.size() >= 2 && text[1] == ':') return std::nullopt; // "C:..." names a drive
    std::string out;
    for (const std::string& part : splitPath(text)) {
        if (part == ".") continue;
        if (part == "..") return std::nullopt;
        if (!out.empty()) out += '/';
        out += part;
    }
    // A name such as "./" has nothing left and is refused, so a returned path has at least one
    // component. extractAll() relies on that for parts.back() and parts.size() - 1.
    if (out.empty()) return std::nullopt;
    return out;
}

struct ZipReader::Impl
{
    // Null means closed; the other methods test for it before touching minizip.
    unzFile file = nullptr;
};

ZipReader::ZipReader() : m_impl(std::make_unique<Impl>()) {}

ZipReader::~ZipReader()
{
    close();
}

bool ZipReader::open(const std::string& path)
{
    // The previous archive is let go first, so a failed open leaves the reader closed, not on the
    // old file.
    close();
    m_impl->file = unzOpen64(path.c_str());
    return m_impl->file != nullptr;
}

void ZipReader::close()
{
    if (m_impl->file != nullptr) unzClose(m_impl->file);
    m_impl->file = nullptr;
}

bool ZipReader::isOpen() const
{
    return m_impl->file != nullptr;
}

std::vector<ZipEntry> ZipReader::entries()
{
    std::vector<ZipEntry> out;
    if (m_impl->file == nullptr) return out;
    for (int rc = unzGoToFirstFile(m_impl->file); rc == UNZ_OK; rc = unzGoToNextFile(m_impl->file)) {
        ZipEntry entry;
        // One unreadable entry empties the whole result, so an empty list can also come from a
        // closed reader or an archive without entries.
        if (!readCurrentInfo(m_impl->file, entry)) return {};
        out.push_back(std::move(entry));
    }
    return out;
}

ZipError ZipReader::extractAll(const std::string& folder, const ExtractOptions& options,
                               std::string* errorText)
{
    auto fail = [&](ZipError e, const std::string& why) {
        if (errorText != nullptr) *errorText = why;
        return e;
    };
    if (m_impl->file == nullptr) return fail(ZipError::CannotOpen, "archive not open");
    unzFile file = m_impl->file;

    // First pass: the whole central directory must be safe before a byte is written.
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(file, &global) != UNZ_OK)
        return fail(ZipError::CannotOpen, "no central directory");
    if (global.number_entry > options.maxEntries) return fail(ZipError::TooLarge, "too many entries");
    std::uint64_t total = 0;
    std::uint64_t seen = 0;
    int rc = unzGoToFirstFile(file);
    for (; rc == UNZ_OK; rc = unzGoToNextFile(file)) {
        ZipEntry entry;
        if (!readCurrentInfo(file, entry)) return fail(ZipError::Corrupt, "unreadable entry");
        if (entry.isSymlink) return fail(ZipError::UnsafeEntry, "link entry: " + entry.name);
        if (!safeRelativeEntryPath(entry.name))
            return fail(ZipError::UnsafeEntry, "unsafe entry: " + entry.name);
        // The count in the archive's header is only a claim, so the entries actually walked are
        // counted too.
        if (++seen > options.maxEntries) return fail(ZipError::TooLarge, "too many entries");
        total += entry.uncompressedSize;
        // With a limit of 100, declared sizes of 60 and 50 stop here at 110. These sizes bind
        // later, because the second pass refuses to write more than an entry declared.
        if (total > options.maxTotalBytes) return fail(ZipError::TooLarge, "archive too large");
    }
    // The walk also stops on a read error; only the end-of-list code shows that all entries were
    // checked.
    if (rc != UNZ_END_OF_LIST_OF_FILE) return fail(ZipError::Corrupt, "broken central directory");

    if (!createFolderPath(folder)) return fail(ZipError::WriteFailed, "cannot create " + folder);
    UniqueFd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) return fail(ZipError::WriteFailed, "cannot open " + folder);

    auto buffer = std::make_unique<char[]>(kChunk);
    // A failure in this pass returns at once and leaves files already unpacked in place.
    for (rc = unzGoToFirstFile(file); rc == UNZ_OK; rc = unzGoToNextFile(file)) {
        ZipEntry entry;
        if (!readCurrentInfo(file, entry)) return fail(ZipError::Corrupt, "unreadable entry");
        // The optional is read without a test because the first pass has already refused any name
        // that gives none.
        const std::vector<std::string> parts = splitPath(*safeRelativeEntryPath(entry.name));
        if (entry.isDirectory) {
            if (!openFolderChain(root.get(), parts, parts.size()).valid())
                return fail(ZipError::WriteFailed, "cannot create folder " + entry.name);
            continue;
        }
        UniqueFd parent = openFolderChain(root.get(), parts, parts.size() - 1);
        if (!parent.valid()) return fail(ZipError::WriteFailed, "cannot create folder for " + entry.name);
        // Without overwrite, O_EXCL makes an existing name fail with EEXIST, which the test below
        // turns into a skip: the old file stays and extraction goes on. With it, O_TRUNC empties
        // the old file first.
        int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (options.overwrite ? O_TRUNC : O_EXCL);
        UniqueFd out(::openat(parent.get(), parts.back().c_str(), flags, 0644));
        if (!out.valid()) {
            if (!options.overwrite && errno == EEXIST) continue;
            return fail(ZipError::WriteFailed, "cannot write " + entry.name + ": " + std::strerror(errno));
        }
        if (unzOpenCurrentFile(file) != UNZ_OK) return fail(ZipError::Corrupt, "cannot read " + entry.name);
        std::uint64_t written = 0;
        for (;;) {
            const int n = unzReadCurrentFile(file, buffer.get(), static_cast<unsigned>(kChunk));
            if (n < 0) {
                unzCloseCurrentFile(file);
                return fail(ZipError::Corrupt, "bad data in " + entry.name);
            }
            if (n == 0) break;
            written += static_cast<std::uint64_t>(n);
            // Tested before the chunk is written, so no byte beyond the declared size reaches the
            // disk.
            if (written > entry.uncompressedSize) {
                unzCloseCurrentFile(file);
                return fail(ZipError::Corrupt, "more data than declared in " + entry.name);
            }
            // write() may take only part of a chunk: of 65536 bytes it might accept 40000, and the
            // next turn offers the remaining 25536. An interrupted call is repeated; a result of 0
            // counts as failure, or the loop could spin for ever.
            for (int off = 0; off < n;) {
                const ssize_t w = ::write(out.get(), buffer.get() + off, static_cast<std::size_t>(n - off));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    unzCloseCurrentFile(file);
                    return fail(ZipError::WriteFailed,
                                "cannot write " + entry.name + ": " + std::strerror(errno));
                }
                off += static_cast<int>(w);
            }
        }
        // minizip reports a CRC mismatch when the entry is closed, once all its data has been
        // read. The size comparison catches an entry that ended early.
        if (unzCloseCurrentFile(file) != UNZ_OK || written != entry.uncompressedSize)
            return fail(ZipError::Corrupt, "checksum or size mismatch in " + entry.name);
        // Closed by hand because a delayed write error may surface only in close(), where a
        // destructor could not return it.
        if (::close(out.release()) != 0) return fail(ZipError::WriteFailed, "cannot finish " + entry.name);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) return fail(ZipError::Corrupt, "broken central directory");
    return ZipError::None;
}

} // namespace zip
