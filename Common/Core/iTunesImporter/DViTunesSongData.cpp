/*
 * Builds song rows for a media list and, on request, goes back to the song's file to tell whether
 * it is still there or to draw its embedded picture at a given size, keeping no result between
 * calls.
 */
#include "Common/Core/iTunesImporter/DViTunesSongData.h"

#include "platform/ui/ImageContext.h"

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
    // With the error code passed in, a failing file check counts as "not a regular file" instead
    // of throwing, so a missing file and an unreachable one both give an absent result.
    if (m_mediaItem.path.empty() || !std::filesystem::is_regular_file(m_mediaItem.path, ec))
        return std::nullopt;
    return m_mediaItem.path;
}

std::string DViTunesSongData::artistOrUnknownName() const
{
    return m_artist.empty() ? std::string(kUnknownArtist) : m_artist;
}

ui::Ref<ui::Image> DViTunesSongData::artworkImageWithSize(double width, double height) const
{
    if (width <= 0 || height <= 0 || m_mediaItem.path.empty()) return nullptr;
    const std::vector<std::uint8_t> bytes = media::embeddedArtwork(m_mediaItem.path);
    if (bytes.empty()) return nullptr;
    const ui::Ref<ui::Image> picture = ui::Image::fromData(bytes);
    if (!picture) return nullptr;
    // The context takes exactly the requested size and the picture is drawn to fill it, so a
    // 600x300 picture asked for at 100x100 loses its proportions.
    ui::ImageContext context(ui::Size{width, height}, picture->isOpaque());
    context.context().drawImage(*picture, ui::Rect{ui::Point{0, 0}, ui::Size{width, height}});
    return context.image();
}
