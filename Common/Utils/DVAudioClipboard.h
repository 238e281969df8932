#pragma once
// The audio clipboard shared between programs: a folder (under the shared app-group folder when there is
// one, else under Library) holding one WAV file and a property list of its metadata ("filetitle",
// "sender", and the copying screen's musical keys). A copy replaces the previous one; readers see either
// the old pair or the new one, never a WAV without its metadata. Main thread; not for the render thread.
#include "platform/foundation/Value.h"

#include <optional>
#include <string>

class DVAudioClipboard
{
public:
    static constexpr const char* kFolderName = "AudioClipboard";
    static constexpr const char* kAudioFileName = "clip.wav";
    static constexpr const char* kMetadataFileName = "metadata.plist";
    static constexpr const char* kTitleKey = "filetitle";
    static constexpr const char* kSenderKey = "sender";
    static constexpr const char* kSenderName = "Drumvale";

    struct Entry
    {
        std::string audioPath;
        foundation::Dictionary metadata;
    };

    // The clipboard folder of this machine.
    static std::string defaultFolder();

    explicit DVAudioClipboard(std::string folder = defaultFolder()) : m_folder(std::move(folder)) {}

    const std::string& folder() const { return m_folder; }

    // Copies the WAV file and writes the metadata with "sender" set to this program. False (and the
    // previous clip kept) when the file cannot be read or the folder cannot be written.
    bool write(const std::string& wavPath, foundation::Dictionary metadata) const;
    // The clip, or nullopt when there is none or its metadata cannot be read.
    std::optional<Entry> read() const;

private:
    std::string m_folder;
};
