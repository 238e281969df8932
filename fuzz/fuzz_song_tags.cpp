// Feeds arbitrary bytes to the music library as a song file (the first byte picks the format by its file
// name): reading its tags, length and embedded cover may never crash.
#include "fuzz/MusicFolderInput.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const dvfuzz::MusicFolder folder;
    static constexpr std::array<const char*, 6> kNames = {"t.mp3", "t.m4a", "t.flac",
                                                          "t.ogg", "t.wav", "t.aiff"};
    if (size == 0) return 0;
    const std::string path = folder.root() + "/" + kNames[data[0] % kNames.size()];
    dvfuzz::MusicFolder::write(path, data + 1, size - 1);
    {
        const media::MusicLibrary library(folder.root());
        for (media::MusicGrouping g : {media::MusicGrouping::Albums, media::MusicGrouping::Genres})
            (void)library.collections(g);
    }
    (void)media::embeddedArtwork(path);
    std::remove(path.c_str());
    return 0;
}
