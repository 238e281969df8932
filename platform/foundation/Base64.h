#pragma once
// Base64 with the RFC 4648 standard alphabet and "=" padding, no line breaks. Pure; any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

std::string base64Encode(const void* bytes, std::size_t size);
std::string base64Encode(std::string_view bytes);
std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// Strict decode: length a multiple of 4, padding only at the end, no stray characters, zero
// unused bits; nullopt otherwise.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

} // namespace foundation
