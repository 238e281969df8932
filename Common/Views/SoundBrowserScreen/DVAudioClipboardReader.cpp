/*
 * Finds a WAV file to offer for pasting and copies it under a new name. clip() takes it from the
 * audio clipboard's folder and clipForText() from a piece of text; both return the same Clip,
 * though only the first fills in metadata. copyInto() accepts either kind, and failures come back
 * as an empty optional.
 */
#include "Common/Views/SoundBrowserScreen/DVAudioClipboardReader.h"

#include "platform/foundation/Url.h"
#include "platform/foundation/Uuid.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool isWav(const fs::path& path)
{
    std::string ext = path.extension().string();
    // The cast to unsigned char matters because std::tolower is undefined for negative char
    // values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".wav";
}

} // namespace

DVAudioClipboardReader::DVAudioClipboardReader(std::string folder) : m_folder(std::move(folder)) {}

std::optional<DVAudioClipboardReader::Clip> DVAudioClipboardReader::clip() const
{
    const std::optional<DVAudioClipboard::Entry> entry = DVAudioClipboard(m_folder).read();
    if (!entry) return std::nullopt;
    Clip clip;
    clip.path = entry->audioPath;
    clip.name = fs::path(entry->audioPath).stem().string();
    clip.metadata = entry->metadata;
    // A non-empty title replaces the name taken from the file. Both lose their extension, so
    // "Loop.wav" is shown as "Loop".
    if (const foundation::Value* title = clip.metadata.find(DVAudioClipboard::kTitleKey)) {
        const std::string text = title->stringOr("");
        if (!text.empty()) clip.name = fs::path(text).stem().string();
    }
    return clip;
}

std::optional<DVAudioClipboardReader::Clip> DVAudioClipboardReader::clipForText(const std::string& text)
{
    std::string path = text;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r' || path.back() == ' '))
        path.pop_back();
    // A file URL is percent-encoded ("file:///home/me/My%20Loop.wav"); a broken escape or an encoded NUL
    // names no file.
    constexpr std::string_view kFile = "file://";
    constexpr std::string_view kLocalHost = "localhost";
    if (path.rfind(kFile, 0) == 0) {
        std::string_view rest = std::string_view(path).substr(kFile.size());
        if (rest.rfind(kLocalHost, 0) == 0) rest.remove_prefix(kLocalHost.size());
        const std::optional<std::string> decoded = foundation::percentDecode(rest);
        if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
        path = *decoded;
    }
    if (path.empty() || path.front() != '/' || !isWav(path)) return std::nullopt;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    Clip clip;
    clip.path = path;
    clip.name = fs::path(path).stem().string();
    return clip;
}

std::optional<std::string> DVAudioClipboardReader::copyInto(const Clip& clip,
                                                            const std::string& workingFolder)
{
    std::error_code error;
    // The result is not tested here: if the folder cannot be made, copy_file() fails and reports
    // it through the same error variable.
    fs::create_directories(workingFolder, error);
    const fs::path target = fs::path(workingFolder) / ("pasted-" + foundation::makeUuidString() + ".wav");
    if (!fs::copy_file(clip.path, target, fs::copy_options::overwrite_existing, error) || error)
        return std::nullopt;
    return target.string();
}
