#include "Common/Core/iTunesImporter/DViTunesSongData.h"

#include <filesystem>
#include <system_error>

std::shared_ptr<DViTunesSongData> DViTunesSongData::createWithTitle(std::string title, media::MusicItem item)
{
    auto row = create();
    row->setTitle(std::move(title));
    row->setMediaItem(std::move(item));
    return row;
}

std::optional<std::string> DViTunesSongData::itemUrl() const
{
    std::error_code ec;
    if (m_mediaItem.path.empty() || !std::filesystem::is_regular_file(m_mediaItem.path, ec))
        return std::nullopt;
    return m_mediaItem.path;
}

std::string DViTunesSongData::artistOrUnknownName() const
{
    return m_artist.empty() ? std::string(kUnknownArtist) : m_artist;
}
