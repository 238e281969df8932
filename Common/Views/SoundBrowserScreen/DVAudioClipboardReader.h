#pragma once
// Offers the audio clipboard's clip (DVAudioClipboard, which the export's clipboard activity writes) and
// copies it into a working folder. A WAV named by the desktop clipboard's text (a path or a file URI) is
// offered too. Main thread.
#include "Common/Utils/DVAudioClipboard.h"

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

class DVAudioClipboardReader
{
public:
    static constexpr const char* kMetadataFile = DVAudioClipboard::kMetadataFileName;

    struct Clip
    {
        std::string path; // the WAV file in the clipboard folder (or named by the text)
        std::string name; // its display name
        foundation::Dictionary metadata;
    };

    explicit DVAudioClipboardReader(std::string folder = DVAudioClipboard::defaultFolder());
    const std::string& folder() const { return m_folder; }

    // The clip in the folder, or nothing when it holds none (or its metadata cannot be read).
    std::optional<Clip> clip() const;
    // A WAV file named by a text (an absolute path or a file:// URI); nothing for anything else.
    static std::optional<Clip> clipForText(const std::string& text);
    // Copies the clip's file into the working folder under a fresh name; the copy's path, or nothing when
    // the copy failed.
    static std::optional<std::string> copyInto(const Clip& clip, const std::string& workingFolder);

private:
    std::string m_folder;
};
