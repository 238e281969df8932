#pragma once
// A song row of the media-library browser: a table node that also carries the song of the music folder's
// index, its artist and its length. Rows are built on the thread that opens a level, then only read.
#include "Common/Data/DVPlainTableCellData.h"
#include "platform/media/MusicLibrary.h"
#include "platform/ui/Image.h"

#include <memory>
#include <optional>
#include <string>

class DViTunesSongData : public DVPlainTableCellData
{
public:
    static constexpr const char* kUnknownArtist = "Unknown Artist";

    DViTunesSongData() { setItemCategory(DVBrowserItemCategoryMediaSong); }
    static std::shared_ptr<DViTunesSongData> create() { return std::make_shared<DViTunesSongData>(); }
    static std::shared_ptr<DViTunesSongData> createWithTitle(std::string title, media::MusicItem item);

    const media::MusicItem& mediaItem() const { return m_mediaItem; }
    void setMediaItem(media::MusicItem item) { m_mediaItem = std::move(item); }
    const std::string& artist() const { return m_artist; }
    void setArtist(std::string artist) { m_artist = std::move(artist); }
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }

    // The song's file; absent when it is no longer stored on this machine.
    std::optional<std::string> itemUrl() const;
    // The artist, or "Unknown Artist" when the song has none.
    std::string artistOrUnknownName() const;
    // The picture in the song's tags drawn at this size (points, the screen's scale), or nothing. Main
    // thread.
    ui::Ref<ui::Image> artworkImageWithSize(double width, double height) const;

private:
    media::MusicItem m_mediaItem;
    std::string m_artist;
    double m_duration = 0.0;
};

// A grouped row: one album, artist, genre or playlist, with its songs. The table node's payload is text,
// so the collection travels in this subclass.
class DViTunesCollectionData : public DVPlainTableCellData
{
public:
    const media::MusicCollection& collection() const { return m_collection; }
    void setCollection(media::MusicCollection collection) { m_collection = std::move(collection); }

private:
    media::MusicCollection m_collection;
};
