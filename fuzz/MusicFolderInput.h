#pragma once
// One input of the music-library fuzzing: a scratch music folder holding one small song, into which each
// input is written as a file before the folder is indexed. Shared by the playlist and tag targets.
#include "platform/media/MusicLibrary.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace dvfuzz {

class MusicFolder
{
public:
    MusicFolder()
    {
        m_root = "/tmp/drumvale-fuzz-music-XXXXXX";
        if (mkdtemp(m_root.data()) == nullptr) std::abort();
        // A 16-bit mono WAV of eight silent frames, so playlists have a song to name.
        static const unsigned char kWave[] = {'R',  'I',  'F', 'F', 52,   0,    0,    0, 'W', 'A', 'V', 'E',
                                              'f',  'm',  't', ' ', 16,   0,    0,    0, 1,   0,   1,   0,
                                              0x44, 0xAC, 0,   0,   0x88, 0x58, 0x01, 0, 2,   0,   16,  0,
                                              'd',  'a',  't', 'a', 16,   0,    0,    0, 0,   0,   0,   0,
                                              0,    0,    0,   0,   0,    0,    0,    0, 0,   0,   0,   0};
        write(m_root + "/song.wav", kWave, sizeof kWave);
    }
    const std::string& root() const { return m_root; }

    static void write(const std::string& path, const void* data, std::size_t size)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) std::abort();
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

private:
    std::string m_root;
};

} // namespace dvfuzz
