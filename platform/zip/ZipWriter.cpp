/*
 * Builds a zip archive through minizip in a temporary file and puts it in place only if no minizip
 * call failed. An entry is opened by beginEntry, filled by writeEntry and finished by endEntry,
 * one entry at a time, whether its bytes come from memory, a file or a link target. These steps
 * share one Impl, where a failure sets a flag that lasts until the next create; close reads it to
 * choose between committing and dropping the temporary. create must succeed before entries are
 * added.
 */
#include "platform/zip/ZipWriter.h"

#include "platform/foundation/ReplacementFile.h"

#include <minizip/zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <sys/stat.h>
#include <zlib.h>

namespace zip {

namespace {
constexpr unsigned kMadeByHostUnix = 3;
// The high byte marks the attributes as Unix ones, so that readers look for a file mode there: 3
// << 8 | 20 = 788.
constexpr unsigned kVersionMadeBy = (kMadeByHostUnix << 8) | 20;

// The entry header's date fields; minizip packs them into the two-second DOS form (years 1980 on).
tm_zip zipDate(std::time_t modified)
{
    std::tm local{};
    // tm_year counts from 1900, so 80 is 1980. An earlier or unconvertible time becomes midnight
    // on 1 January 1980; the day is set to 1 because a zeroed tm holds day 0.
    if (localtime_r(&modified, &local) == nullptr || local.tm_year < 80) {
        local = std::tm{};
        local.tm_year = 80;
        local.tm_mday = 1;
    }
    tm_zip date{};
    date.tm_sec = static_cast<unsigned>(local.tm_sec);
    date.tm_min = static_cast<unsigned>(local.tm_min);
    date.tm_hour = static_cast<unsigned>(local.tm_hour);
    date.tm_mday = static_cast<unsigned>(local.tm_mday);
    date.tm_mon = static_cast<unsigned>(local.tm_mon);
    date.tm_year = static_cast<unsigned>(local.tm_year + 1900);
    return date;
}
} // namespace

struct ZipWriter::Impl
{
    zipFile file = nullptr;
    bool entryOpen = false;
    bool failed = false; // an entry could not be written: the archive is not to replace the old one
    std::string cause;   // the system's word for the first failure ("No space left on device"), if any

    // errno was cleared before the failing call: what it holds now is that call's.
    void markFailed()
    {
        // Only the first failure may name the cause: if it came without an errno, later ones leave
        // cause empty too.
        if (!failed && cause.empty() && errno != 0) cause = std::strerror(errno);
        failed = true;
    }
    std::optional<foundation::ReplacementFile> output;
};

ZipWriter::ZipWriter() : m_impl(std::make_unique<Impl>()) {}

ZipWriter::~ZipWriter()
{
    close();
}

bool ZipWriter::create(const std::string& path)
{
    // Completes an archive still open, before the flags this may set are cleared for the new one.
    close();
    m_impl->failed = false;
    m_impl->cause.clear();
    m_impl->output.emplace(path);
    m_impl->file = zipOpen64(m_impl->output->temporaryPath().c_str(), APPEND_STATUS_CREATE);
    // Keeps output filled exactly while file is open, which close relies on when it reads output.
    if (m_impl->file == nullptr) m_impl->output.reset();
    return m_impl->file != nullptr;
}

bool ZipWriter::beginEntry(std::string_view name, int level, std::uint32_t externalAttributes,
                           std::time_t modified)
{
    if (m_impl->file == nullptr || m_impl->entryOpen) return false;
    const std::string entryName(name);
    zip_fileinfo info{};
    info.tmz_date = zipDate(modified);
    info.external_fa = externalAttributes;
    const int method = level == 0 ? 0 : Z_DEFLATED;
    errno = 0;
    // Negative window bits give raw deflate without the zlib header, as zip requires. The final 1
    // turns on Zip64, since the entry's size is not known yet.
    const int rc = zipOpenNewFileInZip4_64(m_impl->file, entryName.c_str(), &info, nullptr, 0, nullptr, 0,
                                           nullptr, method, level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                           Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, 0, 1);
    m_impl->entryOpen = rc == ZIP_OK;
    if (!m_impl->entryOpen) m_impl->markFailed();
    return m_impl->entryOpen;
}

bool ZipWriter::writeEntry(const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        // minizip takes the length as an unsigned int, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        errno = 0;
        if (zipWriteInFileInZip(m_impl->file, p, piece) != ZIP_OK) {
            m_impl->markFailed();
            return false;
        }
        p += piece;
        size -= piece;
    }
    return true;
}

bool ZipWriter::endEntry()
{
    // Cleared even if closing fails, so that close does not end the entry twice.
    m_impl->entryOpen = false;
    errno = 0;
    if (zipCloseFileInZip(m_impl->file) == ZIP_OK) return true;
    m_impl->markFailed();
    return false;
}

bool ZipWriter::addData(std::string_view name, const void* bytes, std::size_t size, int level)
{
    if (!beginEntry(name, level, (S_IFREG | 0644u) << 16, std::time(nullptr))) return false;
    const bool ok = writeEntry(bytes, size);
    // endEntry stands first so that it runs after a failed write too.
    return endEntry() && ok;
}

bool ZipWriter::addFile(std::string_view name, const std::string& path, int level)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    struct stat status
    {};
    const std::time_t modified = ::fstat(fileno(in), &status) == 0 ? status.st_mtime : std::time(nullptr);
    bool ok = generate(
        name,
        [&](unsigned char* buffer, std::size_t capacity) { return std::fread(buffer, 1, capacity, in); },
        level, modified);
    // fread returns 0 at the end and on an error alike; ferror tells them apart.
    ok = ok && std::ferror(in) == 0;
    std::fclose(in);
    return ok;
}

bool ZipWriter::addDirectory(std::string_view name)
{
    std::string folder(name);
    if (folder.empty() || folder.back() != '/') folder += '/';
    // The Unix mode sits in the upper 16 bits; 0x10 below is the DOS directory bit.
    if (!beginEntry(folder, 0, ((S_IFDIR | 0755u) << 16) | 0x10, std::time(nullptr))) return false;
    return endEntry();
}

bool ZipWriter::addSymlink(std::string_view name, std::string_view target)
{
    if (!beginEntry(name, 0, (S_IFLNK | 0777u) << 16, std::time(nullptr))) return false;
    const bool ok = writeEntry(target.data(), target.size());
    return endEntry() && ok;
}

bool ZipWriter::close(std::string* errorOut)
{
    if (m_impl->file == nullptr) return false;
    bool ok = true;
    if (m_impl->entryOpen) ok = endEntry();
    errno = 0;
    // Runs after a failed entry as well, because it also frees the handle.
    if (zipClose(m_impl->file, nullptr) != ZIP_OK) m_impl->markFailed();
    ok = ok && !m_impl->failed;
    m_impl->file = nullptr;
    if (!ok) {
        if (errorOut)
            *errorOut = "cannot write " + m_impl->output->target() +
                        (m_impl->cause.empty() ? std::string() : ": " + m_impl->cause);
        m_impl->output.reset(); // discards the temporary
        return false;
    }
    ok = m_impl->output->commit(errorOut);
    m_impl->output.reset();
    return ok;
}

void ZipWriter::discard()
{
    if (m_impl->file != nullptr) zipClose(m_impl->file, nullptr);
    m_impl->file = nullptr;
    m_impl->entryOpen = false;
    m_impl->output.reset();
}

} // namespace zip
