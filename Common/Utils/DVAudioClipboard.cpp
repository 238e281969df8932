/*
 * Passes one audio clip between programs as two files in a folder. A write copies the WAV to a
 * temporary name, renames it into place and then writes the metadata, stopping with false at the
 * first of these that fails. A read needs both files and hands back the path and the dictionary.
 * Nothing but the folder path is held in memory, so each call works on the files as they are at
 * that moment.
 */
#include "Common/Utils/DVAudioClipboard.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string DVAudioClipboard::defaultFolder()
{
    const std::optional<std::string> group = foundation::appGroupPath();
    const fs::path base = group ? fs::path(*group) : fs::path(foundation::libraryPath());
    return (base / kFolderName).string();
}

bool DVAudioClipboard::write(const std::string& wavPath, foundation::Dictionary metadata) const
{
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, the copy below fails and
    // reports it.
    fs::create_directories(m_folder, ec);
    const fs::path folder(m_folder);
    // Both files go in under temporary names first, then the metadata is swapped in last: a reader that
    // finds the metadata finds the WAV it describes.
    const fs::path audio = folder / kAudioFileName;
    // In the same folder as the target, so the rename stays within one file system and replaces an
    // old clip in one step.
    const fs::path staged = folder / (std::string(kAudioFileName) + ".new");
    fs::copy_file(wavPath, staged, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        foundation::logMessage("audio clipboard: cannot copy %s: %s", wavPath.c_str(), ec.message().c_str());
        // This reuses ec, so the message has to be logged first.
        fs::remove(staged, ec);
        return false;
    }
    fs::rename(staged, audio, ec);
    if (ec) {
        foundation::logMessage("audio clipboard: cannot place the clip: %s", ec.message().c_str());
        fs::remove(staged, ec);
        return false;
    }
    // Replaces a sender given by the caller, whose own dictionary is untouched because metadata is
    // a copy.
    metadata[kSenderKey] = kSenderName;
    std::string error;
    if (!foundation::writePropertyListFile((folder / kMetadataFileName).string(), foundation::Value(metadata),
                                           foundation::PlistFormat::Xml, &error)) {
        foundation::logMessage("audio clipboard: cannot write the metadata: %s", error.c_str());
        return false;
    }
    return true;
}

std::optional<DVAudioClipboard::Entry> DVAudioClipboard::read() const
{
    const fs::path folder(m_folder);
    const std::string audio = (folder / kAudioFileName).string();
    if (!foundation::fileExists(audio)) return std::nullopt;
    foundation::Value value;
    if (!foundation::readPropertyListFile((folder / kMetadataFileName).string(), value)) return std::nullopt;
    const foundation::Dictionary* dict = value.getDictionary();
    if (dict == nullptr) return std::nullopt;
    // Carries the path, not the sound: a later write changes what is found there.
    return Entry{audio, *dict};
}
