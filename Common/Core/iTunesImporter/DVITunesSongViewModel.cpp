/*
 * Builds the browser's music rows one level at a time: the initial query pushes a root with five
 * fixed folders, and selecting a folder fills its child nodes before pushing it. The sign of a
 * folder's identificator picks the route: zero and above are query kinds answered from the
 * library, while negative ones mark group rows that already carry their songs. The library is
 * obtained on first need and then kept for the model's lifetime.
 */
#include "Common/Core/iTunesImporter/DVITunesSongViewModel.h"

#include "Common/Core/SoundBrowser/DVBrowserDataFactory.h"

#include <filesystem>
#include <system_error>

namespace {

DVNodePtr folderNode(std::string title, std::int64_t identificator)
{
    DVNodePtr node = DVPlainTableCellData::createWithTitle(std::move(title), identificator);
    node->setIsFolder(true);
    node->setItemType(DVBrowserItemTypeMediaLibrary);
    return node;
}

// The result refers into the item, so it is valid only as long as the item is. Kinds other than
// albums and artists fall through to the genre; playlists are kept out by the caller.
const std::string& groupingValue(const media::MusicItem& item, DVITunesSongViewModel::QueryKind kind)
{
    switch (kind) {
    case DVITunesSongViewModel::QueryAlbums:
        return item.album;
    case DVITunesSongViewModel::QueryArtists:
        return item.artist;
    default:
        return item.genre;
    }
}

} // namespace

DVITunesSongViewModel::DVITunesSongViewModel(LibraryProvider library) : m_provider(std::move(library))
{
    // Only the way to get the library is stored here; the music folder is not indexed until
    // library() is first called.
    if (!m_provider)
        m_provider = [] {
            return std::make_shared<const media::MusicLibrary>(media::MusicLibrary::defaultFolder());
        };
}

void DVITunesSongViewModel::registerWithBrowserFactory()
{
    DVBrowserDataFactory::setMediaLibraryModelClass(DVBrowserDataFactory::ModelClass{
        [] { return std::make_shared<DVITunesSongViewModel>(); },
        [](const DVBaseBrowserViewModel& model) {
            return dynamic_cast<const DVITunesSongViewModel*>(&model) != nullptr;
        }});
}

std::shared_ptr<const media::MusicLibrary> DVITunesSongViewModel::library()
{
    // The lock is held through the provider call, so two threads asking at once share one index
    // instead of building two.
    std::lock_guard guard(lock());
    if (!m_library) m_library = m_provider();
    return m_library;
}

void DVITunesSongViewModel::performInitialQuery()
{
    pushResults(createFirstLevel(), false);
}

DVNodePtr DVITunesSongViewModel::createFirstLevel() const
{
    DVNodePtr root = folderNode("iTunes", 0);
    root->addCategoryNode(folderNode("Albums", QueryAlbums));
    root->addCategoryNode(folderNode("Artists", QueryArtists));
    root->addCategoryNode(folderNode("Genres", QueryGenres));
    root->addCategoryNode(folderNode("Playlists", QueryPlaylists));
    root->addCategoryNode(folderNode("Songs", QuerySongs));
    return root;
}

void DVITunesSongViewModel::userDidSelectData(const DVNodePtr& node)
{
    if (!node || !node->isFolder()) return;
    // The children must be in place before the push and the selection message, whose receivers get
    // this same node.
    loadSubcategories(node);
    pushResults(node, true);
    onBrowserSelectionChanged(node);
}

void DVITunesSongViewModel::loadSubcategories(const DVNodePtr& node)
{
    DVNodeList list = node->identificator() < 0 ? subcategoriesByData(*node)
                                                : subcategoriesById(node->identificator(), node);
    // Replaces the children of an earlier visit. The library's index stays the same, but song
    // files are checked for existence again, so vanished songs drop out.
    node->setNodes(std::make_unique<DVNodeList>(std::move(list)));
}

DVNodeList DVITunesSongViewModel::subcategoriesById(std::int64_t kind, const DVNodePtr& parent)
{
    DVNodeList out;
    if (kind == QuerySongs) {
        for (const media::MusicItem& item : library()->songs())
            if (auto row = songDataByMediaItem(item)) out.push_back(std::move(row));
        return out;
    }
    std::vector<media::MusicCollection> collections;
    switch (kind) {
    case QueryAlbums:
        collections = library()->collections(media::MusicGrouping::Albums);
        break;
    case QueryArtists:
        collections = library()->collections(media::MusicGrouping::Artists);
        break;
    case QueryGenres:
        collections = library()->collections(media::MusicGrouping::Genres);
        break;
    case QueryPlaylists:
        collections = library()->playlists();
        break;
    // An id that names no kind, such as 3, gives an empty level.
    default:
        return out;
    }
    for (media::MusicCollection& collection : collections) {
        std::string title = collection.name;
        // Playlists and empty groups keep the collection's own name. For an album group whose
        // first song has an empty album and whose last has "Blue", the title becomes "Blue".
        if (kind != QueryPlaylists && !collection.items.empty()) {
            // The representative (first) song's value, else the last song's.
            const auto queryKind = static_cast<QueryKind>(kind);
            title = groupingValue(collection.items.front(), queryKind);
            if (title.empty()) title = groupingValue(collection.items.back(), queryKind);
        }
        auto row = std::make_shared<DViTunesCollectionData>();
        row->setTitle(std::move(title));
        // Being negative, this id makes loadSubcategories read the row's own collection instead of
        // querying the library.
        row->setIdentificator(-1);
        row->setIsFolder(true);
        row->setItemType(DVBrowserItemTypeMediaLibrary);
        row->setParentNode(parent);
        // Moved last, because the title was copied out of the collection above.
        row->setCollection(std::move(collection));
        out.push_back(std::move(row));
    }
    return out;
}

DVNodeList DVITunesSongViewModel::subcategoriesByData(const DVPlainTableCellData& node) const
{
    DVNodeList out;
    // A negative id alone does not prove the row's type, so a node of another class yields an
    // empty list.
    const auto* group = dynamic_cast<const DViTunesCollectionData*>(&node);
    if (group == nullptr) return out;
    for (const media::MusicItem& item : group->collection().items)
        if (auto row = songDataByMediaItem(item)) out.push_back(std::move(row));
    return out;
}

std::shared_ptr<DViTunesSongData> DVITunesSongViewModel::songDataByMediaItem(const media::MusicItem& item)
{
    // A song whose file has gone since the folder was indexed cannot be played or imported.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(item.path, ec)) return nullptr;
    auto row = DViTunesSongData::createWithTitle(item.title, item);
    row->setArtist(item.artist);
    row->setDuration(static_cast<float>(item.duration));
    return row;
}
