#pragma once
// The content scanner: lists the kit, instrument and sample files of one content folder at a time as paths
// relative to a content root, counts them for the content database's progress display, and keeps the list of
// installed sound-pack folders.
//
// Relative paths use "/" and begin with the top folder below the scanned root ("User Library", a factory
// library folder, or a pack's root folder), so they are the content database's rel_path values as they
// stand. Walks list a folder before its contents and the entries of each folder in byte order of their
// names (the same on every file system), and never follow symbolic links into other folders. A missing
// folder gives an empty result.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConstStrings;

class FileParser
{
public:
    // The condition an owner may hand to the scanner: reloadData holds its mutex while it rebuilds the pack
    // names and notifies it when done, so readers can wait for a refresh to end.
    struct DataCondition
    {
        std::mutex mutex;
        std::condition_variable condition;
    };

    // The shared scanner, created on the first call. any thread
    static FileParser& instance();
    // There is no other way to make one: logs "this is a singleton" and returns nullptr (a refusal that
    // callers can test, rather than stopping the program).
    static FileParser* init();
    // Forgets the pack names (the application closes). main thread
    static void releaseInstance();

    FileParser(const FileParser&) = delete;
    FileParser& operator=(const FileParser&) = delete;

    // ---- Sound-pack folder names ----

    // Rebuilds the cached pack names from the user content root, inside the data condition when one is set.
    // any thread
    void reloadData();
    // reloadData on a background-priority global queue. any thread
    void updateData();
    // The top-level entries of the user content root other than the user library, the two factory library
    // folders and ".DS_Store", in enumeration order (files too: entries are not tested for being folders).
    // any thread
    std::vector<std::string> getExpansionPackNames() const;
    // The names of the last reloadData; empty before the first. any thread
    std::vector<std::string> expansionPackNames() const;
    bool isDataRefreshing() const { return m_isDataRefreshing.load(); }
    // Not owned; nullptr runs the refresh unguarded. The condition must outlive its use here. any thread
    void setDataCondition(DataCondition* condition);
    DataCondition* dataCondition() const;

    // ---- Folder scans (no state; any thread) ----
    //
    // complete, when given, answers whether the listing can be trusted to show everything that is there:
    // false when the scanned folder's parent (the library folder) is not a readable folder, or when a folder
    // at or below the scanned one exists but cannot be read. A missing scanned folder below a readable
    // library folder is a complete, empty listing.

    // Every entry below rootPath/"User Library"/folder that is not a dot entry (files and folders), as one
    // list inside the result: "User Library"/folder/entry. enumPath receives the walked folder.
    std::vector<std::vector<std::string>> createUserDataForFolder(std::string_view folder,
                                                                  std::string_view rootPath,
                                                                  std::string* enumPath = nullptr,
                                                                  bool* complete = nullptr) const;
    // The same below the user content root. A file there whose name is not UTF-8 (copied in by hand or by
    // an older version) is first renamed to the UTF-8 form of its name, or the next free name when a
    // different file has that form (libraryfilenames::renameToUtf8Name), and listed under it.
    std::vector<std::vector<std::string>> createUserDataForFolder(std::string_view folder,
                                                                  std::string* enumPath = nullptr,
                                                                  bool* complete = nullptr) const;
    // The same below the first-generation application's user content; empty (and incomplete) when that
    // folder is absent on this machine.
    std::vector<std::vector<std::string>> createLegacyUserDataForFolder(std::string_view folder,
                                                                        std::string* enumPath = nullptr,
                                                                        bool* complete = nullptr) const;
    // The content files below library/folder of the user content root, then of the bundle, as
    // library/folder/entry (a file present in both is listed twice). enumPath receives the bundle folder.
    std::vector<std::string> createFactoryDataForFolder(std::string_view folder,
                                                        std::string_view factoryLibraryFolder,
                                                        std::string* enumPath = nullptr) const;
    // The content files below root/folder of the user content root, as root/folder/entry. enumPath is in
    // and out: on input the pack's root folder name (nullopt: the pack name serves as the root), on output
    // the walked folder.
    std::vector<std::string> createExPackDataForFolder(std::string_view folder, std::string_view exPackName,
                                                       std::optional<std::string>& enumPath) const;

    // ---- Counts: the sizes of the matching scans, summed (any thread) ----

    std::uint64_t countFileTypes(const std::vector<std::string>& folders,
                                 const std::vector<std::string>& factoryLibraries) const;
    std::uint64_t countUserFileTypes(const std::vector<std::string>& folders) const;
    std::uint64_t countLegacyTypes(const std::vector<std::string>& folders) const;
    std::uint64_t countExpansionFileTypes(const std::vector<std::string>& folders,
                                          std::string_view expansionName,
                                          const std::optional<std::string>& root) const;

    // The six content extensions ("dvsnd", "dvlsnd", "dvgrp", "dvlgrp", "wav", "m4a"), compared with the
    // lower-cased extension of the entry.
    bool hasContentExtension(std::string_view name) const;

private:
    FileParser(); // clears the state and takes the shared ConstStrings

    const ConstStrings* constStrings_;
    mutable std::mutex m_namesMutex;
    std::vector<std::string> m_arrayExPackNames;
    std::atomic<bool> m_isDataRefreshing{false};
    std::atomic<DataCondition*> m_dataCondition{nullptr};
};
