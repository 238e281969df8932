#pragma once
// The pieces of an OAuth 2 authorisation-code login that protect it: an unguessable `state` that ties the
// redirect to the login this program started, and a PKCE verifier with its S256 challenge (RFC 7636), so
// an intercepted code is useless without the verifier. Pure apart from the random source; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace net {

// byteCount random bytes from the system's cryptographic source as unpadded base64url text
// (43 characters for 32 bytes); nullopt when the source fails.
std::optional<std::string> randomUrlSafeToken(std::size_t byteCount = 32);

// BASE64URL(SHA-256(verifier)) without padding.
std::string pkceChallengeS256(std::string_view verifier);

// Compares two secrets in time independent of where they differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace net
