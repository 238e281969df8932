#pragma once
// The file a target hands its reader when the reader takes a path: one in-memory file per process,
// rewritten with every input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace dvfuzz {

class InputFile
{
public:
    // name: what the file is called among the process's open files.
    explicit InputFile(const char* name) : m_fd(memfd_create(name, 0)) {}

    // Makes the input the whole file; the file's path, or empty when it could not be written.
    std::string write(const std::uint8_t* data, std::size_t size) const
    {
        if (m_fd < 0 || ftruncate(m_fd, 0) != 0 || pwrite(m_fd, data, size, 0) != static_cast<ssize_t>(size))
            return {};
        return "/proc/self/fd/" + std::to_string(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace dvfuzz
