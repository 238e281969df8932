#pragma once
// The sound browser's view of the user's music collection (source 3, every category): a first level of
// Albums, Artists, Genres, Playlists and Songs; a kind lists its groups, a group lists its songs. Levels are
// built on the thread of the tap from the music folder's index and are never refreshed. Song rows are
// DViTunesSongData; the screen previews and imports them itself.
#include "Common/Core/SoundBrowser/DVBrowserViewModel.h"
#include "Common/Core/iTunesImporter/DViTunesSongData.h"

#include <functional>
#include <memory>

class DVITunesSongViewModel : public DVBaseBrowserViewModel
{
public:
    // The identificator of a first-level folder names what it lists.
    enum QueryKind : std::int64_t {
        QuerySongs = 0,
        QueryAlbums = 1,
        QueryArtists = 2,
        QueryGenres = 5,
        QueryPlaylists = 6,
    };
    using LibraryProvider = std::function<std::shared_ptr<const media::MusicLibrary>()>;

    // The library is asked for when a level is first built (by default: the music folder, indexed once).
    explicit DVITunesSongViewModel(LibraryProvider library = nullptr);

    // Makes this the browser factory's model for the media-library source.
    static void registerWithBrowserFactory();

    void userDidSelectData(const DVNodePtr& node) override;

    DVNodePtr createFirstLevel() const;
    void loadSubcategories(const DVNodePtr& node);
    DVNodeList subcategoriesById(std::int64_t kind, const DVNodePtr& parent);
    DVNodeList subcategoriesByData(const DVPlainTableCellData& node) const;
    // A row for the song, or nothing when its file is gone.
    static std::shared_ptr<DViTunesSongData> songDataByMediaItem(const media::MusicItem& item);

protected:
    void performInitialQuery() override;

private:
    std::shared_ptr<const media::MusicLibrary> library();

    LibraryProvider m_provider;
    std::shared_ptr<const media::MusicLibrary> m_library;
};
