#pragma once

#include <cstdint>
#include <string>

// Where new recordings go and what they are called, unique WAV names in a folder, and folder creation.
// Main thread (the sample counter lives in the user defaults).
class FileHelper
{
public:
    // The absolute path of a new sample recording, "Sample N.wav" in the unsaved-recordings folder; the
    // path relative to the user content root goes to relativePath when given.
    static std::string getNewSamplingPath(std::string* relativePath = nullptr);
    // A new audio-track recording: "User Library/Audio Tracks/<UUID>.wav", relative to the user content root.
    static std::string getUniqueRecordingName();
    // The root audio-track stream paths are relative to.
    static std::string getStreamAbsRootDirectory();
    // A name whose WAV file does not exist in folder: the base name itself when free, else base +
    // separator + 1, 2, ... Base names longer than 44 characters are cut to 45 and trimmed.
    static std::string uniqueFileNameForBasicName(const std::string& baseName, const std::string& folder,
                                                  const std::string& separator);
    // The numbered search behind it. With tryBasic the plain base name is returned when free. The search
    // starts at *number (1 for 0 or 1, or without a number) and leaves the number used in *number.
    static std::string uniqueFileNameForBasicName(const std::string& baseName, const std::string& folder,
                                                  const std::string& separator, bool tryBasic,
                                                  std::uint64_t* number);
    static bool wavFileExistsWithName(const std::string& name, const std::string& folder);
    // Creates every folder of the path up to the first component with an extension; paths of fewer
    // than three components are left alone.
    static void createAllFoldersOfPath(const std::string& path);
    // Writes frames start..end-1 of a WAV file (64-bit frame positions) to a new WAV file; on failure the
    // reader's or writer's message goes to *error and no file is left.
    static bool writeSampleRegion(const std::string& sourcePath, const std::string& destinationPath,
                                  std::int64_t startFrame, std::int64_t endFrame, std::string* error);

    // Recordings this process named or took over from its own working copy, as paths relative to the
    // user content root. Unloading a never-saved project deletes only these.
    static void noteSessionRecording(const std::string& relativePath);
    static bool isSessionRecording(const std::string& relativePath);
};

// The free space of the volume holding the user's Documents.
class FileManagerHelper
{
public:
    static std::uint64_t getFreeDiskSpaceInBytes(); // 0 when the volume cannot be queried
    static double getFreeDiskSpaceInMB();           // decimal megabytes
    static double bytesToMB(std::uint64_t bytes) { return static_cast<double>(bytes) / 1000000.0; }
};

// Checks before recording.
class ProjectHelper
{
public:
    static constexpr int kBluetoothInputState = 4;
    // True when recording from the current input is allowed. A Bluetooth input (state 4) is refused with
    // the one-button alert "Warning" / "Microphone is disabled. ..." / "OK". Main thread.
    static bool assertBTRecordAvailability(int inputState);
};
