/*
 * Turns bytes into URL-safe text for two uses: random tokens and the SHA-256 challenge derived
 * from a verifier. Both go through one unpadded encoder, so their results can stand in a query
 * string without escaping. The comparison helper shares no state with them.
 */
#include "platform/net/OAuthPkce.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <vector>

namespace net {

namespace {
std::string base64Url(const unsigned char* bytes, std::size_t size)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve((size * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One left-over byte gives two characters, two bytes give three; missing low bits count as
    // zero. The single byte 0xFF becomes indexes 63 and 48, "_w".
    if (size - i == 1) {
        const unsigned v = unsigned{bytes[i]} << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
    } else if (size - i == 2) {
        const unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}
} // namespace

std::optional<std::string> randomUrlSafeToken(std::size_t byteCount)
{
    std::vector<unsigned char> bytes(byteCount);
    // Zero bytes skips the random source and yields an empty string, not nullopt.
    if (byteCount > 0 && RAND_bytes(bytes.data(), static_cast<int>(byteCount)) != 1) return std::nullopt;
    return base64Url(bytes.data(), bytes.size());
}

std::string pkceChallengeS256(std::string_view verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64Url(digest, sizeof digest);
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // Lengths are compared first, so a length mismatch returns early; only the contents take
    // constant time.
    return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

} // namespace net
