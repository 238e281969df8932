#pragma once
// MD5 digests (OpenSSL) as 32 lower-case hex digits. MD5 only checks that a download arrived intact;
// it is not a security measure. All functions may be called from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Incremental digest for streamed input.
class Md5
{
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    void update(const void* bytes, std::size_t size);
    // The digest of everything given so far; the object must not be used afterwards.
    std::string finalHex();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::string md5Hex(const void* bytes, std::size_t size);
std::string md5Hex(std::string_view text);
// Reads the file in 4096-byte pieces; nullopt when it cannot be opened or read.
std::optional<std::string> md5HexOfFile(const std::string& path);
// Reads an open descriptor from its current position to its end, in 4096-byte pieces.
std::optional<std::string> md5HexOfFileDescriptor(int fd);

} // namespace foundation
