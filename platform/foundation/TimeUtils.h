#pragma once
// Wall-clock time helpers. any thread
namespace foundation {

// Seconds between 1970-01-01 and 2001-01-01 (UTC).
inline constexpr double kReferenceDateUnixOffset = 978307200.0;

// Seconds since 2001-01-01 00:00:00 UTC, with sub-second precision.
double timeIntervalSinceReferenceDate();
// Seconds since 1970-01-01 00:00:00 UTC.
double timeIntervalSince1970();

} // namespace foundation
