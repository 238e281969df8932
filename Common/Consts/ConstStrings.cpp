/*
 * Composes the paths, folder names and file extensions once, in the constructor, which
 * sharedString() runs on first use. The constructor works in layers: it asks foundation for the
 * root folders, sets the fixed names, then joins both into paths. A member must therefore be
 * assigned before the first line that reads it, since a std::string read too early is merely empty
 * and gives a wrong path without an error. The last step creates and tags the AppStoreCache
 * folder, so the first call also touches the disk.
 */
#include "Common/Consts/ConstStrings.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"

#include <string_view>

namespace {

using foundation::appendingPathComponent;

// The reverse-domain identifier of the folder shared with the first-generation application.
constexpr const char* kAppGroupIdentifier = "group.com.drumvale.shared";

// Cache Directory Tagging: backup tools (tar --exclude-caches, borg, restic) skip a folder holding this file.
constexpr const char* kCacheDirTagName = "CACHEDIR.TAG";
// Tools recognise the tag by the first bytes of the file, so the signature line must stay first
// and unchanged; the text after it is free.
constexpr std::string_view kCacheDirTag = "Signature: 8a477f597d28d172789f06886806bc55\n"
                                          "# This folder is a cache of Drumvale; backups may skip it.\n";

// Appends the parts from left to right, so "/u" with "User Library" and "Kits" becomes "/u/User
// Library/Kits". With no parts the base comes back as it is.
std::string join(const std::string& base, std::initializer_list<std::string_view> parts)
{
    std::string path = base;
    for (std::string_view p : parts) path = appendingPathComponent(path, p);
    return path;
}

} // namespace

ConstStrings& ConstStrings::sharedString()
{
    static ConstStrings instance; // a function-local static is initialised once, thread-safely
    return instance;
}

ConstStrings* ConstStrings::init()
{
    foundation::logMessage("ConstStrings is a singleton.  Use +sharedPath.");
    return nullptr;
}

ConstStrings::ConstStrings()
{
    m_mainBundlePath = foundation::resourcesPath();
    m_factoryContentPath = m_mainBundlePath;
    m_documentsPath = foundation::documentsPath();
    m_libraryPath = foundation::libraryPath();
    m_tmpPath = foundation::tmpPath();
    m_userContentPath = appendingPathComponent(m_libraryPath, "Drumvale");
    m_appGroupIdentifier = kAppGroupIdentifier;
    // Without the shared folder both optionals stay nullopt, so a reader must test them before
    // use.
    m_appGroupLibraryPath = foundation::appGroupPath();
    if (m_appGroupLibraryPath)
        m_appGroupUserContentPath = appendingPathComponent(*m_appGroupLibraryPath, "Drumvale");

    m_factoryLibraryFolderName = "Drumvale Library";
    m_factoryLibrary2FolderName = "Drumvale 2 Library";
    // Only the display name carries the 1; the factory paths below are built from "Drumvale
    // Library", the folder name on disk.
    m_factoryLibraryDisplayFolderName = "Drumvale 1 Library";
    m_userLibraryFolderName = "User Library";
    m_dval1LibraryName = "Drumvale 1 User Library";
    m_dval2LibraryName = "Drumvale 2 User Library";
    m_sampleFolderName = "Samples";
    m_userSampleFolderName = "My Samples";
    m_kitFolderName = "Kits";
    m_soundFolderName = "Instruments";
    m_projectFolderName = "Projects";
    m_unsavedRecordingsFolderName = "Unsaved Recordings";
    m_unsavedRecordingFolderNameDVal1Import = "Unsaved Recording";
    m_allItemsMetadataObject = "All";
    m_allKitsFolderName = "All Kits";
    m_allInstrumentsFolderName = "All Instruments";
    m_expansionsFolderName = "Expansions";
    m_favoritesFolderName = "Favorites";

    // The two sample paths differ in their last folder: this one ends in "My Samples",
    // m_userSamplePath in "Samples".
    m_v2UserSamplePath = join(m_userContentPath, {m_userLibraryFolderName, m_userSampleFolderName});
    m_userKitPath = join(m_userContentPath, {m_userLibraryFolderName, m_kitFolderName});
    m_userSoundPath = join(m_userContentPath, {m_userLibraryFolderName, m_soundFolderName});
    m_userProjectPath = join(m_userContentPath, {m_userLibraryFolderName, m_projectFolderName});
    m_userSamplePath = join(m_userContentPath, {m_userLibraryFolderName, m_sampleFolderName});

    // These four start at the user library folder name rather than at m_userContentPath, which
    // keeps them relative; to open a file the user content root must be put in front, as the
    // TMPAudioTrack loop does.
    m_userRecordingTracksPath = appendingPathComponent(m_userLibraryFolderName, "Audio Tracks");
    m_streamTrackPath = appendingPathComponent(m_userLibraryFolderName, "Audio Tracks");
    m_unsavedRecordingsPath = appendingPathComponent(m_userLibraryFolderName, m_unsavedRecordingsFolderName);
    m_unsavedRecordingPathDVal1Import =
        appendingPathComponent(m_userLibraryFolderName, m_unsavedRecordingFolderNameDVal1Import);

    m_zipPathExt = "zip";
    m_wavPathExt = "wav";
    m_WAVPathExt = "WAV";
    m_aacPathExt = "m4a";
    m_projectPathExtV2 = "dvlprj";
    m_kitPathExtV2 = "dvlgrp";
    m_soundPathExtV2 = "dvlsnd";
    // The remaining extensions come in pairs that differ only in the case of the V, so a
    // case-sensitive comparison with one misses the other.
    m_projectPathExt = "dvprj";
    m_ProjectPathExt = "dVprj";
    m_kitPathExt = "dvgrp";
    m_KitPathExt = "dVgrp";
    m_soundPathExt = "dvsnd";
    m_SoundPathExt = "dVsnd";

    m_metronomeFileName = appendingPathComponent(m_mainBundlePath, "MetronomeTick.wav");
    m_tmpProjectPath = appendingPathComponent(m_libraryPath, "TmpProject");
    m_tmpProjectFileName = appendingPathComponent(m_tmpProjectPath, "tmpProject.dvlprj");
    m_sampleEditTempPath = appendingPathComponent(m_tmpPath, "tempSample.wav");
    m_samplePreviewTempPath = appendingPathComponent(m_tmpPath, "tempPreviewSample.wav");
    m_iTunesCachePath = appendingPathComponent(m_tmpPath, "iTunesCache");
    m_appStoreFolderPath = appendingPathComponent(m_tmpPath, "AppStoreDownload");
    m_appStoreCache = appendingPathComponent(m_libraryPath, "AppStoreCache");
    m_testPath = appendingPathComponent(m_tmpPath, "index.xml");
    m_absFilePathToPasteBoardFile = appendingPathComponent(m_tmpPath, "TheUserLibrary.zip");
    m_pasteBoardUnzipFolder = appendingPathComponent(m_tmpPath, "PasteBoardUnzip");
    // The track folder is relative, so the user content root goes in front; i = 1 gives "User
    // Library/Audio Tracks/TMPAudioTrack1.wav" below that root, stored at index 0.
    for (int i = 1; i <= 4; ++i)
        m_tmpStreamTrackAbsPath.push_back(m_userContentPath + "/" + m_streamTrackPath + "/TMPAudioTrack" +
                                          std::to_string(i) + ".wav");

    const std::string factory1 = appendingPathComponent(m_mainBundlePath, m_factoryLibraryFolderName);
    m_factorySamplePath = appendingPathComponent(factory1, m_sampleFolderName);
    m_factoryKitPath = appendingPathComponent(factory1, m_kitFolderName);
    m_factorySoundPath = appendingPathComponent(factory1, m_soundFolderName);
    m_factoryProjectPath = appendingPathComponent(factory1, m_projectFolderName);
    const std::string factory2 = appendingPathComponent(m_mainBundlePath, m_factoryLibrary2FolderName);
    m_factory2SamplePath = appendingPathComponent(factory2, m_sampleFolderName);
    m_factory2KitPath = appendingPathComponent(factory2, m_kitFolderName);
    m_factory2SoundPath = appendingPathComponent(factory2, m_soundFolderName);
    m_factory2ProjectPath = appendingPathComponent(factory2, m_projectFolderName);

    // Must come after m_appStoreCache is set. Nothing called from here may use sharedString(),
    // because its static is still being initialised and re-entering it is undefined behaviour.
    setupICloudBackup();
}

void ConstStrings::setupICloudBackup()
{
    setNoICloudBackupFlag(m_appStoreCache);
}

void ConstStrings::setNoICloudBackupFlag(const std::string& path)
{
    if (!foundation::fileExists(path)) {
        std::string error;
        if (!foundation::createDirectories(path, &error)) {
            foundation::logMessage("Error: Unable to create directory: %s", error.c_str());
        }
    }
    const std::string tag = appendingPathComponent(path, kCacheDirTagName);
    // An existing tag is kept whatever it contains, so later launches do not rewrite it, and a
    // changed kCacheDirTag does not reach folders already tagged.
    if (foundation::fileExists(tag)) return;
    std::string error;
    if (!foundation::writeFileAtomically(tag, kCacheDirTag, &error))
        foundation::logMessage("Error: Unable to exclude directory from backup: %s", error.c_str());
}
