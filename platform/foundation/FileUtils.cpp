#include "platform/foundation/FileUtils.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace foundation {

namespace {
template <typename Container> bool readWhole(const std::string& path, Container& out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Container buf;
    struct stat st
    {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        buf.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        buf.insert(buf.end(), chunk, chunk + n);
    }
    ::close(fd);
    if (ok) out = std::move(buf);
    return ok;
}

void setError(std::string* errorOut, const std::string& what, int err)
{
    if (errorOut) *errorOut = what + ": " + std::strerror(err);
}

std::string parentFolder(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
} // namespace

bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& out)
{
    return readWhole(path, out);
}

bool readFileText(const std::string& path, std::string& out)
{
    return readWhole(path, out);
}

bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size, std::string* errorOut)
{
    static std::atomic<unsigned> counter{0};
    const std::string tmp =
        path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(errorOut, "cannot create " + tmp, errno);
        return false;
    }
    const auto* p = static_cast<const char*>(bytes);
    std::size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            setError(errorOut, "cannot write " + tmp, err);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        setError(errorOut, "cannot sync " + tmp, err);
        return false;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        setError(errorOut, "cannot close " + tmp, err);
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        setError(errorOut, "cannot replace " + path, err);
        return false;
    }
    // Make the rename itself durable; a failure here does not undo the (already visible) write.
    int dfd = ::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* errorOut)
{
    return writeFileAtomically(path, bytes.data(), bytes.size(), errorOut);
}

bool fileExists(const std::string& path)
{
    struct stat st
    {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool directoryExists(const std::string& path)
{
    struct stat st
    {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectories(const std::string& path, std::string* errorOut)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (directoryExists(path)) return true;
    if (errorOut) *errorOut = ec ? ec.message() : std::string("not a folder");
    return false;
}

bool removeItem(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !fileExists(path);
}

} // namespace foundation
