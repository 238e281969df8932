#pragma once
// Reads the audio clipboard: a folder under the shared application-group folder holding one WAV file and
// a metadata property list ("filetitle", "sender" and whatever else the copying side adds), and copies the
// clip into a working folder. A WAV named by the desktop clipboard's text (a path or a file URI) is offered
// too. Main thread.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

class DVAudioClipboardReader
{
public:
    static constexpr const char* kFolderName = "AudioClipboard";
    static constexpr const char* kMetadataFile = "metadata.plist";

    struct Clip
    {
        std::string path; // the WAV file in the clipboard folder (or named by the text)
        std::string name; // its display name
        foundation::Dictionary metadata;
    };

    // The application's clipboard folder: <shared group folder, else the library folder>/AudioClipboard.
    static std::string defaultFolder();

    explicit DVAudioClipboardReader(std::string folder = defaultFolder());
    const std::string& folder() const { return m_folder; }

    // The clip in the folder, or nothing when the folder holds no WAV file.
    std::optional<Clip> clip() const;
    // A WAV file named by a text (an absolute path or a file:// URI); nothing for anything else.
    static std::optional<Clip> clipForText(const std::string& text);
    // Copies the clip's file into the working folder under a fresh name; the copy's path, or nothing when
    // the copy failed.
    static std::optional<std::string> copyInto(const Clip& clip, const std::string& workingFolder);

private:
    std::string m_folder;
};
