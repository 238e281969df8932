#pragma once
// The waveform cache file ("wcd") of a music-library song: a 44-byte little-endian header (the text
// "CachedWaveData" with its NUL, a pad byte, version 2, the song's length in frames, the point count N,
// the editor's selection start and duration in seconds, the view's visible duration in ms and its scaled
// offset) followed by N pairs of int16 minimum and maximum. Main thread or the import's finishing step.
#include <cstdint>
#include <string>

struct CacheHeader
{
    char magic[15] = {};
    std::int32_t version = 0;
    std::int32_t sampleLength = 0;
    std::int32_t pointCount = 0;
    float editStart = 0;
    float editDuration = 0;
    float visibleDuration = 10.0f;
    float viewOffset = 0;
};

class CacheStorage
{
public:
    static constexpr const char* kMagic = "CachedWaveData";
    static constexpr std::int32_t kVersion = 2;
    static constexpr std::int64_t kHeaderSize = 44;
    // More points than any song's reduced copy has: a larger count marks a damaged or crafted file.
    static constexpr std::int32_t kMaxPoints = 262144;

    // Creates or truncates the file: header with 0, 10, 10, 0 in the view fields, then N pairs (none for
    // a negative N). False when the file cannot be written.
    static bool saveData(const std::string& path, const std::int16_t* minima, const std::int16_t* maxima,
                         std::int32_t sampleLength, std::int32_t pointCount);
    // The header; defaults for a file that cannot be opened. N reads as 0 when the size is not exactly
    // 44 + 4 N, when N lies outside 1 .. 262,144, or when the sample length is not positive.
    static CacheHeader getHeader(const std::string& path);
    // Reads the N points into arrays of at least N entries; false for another magic or version.
    static bool loadData(const std::string& path, std::int16_t* minima, std::int16_t* maxima);
    // Rewrites the header of an existing file in place with the four view fields replaced.
    static bool updateHeaderInfo(const std::string& path, float editStart, float editDuration,
                                 float visibleDuration, float viewOffset);

    static bool hasValidMagic(const CacheHeader& header);
};
