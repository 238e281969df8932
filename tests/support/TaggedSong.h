/*
 * Writes the header and samples by hand, then lets TagLib reopen the finished file to add the
 * tags.
 */
#pragma once
// A song for music-folder tests: one second of 44.1 kHz mono silence as a WAV file, with ID3 tags when a
// title is given. Link PkgConfig::TAGLIB.
#include <gtest/gtest.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace dvtest {

inline void writeTaggedSong(const std::filesystem::path& path, const char* title = nullptr,
                            const char* artist = "", const char* album = "", const char* genre = "",
                            unsigned track = 0)
{
    std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream out(path, std::ios::binary);
        // Low byte first, as WAV wants: 44100 is 0xAC44, so four bytes give 44 AC 00 00.
        const auto put = [&](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        const std::uint32_t data = 44100 * 2;
        out << "RIFF";
        // The RIFF size leaves out its own first 8 bytes: 36 + 88200 = 88236 for a file of 88244.
        put(36 + data, 4);
        out << "WAVEfmt ";
        put(16, 4);
        put(1, 2);
        put(1, 2);
        put(44100, 4);
        put(88200, 4);
        put(2, 2);
        put(16, 2);
        out << "data";
        put(data, 4);
        out << std::string(data, '\0');
    }
    // Closing the block above has flushed the stream, so TagLib sees the whole file. Without a
    // title the other tags are ignored too.
    if (title == nullptr) return;
    TagLib::RIFF::WAV::File file(path.c_str());
    TagLib::Tag* tag = file.ID3v2Tag();
    tag->setTitle(TagLib::String(title, TagLib::String::UTF8));
    tag->setArtist(TagLib::String(artist, TagLib::String::UTF8));
    tag->setAlbum(TagLib::String(album, TagLib::String::UTF8));
    tag->setGenre(TagLib::String(genre, TagLib::String::UTF8));
    tag->setTrack(track);
    // A failure returns from this helper only; the calling test goes on.
    ASSERT_TRUE(file.save());
}

} // namespace dvtest
