/*
 * Builds version 4 UUID text from 16 random bytes, and checks the shape of such text without
 * looking at its version or variant digits.
 */
#include "platform/foundation/Uuid.h"

#include <openssl/rand.h>

#include <cctype>
#include <cstdint>
#include <random>

namespace foundation {

std::string makeUuidString()
{
    std::uint8_t b[16];
    if (RAND_bytes(b, sizeof b) != 1) {
        // The system's generator failing is near impossible; fall back to random_device.
        std::random_device rd;
        for (auto& x : b) x = static_cast<std::uint8_t>(rd());
    }
    // Keeps the low four bits: 0xB7 becomes 0x47, so the third group starts with 4.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40); // version 4
    // Keeps the low six bits, so the fourth group starts with 8, 9, A or B.
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(kHex[b[i] >> 4]);
        s.push_back(kHex[b[i] & 0x0F]);
    }
    return s;
}

bool isUuidString(const std::string& s)
{
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(s[i]))) {
            // The cast matters: isxdigit is undefined for negative char values.
            return false;
        }
    }
    return true;
}

} // namespace foundation
