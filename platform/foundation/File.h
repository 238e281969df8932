#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace foundation {

// One open file, closed when the object goes: buffered reads and writes at 64-bit offsets. Readers of
// outside files use readExactly and check every offset against size(). One thread at a time.
class File
{
public:
    enum class Mode {
        Read,      // an existing file, read only
        Write,     // created or emptied, write only
        ReadWrite, // created or emptied, written and read back
    };

    File() = default;
    File(const std::string& path, Mode mode) { open(path, mode); }
    ~File() { close(); }
    File(File&& other) noexcept : m_file(other.m_file), m_buffer(std::move(other.m_buffer))
    {
        other.m_file = nullptr;
    }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes what was open first. False when the file cannot be opened.
    bool open(const std::string& path, Mode mode);
    // False when the file was not open or closing reported an error (a write that never reached the disk).
    bool close();
    bool isOpen() const { return m_file != nullptr; }
    explicit operator bool() const { return isOpen(); }

    // Moves to an absolute offset; false for a negative one or a failed seek.
    bool seek(std::int64_t offset);
    // The size in bytes; the position is kept. -1 when unknown.
    std::int64_t size();
    // True only when all n bytes were read.
    bool readExactly(void* buffer, std::size_t n);
    // Up to count items of itemSize bytes; returns the whole items read.
    std::size_t read(void* buffer, std::size_t itemSize, std::size_t count);
    // True only when all n bytes were written.
    bool write(const void* data, std::size_t n);
    bool flush();
    // Gives the stream a buffer of that many bytes, so that small writes reach the disk in writes of that
    // size. Only right after open, before the first read or write; false otherwise or when closed.
    bool setBufferSize(std::size_t bytes);
    // True after a read or write failed (not at a mere end of file); clearError forgets it, so later
    // reads and writes try again.
    bool hasError() const { return m_file != nullptr && std::ferror(m_file) != 0; }
    void clearError();

private:
    std::FILE* m_file = nullptr;
    std::unique_ptr<char[]> m_buffer; // the stream's own buffer, when setBufferSize gave it one
};

} // namespace foundation
