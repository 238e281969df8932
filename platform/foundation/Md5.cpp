/*
 * Computes MD5 digests as lowercase hex through OpenSSL's EVP interface, for memory, text,
 * descriptors and files. All the helpers feed an Md5 object with update and end with finalHex,
 * which closes the calculation: an object serves one digest. Files are read in chunks, so their
 * size does not matter for memory.
 */
#include "platform/foundation/Md5.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace foundation {

struct Md5::Impl
{
    EVP_MD_CTX* ctx = nullptr;
};

Md5::Md5() : m_impl(std::make_unique<Impl>())
{
    m_impl->ctx = EVP_MD_CTX_new();
    // When no context could be allocated, ctx stays null: update then does nothing and finalHex
    // returns an empty string.
    if (m_impl->ctx != nullptr) EVP_DigestInit_ex(m_impl->ctx, EVP_md5(), nullptr);
}

Md5::~Md5()
{
    EVP_MD_CTX_free(m_impl->ctx);
}

void Md5::update(const void* bytes, std::size_t size)
{
    if (m_impl->ctx != nullptr && size > 0) EVP_DigestUpdate(m_impl->ctx, bytes, size);
}

std::string Md5::finalHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (m_impl->ctx == nullptr || EVP_DigestFinal_ex(m_impl->ctx, digest, &len) != 1) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        // High half first: byte 0x3f gives "3f", and the 16 bytes of an MD5 give 32 characters.
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

std::string md5Hex(const void* bytes, std::size_t size)
{
    Md5 md5;
    md5.update(bytes, size);
    return md5.finalHex();
}

std::string md5Hex(std::string_view text)
{
    return md5Hex(text.data(), text.size());
}

// Hashes from the descriptor's current position to the end and leaves it there, still open.
// nullopt means a bad descriptor or a failed read; a failed digest comes back as an empty string.
std::optional<std::string> md5HexOfFileDescriptor(int fd)
{
    if (fd < 0) return std::nullopt;
    Md5 md5;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came, so nothing is lost by asking
            // again.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        md5.update(buf, static_cast<std::size_t>(n));
    }
    return md5.finalHex();
}

std::optional<std::string> md5HexOfFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto result = md5HexOfFileDescriptor(fd);
    ::close(fd);
    return result;
}

} // namespace foundation
