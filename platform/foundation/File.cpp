/*
 * Wraps one C stdio stream and an optional buffer for it, reporting failure through return values.
 * The stream uses m_buffer until fclose returns, so closing and moving treat the two as a pair.
 * setBufferSize belongs right after open, before other operations on the stream.
 */
#include "platform/foundation/File.h"

namespace foundation {

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        // Must come before m_buffer is replaced, as fclose may still write from the old buffer.
        close();
        m_file = other.m_file;
        other.m_file = nullptr;
        m_buffer = std::move(other.m_buffer);
    }
    return *this;
}

bool File::open(const std::string& path, Mode mode)
{
    close();
    // Both writing modes empty an existing file; "w+b" can also read back.
    const char* how = mode == Mode::Read ? "rb" : mode == Mode::Write ? "wb" : "w+b";
    m_file = std::fopen(path.c_str(), how);
    return m_file != nullptr;
}

bool File::close()
{
    // False also when nothing was open. A failed fclose can mean that the last buffered bytes were
    // lost.
    if (m_file == nullptr) return false;
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    m_buffer.reset(); // the stream wrote its last bytes from it in fclose
    return ok;
}

bool File::setBufferSize(std::size_t bytes)
{
    if (m_file == nullptr || bytes == 0) return false;
    // Not cleared: the stream writes each byte before it reads or sends it.
    auto buffer = std::make_unique_for_overwrite<char[]>(bytes);
    if (std::setvbuf(m_file, buffer.get(), _IOFBF, bytes) != 0) return false;
    m_buffer = std::move(buffer);
    return true;
}

bool File::seek(std::int64_t offset)
{
    return m_file != nullptr && offset >= 0 && fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::int64_t File::size()
{
    // Through the stream rather than fstat, so bytes still buffered for writing count too.
    if (m_file == nullptr) return -1;
    // Remembered and restored, so asking for the size midway doesn't move the next read or write.
    const off_t here = ftello(m_file);
    if (here < 0 || fseeko(m_file, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(m_file);
    if (fseeko(m_file, here, SEEK_SET) != 0) return -1;
    return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

bool File::readExactly(void* buffer, std::size_t n)
{
    // A short read answers false, though buffer may already be partly filled.
    return m_file != nullptr && (n == 0 || std::fread(buffer, 1, n, m_file) == n);
}

std::size_t File::read(void* buffer, std::size_t itemSize, std::size_t count)
{
    return m_file == nullptr || itemSize == 0 ? 0 : std::fread(buffer, itemSize, count, m_file);
}

bool File::write(const void* data, std::size_t n)
{
    return m_file != nullptr && (n == 0 || std::fwrite(data, 1, n, m_file) == n);
}

bool File::flush()
{
    return m_file != nullptr && std::fflush(m_file) == 0;
}

void File::clearError()
{
    if (m_file != nullptr) std::clearerr(m_file);
}

} // namespace foundation
