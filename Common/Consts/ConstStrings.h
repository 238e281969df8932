#pragma once
// The one place that knows where content lives: the sandbox folders, the roots of factory, user and
// first-generation content, the fixed folder and display names of the content tree, scratch files, and every
// file extension the system reads or writes. Created once, on the first sharedString() call, after the
// sandbox root is set; immutable afterwards, so any thread may read it without a lock.
//
// Absolute paths are composed from the sandbox (Documents, Library, tmp), the resources (bundle) folder and
// the optional shared folder of the first-generation application. The relative paths are relative to the
// user content root and are stored inside projects and content references.

#include <optional>
#include <string>
#include <vector>

class ConstStrings
{
public:
    // The shared instance, created on the first call (once, even when several threads ask at the same
    // time). Any thread.
    static ConstStrings& sharedString();
    // There is no other way to make one: this logs the refusal and returns nullptr.
    static ConstStrings* init();

    ConstStrings(const ConstStrings&) = delete;
    ConstStrings& operator=(const ConstStrings&) = delete;

    // Creates the folder when nothing is at the path, then tags it as a cache that backups skip
    // (a CACHEDIR.TAG file, the tag Linux backup tools honour). Failures are logged, not returned.
    static void setNoICloudBackupFlag(const std::string& path);

    // Roots.
    const std::string& mainBundlePath() const { return m_mainBundlePath; }
    const std::string& factoryContentPath() const { return m_factoryContentPath; }
    const std::string& documentsPath() const { return m_documentsPath; }
    const std::string& libraryPath() const { return m_libraryPath; }
    const std::string& tmpPath() const { return m_tmpPath; }
    const std::string& userContentPath() const { return m_userContentPath; }
    // nullopt when the shared folder of the first-generation application is absent.
    const std::optional<std::string>& appGroupLibraryPath() const { return m_appGroupLibraryPath; }
    const std::optional<std::string>& appGroupUserContentPath() const { return m_appGroupUserContentPath; }
    const std::string& appGroupIdentifier() const { return m_appGroupIdentifier; }

    // Folder and display names.
    const std::string& factoryLibraryFolderName() const { return m_factoryLibraryFolderName; }
    const std::string& factoryLibrary2FolderName() const { return m_factoryLibrary2FolderName; }
    const std::string& factoryLibraryDisplayFolderName() const { return m_factoryLibraryDisplayFolderName; }
    const std::string& userLibraryFolderName() const { return m_userLibraryFolderName; }
    const std::string& dval1LibraryName() const { return m_dval1LibraryName; }
    const std::string& dval2LibraryName() const { return m_dval2LibraryName; }
    const std::string& sampleFolderName() const { return m_sampleFolderName; }
    const std::string& userSampleFolderName() const { return m_userSampleFolderName; }
    const std::string& kitFolderName() const { return m_kitFolderName; }
    const std::string& soundFolderName() const { return m_soundFolderName; }
    const std::string& projectFolderName() const { return m_projectFolderName; }
    const std::string& unsavedRecordingsFolderName() const { return m_unsavedRecordingsFolderName; }
    const std::string& unsavedRecordingFolderNameDVal1Import() const
    {
        return m_unsavedRecordingFolderNameDVal1Import;
    }
    const std::string& allItemsMetadataObject() const { return m_allItemsMetadataObject; }
    const std::string& allKitsFolderName() const { return m_allKitsFolderName; }
    const std::string& allInstrumentsFolderName() const { return m_allInstrumentsFolderName; }
    const std::string& expansionsFolderName() const { return m_expansionsFolderName; }
    const std::string& favoritesFolderName() const { return m_favoritesFolderName; }

    // User library, absolute.
    const std::string& v2UserSamplePath() const { return m_v2UserSamplePath; }
    const std::string& userKitPath() const { return m_userKitPath; }
    const std::string& userSoundPath() const { return m_userSoundPath; }
    const std::string& userProjectPath() const { return m_userProjectPath; }
    const std::string& userSamplePath() const { return m_userSamplePath; }

    // Relative to the user content root.
    const std::string& userRecordingTracksPath() const { return m_userRecordingTracksPath; }
    const std::string& streamTrackPath() const { return m_streamTrackPath; }
    const std::string& unsavedRecordingsPath() const { return m_unsavedRecordingsPath; }
    const std::string& unsavedRecordingPathDVal1Import() const { return m_unsavedRecordingPathDVal1Import; }

    // Files and scratch folders.
    const std::string& metronomeFileName() const { return m_metronomeFileName; }
    const std::string& tmpProjectPath() const { return m_tmpProjectPath; }
    const std::string& tmpProjectFileName() const { return m_tmpProjectFileName; }
    const std::string& sampleEditTempPath() const { return m_sampleEditTempPath; }
    const std::string& samplePreviewTempPath() const { return m_samplePreviewTempPath; }
    const std::string& iTunesCachePath() const { return m_iTunesCachePath; }
    const std::string& appStoreFolderPath() const { return m_appStoreFolderPath; }
    const std::string& appStoreCache() const { return m_appStoreCache; }
    const std::string& testPath() const { return m_testPath; }
    const std::string& absFilePathToPasteBoardFile() const { return m_absFilePathToPasteBoardFile; }
    const std::string& pasteBoardUnzipFolder() const { return m_pasteBoardUnzipFolder; }
    // Four scratch files of recorded-audio streams, numbered 1 to 4.
    const std::vector<std::string>& tmpStreamTrackAbsPath() const { return m_tmpStreamTrackAbsPath; }

    // Factory content in the bundle: first generation ("Drumvale Library") and current ("Drumvale 2
    // Library").
    const std::string& factorySamplePath() const { return m_factorySamplePath; }
    const std::string& factoryKitPath() const { return m_factoryKitPath; }
    const std::string& factorySoundPath() const { return m_factorySoundPath; }
    const std::string& factoryProjectPath() const { return m_factoryProjectPath; }
    const std::string& factory2SamplePath() const { return m_factory2SamplePath; }
    const std::string& factory2KitPath() const { return m_factory2KitPath; }
    const std::string& factory2SoundPath() const { return m_factory2SoundPath; }
    const std::string& factory2ProjectPath() const { return m_factory2ProjectPath; }

    // File extensions, without the dot.
    const std::string& zipPathExt() const { return m_zipPathExt; }
    const std::string& wavPathExt() const { return m_wavPathExt; }
    const std::string& WAVPathExt() const { return m_WAVPathExt; }
    const std::string& aacPathExt() const { return m_aacPathExt; }
    const std::string& projectPathExtV2() const { return m_projectPathExtV2; }
    const std::string& kitPathExtV2() const { return m_kitPathExtV2; }
    const std::string& soundPathExtV2() const { return m_soundPathExtV2; }
    const std::string& projectPathExt() const { return m_projectPathExt; }
    const std::string& ProjectPathExt() const { return m_ProjectPathExt; }
    const std::string& kitPathExt() const { return m_kitPathExt; }
    const std::string& KitPathExt() const { return m_KitPathExt; }
    const std::string& soundPathExt() const { return m_soundPathExt; }
    const std::string& SoundPathExt() const { return m_SoundPathExt; }

    // The application id of the social-network app-events package: never filled.
    const std::optional<std::string>& socialAppID() const { return m_socialAppID; }

private:
    ConstStrings(); // initPrivate
    void setupICloudBackup();

    std::string m_mainBundlePath;
    std::string m_factoryContentPath;
    std::string m_documentsPath;
    std::string m_libraryPath;
    std::string m_tmpPath;
    std::string m_userContentPath;
    std::optional<std::string> m_appGroupLibraryPath;
    std::optional<std::string> m_appGroupUserContentPath;
    std::string m_appGroupIdentifier;

    std::string m_factoryLibraryFolderName;
    std::string m_factoryLibrary2FolderName;
    std::string m_factoryLibraryDisplayFolderName;
    std::string m_userLibraryFolderName;
    std::string m_dval1LibraryName;
    std::string m_dval2LibraryName;
    std::string m_sampleFolderName;
    std::string m_userSampleFolderName;
    std::string m_kitFolderName;
    std::string m_soundFolderName;
    std::string m_projectFolderName;
    std::string m_unsavedRecordingsFolderName;
    std::string m_unsavedRecordingFolderNameDVal1Import;
    std::string m_allItemsMetadataObject;
    std::string m_allKitsFolderName;
    std::string m_allInstrumentsFolderName;
    std::string m_expansionsFolderName;
    std::string m_favoritesFolderName;

    std::string m_v2UserSamplePath;
    std::string m_userKitPath;
    std::string m_userSoundPath;
    std::string m_userProjectPath;
    std::string m_userSamplePath;

    std::string m_userRecordingTracksPath;
    std::string m_streamTrackPath;
    std::string m_unsavedRecordingsPath;
    std::string m_unsavedRecordingPathDVal1Import;

    std::string m_metronomeFileName;
    std::string m_tmpProjectPath;
    std::string m_tmpProjectFileName;
    std::string m_sampleEditTempPath;
    std::string m_samplePreviewTempPath;
    std::string m_iTunesCachePath;
    std::string m_appStoreFolderPath;
    std::string m_appStoreCache;
    std::string m_testPath;
    std::string m_absFilePathToPasteBoardFile;
    std::string m_pasteBoardUnzipFolder;
    std::vector<std::string> m_tmpStreamTrackAbsPath;

    std::string m_factorySamplePath;
    std::string m_factoryKitPath;
    std::string m_factorySoundPath;
    std::string m_factoryProjectPath;
    std::string m_factory2SamplePath;
    std::string m_factory2KitPath;
    std::string m_factory2SoundPath;
    std::string m_factory2ProjectPath;

    std::string m_zipPathExt;
    std::string m_wavPathExt;
    std::string m_WAVPathExt;
    std::string m_aacPathExt;
    std::string m_projectPathExtV2;
    std::string m_kitPathExtV2;
    std::string m_soundPathExtV2;
    std::string m_projectPathExt;
    std::string m_ProjectPathExt;
    std::string m_kitPathExt;
    std::string m_KitPathExt;
    std::string m_soundPathExt;
    std::string m_SoundPathExt;

    std::optional<std::string> m_socialAppID;
};
