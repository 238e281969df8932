/*
 * Turns folders on disk into lists of relative paths and keeps a cached list of pack folder names.
 * The scans build a prefix, hand it to walkFolder so that each reported path already begins with
 * it, and filter entries in a callback; the count methods run those same scans and add up the list
 * sizes. Scans keep no state in the object, so only the name cache, the refresh flag and the
 * condition pointer are shared between threads. reloadData fills the cache, and until it has run
 * the cached list is empty.
 */
#include "Common/Core/CoreData/FileParser.h"

#include "Common/Consts/ConstStrings.h"
#include "Common/Utils/LibraryFileNames.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FolderWalk.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/TextUtils.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;
using foundation::isDotEntry;
using foundation::WalkEntry;
using foundation::walkFolder;

namespace {

bool isReadableFolder(const fs::path& path)
{
    // The error_code overload reports failure without throwing. A missing path, a path that is not
    // a folder and a folder without read permission all set ec and so answer false; an empty
    // readable folder answers true.
    std::error_code ec;
    fs::directory_iterator probe(path, ec);
    return !ec;
}

std::string joined(std::string_view a, std::string_view b)
{
    return foundation::appendingPathComponent(a, b);
}

} // namespace

FileParser& FileParser::instance()
{
    // Never deleted, so the task queued by updateData can hold a plain this pointer without the
    // object going away under it.
    static FileParser* shared = new FileParser(); // lives for the whole process
    return *shared;
}

FileParser* FileParser::init()
{
    foundation::logString("this is a singleton");
    return nullptr;
}

void FileParser::releaseInstance()
{
    // Only the cached names go. The object and its condition pointer stay, and a later reloadData
    // fills the list again.
    FileParser& shared = instance();
    std::lock_guard lock(shared.m_namesMutex);
    shared.m_arrayExPackNames.clear();
}

FileParser::FileParser() : constStrings_(&ConstStrings::sharedString()) {}

// ---- Pack names

void FileParser::reloadData()
{
    // Read once, so the mutex locked here and the condition notified at the end belong to the same
    // object even if setDataCondition swaps the pointer meanwhile.
    DataCondition* condition = m_dataCondition.load();
    std::unique_lock<std::mutex> guard;
    if (condition != nullptr) guard = std::unique_lock(condition->mutex);
    m_isDataRefreshing = true;
    // The disk is read before m_namesMutex is taken, so callers of expansionPackNames wait only
    // for the move below. Locks are taken in the order condition mutex, then names mutex; taking
    // them the other way round elsewhere could deadlock.
    std::vector<std::string> names = getExpansionPackNames();
    {
        std::lock_guard lock(m_namesMutex);
        m_arrayExPackNames = std::move(names);
    }
    // Cleared while the condition's mutex, if there is one, is still held. A waiter that tests the
    // flag under that mutex therefore cannot miss the notification, and it resumes once guard
    // unlocks on return.
    m_isDataRefreshing = false;
    if (condition != nullptr) condition->condition.notify_all();
}

void FileParser::updateData()
{
    foundation::dispatch::globalQueue(foundation::dispatch::Priority::Background).async([this] {
        reloadData();
    });
}

std::vector<std::string> FileParser::getExpansionPackNames() const
{
    // Only the top level can hold a name, so the walk does not descend.
    std::vector<std::string> names;
    for (std::string& name : foundation::folderEntryNames(constStrings_->userContentPath())) {
        if (name == constStrings_->userLibraryFolderName() || name == ".DS_Store" ||
            name == constStrings_->factoryLibraryFolderName() ||
            name == constStrings_->factoryLibrary2FolderName())
            continue;
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> FileParser::expansionPackNames() const
{
    std::lock_guard lock(m_namesMutex);
    // Returns a copy made under the lock, so the caller can iterate it while a refresh replaces
    // the list.
    return m_arrayExPackNames;
}

void FileParser::setDataCondition(DataCondition* condition)
{
    m_dataCondition = condition;
}

FileParser::DataCondition* FileParser::dataCondition() const
{
    return m_dataCondition.load();
}

// ---- Scans

bool FileParser::hasContentExtension(std::string_view name) const
{
    // A lower-cased copy is compared, so "Kick.WAV" matches as "wav". Only A to Z are folded,
    // which keeps the result independent of the locale.
    std::string ext = foundation::pathExtension(name);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const ConstStrings& s = *constStrings_;
    return ext == s.soundPathExt() || ext == s.soundPathExtV2() || ext == s.kitPathExt() ||
           ext == s.kitPathExtV2() || ext == s.wavPathExt() || ext == s.aacPathExt();
}

std::vector<std::vector<std::string>> FileParser::createUserDataForFolder(std::string_view folder,
                                                                          std::string_view rootPath,
                                                                          std::string* enumPath,
                                                                          bool* complete) const
{
    const std::string library = joined(rootPath, constStrings_->userLibraryFolderName());
    const std::string walked = joined(library, folder);
    if (enumPath != nullptr) *enumPath = walked;

    std::vector<std::string> paths;
    // Each pair holds the index the entry is about to get in paths: with two entries already
    // listed, the third is noted as 2 just before it is pushed. Renaming waits until the walk is
    // over, so folders do not change while they are being read.
    std::vector<std::pair<std::size_t, std::string>> misnamed; // files whose names are not UTF-8
    const std::string prefix = joined(constStrings_->userLibraryFolderName(), folder);
    const bool walkedAll = walkFolder(walked, prefix, [&](const WalkEntry& e) {
        if (isDotEntry(e.name)) return;
        if (e.isRegularFile && !foundation::utf8::isValid(e.name))
            misnamed.emplace_back(paths.size(), e.name);
        paths.push_back(e.relative);
    });
    // A missing scanned folder does not make the walk fail, so the library folder is probed
    // separately to tell "nothing there" from "library not reachable".
    if (complete != nullptr) *complete = walkedAll && isReadableFolder(library);
    // Projects and kits refer to samples in UTF-8 documents, which cannot spell such a name: a file copied
    // into the library by hand or by an older version takes the UTF-8 form of its name, as an imported
    // one does, and is listed under it. The first generation's library belongs to that application and
    // keeps its names.
    if (rootPath == constStrings_->userContentPath())
        for (const auto& [at, name] : misnamed) {
            std::string& relative = paths[at];
            // The relative path ends with the raw name, so cutting its byte length leaves the
            // parent with its slash: "User Library/Samples/a.wav" less 5 bytes gives "User
            // Library/Samples/".
            const std::string parent = relative.substr(0, relative.size() - name.size());
            const std::string renamed = libraryfilenames::renameToUtf8Name(joined(rootPath, parent), name);
            // An empty result leaves the entry listed under its old name. A renamed entry keeps
            // its position, so the list is not sorted again.
            if (!renamed.empty()) relative = parent + renamed;
        }

    std::vector<std::vector<std::string>> result;
    result.push_back(std::move(paths));
    return result;
}

std::vector<std::vector<std::string>>
FileParser::createUserDataForFolder(std::string_view folder, std::string* enumPath, bool* complete) const
{
    return createUserDataForFolder(folder, constStrings_->userContentPath(), enumPath, complete);
}

std::vector<std::vector<std::string>> FileParser::createLegacyUserDataForFolder(std::string_view folder,
                                                                                std::string* enumPath,
                                                                                bool* complete) const
{
    const auto& root = constStrings_->appGroupUserContentPath();
    if (!root) {
        if (enumPath != nullptr) enumPath->clear();
        if (complete != nullptr) *complete = false;
        // One empty inner list, the same shape as a normal result, so callers can loop over it
        // without a special case.
        return {std::vector<std::string>{}};
    }
    return createUserDataForFolder(folder, *root, enumPath, complete);
}

std::vector<std::string> FileParser::createFactoryDataForFolder(std::string_view folder,
                                                                std::string_view factoryLibraryFolder,
                                                                std::string* enumPath) const
{
    const std::string prefix = joined(factoryLibraryFolder, folder);
    std::vector<std::string> paths;
    const auto keep = [&](const WalkEntry& e) {
        if (!isDotEntry(e.name) && hasContentExtension(e.name)) paths.push_back(e.relative);
    };
    // Both walks use the same prefix and append to one list, so a path does not tell which of the
    // two roots it came from.
    walkFolder(joined(constStrings_->userContentPath(), prefix), prefix, keep);
    const std::string bundleFolder = joined(constStrings_->factoryContentPath(), prefix);
    walkFolder(bundleFolder, prefix, keep);
    if (enumPath != nullptr) *enumPath = bundleFolder;
    return paths;
}

std::vector<std::string> FileParser::createExPackDataForFolder(std::string_view folder,
                                                               std::string_view exPackName,
                                                               std::optional<std::string>& enumPath) const
{
    // Copied before enumPath is overwritten below. With enumPath "Funk Library" and folder "Kits"
    // the prefix is "Funk Library/Kits"; with nullopt the pack name takes the first place.
    const std::string root = enumPath ? *enumPath : std::string(exPackName);
    const std::string prefix = joined(root, folder);
    const std::string walked = joined(constStrings_->userContentPath(), prefix);
    std::vector<std::string> paths;
    walkFolder(walked, prefix, [&](const WalkEntry& e) {
        if (!e.name.empty() && !isDotEntry(e.name) && hasContentExtension(e.name))
            paths.push_back(e.relative);
    });
    enumPath = walked;
    return paths;
}

// ---- Counts

std::uint64_t FileParser::countFileTypes(const std::vector<std::string>& folders,
                                         const std::vector<std::string>& factoryLibraries) const
{
    // Each library is scanned for each folder, so 2 libraries and 3 folders make 6 scans.
    std::uint64_t count = 0;
    for (const std::string& library : factoryLibraries)
        for (const std::string& folder : folders) count += createFactoryDataForFolder(folder, library).size();
    return count;
}

std::uint64_t FileParser::countUserFileTypes(const std::vector<std::string>& folders) const
{
    // Counts folders and files of other types too, since the user scan filters out only dot
    // entries. It is also a real scan, so misnamed files can be renamed on disk while counting.
    std::uint64_t count = 0;
    for (const std::string& folder : folders)
        for (const auto& list : createUserDataForFolder(folder)) count += list.size();
    return count;
}

std::uint64_t FileParser::countLegacyTypes(const std::vector<std::string>& folders) const
{
    std::uint64_t count = 0;
    for (const std::string& folder : folders)
        for (const auto& list : createLegacyUserDataForFolder(folder)) count += list.size();
    return count;
}

std::uint64_t FileParser::countExpansionFileTypes(const std::vector<std::string>& folders,
                                                  std::string_view expansionName,
                                                  const std::optional<std::string>& root) const
{
    std::uint64_t count = 0;
    for (const std::string& folder : folders) {
        // A fresh copy for each folder, because the scan replaces it with the walked path, which
        // would otherwise serve as the root of the next scan.
        std::optional<std::string> enumPath = root;
        count += createExPackDataForFolder(folder, expansionName, enumPath).size();
    }
    return count;
}
