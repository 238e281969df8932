// Feeds arbitrary text to the music library as an ".m3u" playlist beside one song: reading the playlist
// and matching its lines to songs may never crash.
#include "fuzz/MusicFolderInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const dvfuzz::MusicFolder folder;
    dvfuzz::MusicFolder::write(folder.root() + "/list.m3u", data, size);
    const media::MusicLibrary library(folder.root());
    (void)library.playlists();
    return 0;
}
