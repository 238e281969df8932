#pragma once
// Writing zip archives (minizip, deflate, Zip64 when needed). Files stream from disk through a fixed
// buffer. Entry names are written as given: the writer is also used to build hostile archives in tests,
// so callers pass names they made themselves. One writer per thread; any thread.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace zip {

class ZipWriter
{
public:
    ZipWriter();
    ~ZipWriter(); // closes (completes) an open archive
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Starts the archive that is to replace the one at path. It is written beside path and takes its
    // place only when close() completes it; until then (and after any failure) the old file stays.
    bool create(const std::string& path);
    // Adds the bytes under name. level: 0 stored .. 9 best, -1 default.
    bool addData(std::string_view name, const void* bytes, std::size_t size, int level = -1);
    bool addText(std::string_view name, std::string_view text, int level = -1)
    {
        return addData(name, text.data(), text.size(), level);
    }
    // Adds the file at path, read in pieces.
    bool addFile(std::string_view name, const std::string& path, int level = -1);
    // Adds an empty folder entry ("name/").
    bool addDirectory(std::string_view name);
    // Adds a Unix symbolic link entry pointing at target.
    bool addSymlink(std::string_view name, std::string_view target);
    // Adds an entry whose data comes from a generator called with a buffer to fill until it returns 0;
    // for large generated archives.
    template <typename Fill> bool addGenerated(std::string_view name, Fill&& fill, int level = -1)
    {
        return generate(name, std::forward<Fill>(fill), level, std::time(nullptr));
    }
    // Writes the central directory and puts the archive in place; true when it is complete there. After a
    // failed entry the archive is discarded instead and false returned; errorOut says why.
    bool close(std::string* errorOut = nullptr);
    // Drops the archive being written; the file at the path stays as it was.
    void discard();

private:
    // modified: the entry's date and time, stored as local time as zip tools expect.
    bool beginEntry(std::string_view name, int level, std::uint32_t externalAttributes, std::time_t modified);
    bool writeEntry(const void* bytes, std::size_t size);
    bool endEntry();
    template <typename Fill>
    bool generate(std::string_view name, Fill&& fill, int level, std::time_t modified)
    {
        if (!beginEntry(name, level, 0, modified)) return false;
        static constexpr std::size_t kChunk = 64 * 1024;
        auto buffer = std::make_unique<unsigned char[]>(kChunk);
        for (;;) {
            const std::size_t n = fill(buffer.get(), kChunk);
            if (n == 0) break;
            if (!writeEntry(buffer.get(), n)) return false; // marks the archive failed
        }
        return endEntry();
    }

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zip
