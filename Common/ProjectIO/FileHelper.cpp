/*
 * Chooses names and places for recordings and does the small disk jobs around them. Sample names
 * come from a numbered search that asks the disk which WAV files exist and starts from a counter
 * kept in the user defaults, while track recordings get a GUID and need no search. The relative
 * path of each new sample recording also goes into a process-wide set, which later tells this
 * session's files from older ones. The free-space query, the Bluetooth check and the copying of a
 * frame range share no state with the naming.
 */
#include "Common/ProjectIO/FileHelper.h"

#include "Common/AudioIO/AudioFileIO.h"
#include "Common/AudioIO/CGuid.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/DVAlertService.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/UserDefaults.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sys/statvfs.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnsavedSampleCounterKey = "unsaved_sample_counter";
constexpr std::size_t kMaxBaseNameChars = 44;

std::string joinPath(const std::string& a, const std::string& b)
{
    // An empty first part gives b unchanged, so joining never turns a relative path into an
    // absolute one.
    if (a.empty()) return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

} // namespace

bool FileHelper::wavFileExistsWithName(const std::string& name, const std::string& folder)
{
    // The error_code overloads do not throw; a path that cannot be examined counts as not
    // existing, and so does a folder with that name. The extension is appended, not replaced, so
    // "Kick.1" keeps its ".1".
    std::error_code ec;
    const fs::path path = fs::path(folder) / (name + "." + ConstStrings::sharedString().wavPathExt());
    return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

std::string FileHelper::uniqueFileNameForBasicName(const std::string& baseName, const std::string& folder,
                                                   const std::string& separator, bool tryBasic,
                                                   std::uint64_t* number)
{
    // Returning the plain name leaves *number untouched; only the numbered search writes it.
    if (tryBasic && !wavFileExistsWithName(baseName, folder)) return baseName;
    std::uint64_t n = number != nullptr ? *number : 0;
    if (n < 1) n = 1;
    // With "Kick" and "Kick 1" on disk and a space as separator, the search tries 1, then returns
    // "Kick 2" and leaves 2 in *number. No file is created, so the name is free only until
    // somebody writes it.
    while (true) {
        const std::string candidate = baseName + separator + std::to_string(n);
        if (!wavFileExistsWithName(candidate, folder)) {
            if (number != nullptr) *number = n;
            return candidate;
        }
        ++n;
    }
}

std::string FileHelper::uniqueFileNameForBasicName(const std::string& baseName, const std::string& folder,
                                                   const std::string& separator)
{
    std::string base = baseName;
    // Characters, not bytes: a UTF-8 sequence is never split.
    if (foundation::utf8::codePointCount(base) > kMaxBaseNameChars)
        base = foundation::trimmed(foundation::utf8::prefix(base, kMaxBaseNameChars + 1));
    std::uint64_t number = 1;
    return uniqueFileNameForBasicName(base, folder, separator, true, &number);
}

std::string FileHelper::getNewSamplingPath(std::string* relativePath)
{
    const ConstStrings& strings = ConstStrings::sharedString();
    const std::string folder = joinPath(strings.userContentPath(), strings.unsavedRecordingsPath());
    std::error_code ec;
    fs::create_directories(folder, ec); // a failure shows when the recording is written

    foundation::UserDefaults& defaults = foundation::UserDefaults::standard();
    // Starts one past the last number used. With 4 stored and "Sample 5" already on disk, the
    // search returns "Sample 6" and 6 is stored, so the next call starts at 7 and numbers of
    // deleted recordings are not filled in again.
    std::uint64_t counter =
        static_cast<std::uint64_t>(defaults.integerForKey(kUnsavedSampleCounterKey, 0)) + 1;
    const std::string name = uniqueFileNameForBasicName("Sample", folder, " ", false, &counter);
    defaults.setInteger(kUnsavedSampleCounterKey, static_cast<std::int64_t>(counter));

    const std::string relative = joinPath(strings.unsavedRecordingsPath(), name + "." + strings.wavPathExt());
    if (relativePath != nullptr) *relativePath = relative;
    // Noted in its relative form, because isSessionRecording compares the strings exactly and an
    // absolute path would not match.
    noteSessionRecording(relative);
    return joinPath(strings.userContentPath(), relative);
}

namespace {
std::set<std::string>& sessionRecordings()
{
    // Built on first use, so it is ready even when called during static initialization.
    static std::set<std::string> recordings;
    return recordings;
}
} // namespace

void FileHelper::noteSessionRecording(const std::string& relativePath)
{
    sessionRecordings().insert(relativePath);
}

bool FileHelper::isSessionRecording(const std::string& relativePath)
{
    return sessionRecordings().count(relativePath) > 0;
}

std::string FileHelper::getUniqueRecordingName()
{
    // Uniqueness rests on the GUID alone; the disk is not asked and no folder is made here.
    const ConstStrings& strings = ConstStrings::sharedString();
    return joinPath(strings.userRecordingTracksPath(),
                    CGuid::GenerateNewValue().GetString() + "." + strings.wavPathExt());
}

std::string FileHelper::getStreamAbsRootDirectory()
{
    return ConstStrings::sharedString().userContentPath();
}

void FileHelper::createAllFoldersOfPath(const std::string& path)
{
    std::vector<std::string> parts;
    // A trailing slash yields an empty last component, which must not count towards the minimum of
    // three.
    for (const fs::path& part : fs::path(path))
        if (!part.empty()) parts.push_back(part.string());
    if (parts.size() < 3) return;
    fs::path current = parts[0];
    // For "/Music/Takes/a.wav" the parts are "/", "Music", "Takes" and "a.wav": two folders are
    // made and the loop stops at the file name. A failed step does not end the loop and is not
    // reported.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (fs::path(parts[i]).has_extension()) break;
        current /= parts[i];
        std::error_code ec;
        fs::create_directories(current, ec);
    }
}

std::uint64_t FileManagerHelper::getFreeDiskSpaceInBytes()
{
    // The volume that will hold Documents, also before the folder is made.
    struct statvfs info = {};
    fs::path path = foundation::documentsPath();
    // Climbs to the parent for as long as the path does not exist. Any other error, or having no
    // parent left to try, ends the loop with 0, so it cannot run forever.
    while (::statvfs(path.c_str(), &info) != 0) {
        if (errno != ENOENT || !path.has_relative_path()) return 0;
        path = path.parent_path();
    }
    // Counts the blocks open to ordinary processes, in units of the fragment size. Both factors
    // are widened first so the product is formed in 64 bits: 250000 blocks of 4096 bytes give
    // 1024000000 bytes, or 1024 MB.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

double FileManagerHelper::getFreeDiskSpaceInMB()
{
    return bytesToMB(getFreeDiskSpaceInBytes());
}

bool ProjectHelper::assertBTRecordAvailability(int inputState)
{
    if (inputState != kBluetoothInputState) return true;
    DVAlertService::raise("Warning",
                          "Microphone is disabled. The microphone is not available in conjunction with a "
                          "Bluetooth audio device.",
                          "OK");
    return false;
}

bool FileHelper::writeSampleRegion(const std::string& sourcePath, const std::string& destinationPath,
                                   std::int64_t startFrame, std::int64_t endFrame, std::string* error)
{
    // Catches the error text that the reader or writer reports through its delegate, since the
    // call itself returns only success or failure. The caller may pass null when it does not want
    // the text.
    struct Errors : AudioFileIODelegate
    {
        std::string* out;
        void didFailWithError(const AudioFileIOError& e) override
        {
            if (out) *out = e.localizedDescription;
        }
    } errors;
    errors.out = error;
    // Declared after errors and so destroyed before it; the delegate pointer stays valid for the
    // writer's whole life.
    AudioFileIO writer;
    writer.setDelegate(&errors);
    return writer.writeFrameRange(startFrame, endFrame, sourcePath, destinationPath);
}
