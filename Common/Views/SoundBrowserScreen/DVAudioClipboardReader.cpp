#include "Common/Views/SoundBrowserScreen/DVAudioClipboardReader.h"

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Uuid.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool isWav(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".wav";
}

} // namespace

std::string DVAudioClipboardReader::defaultFolder()
{
    const ConstStrings& strings = ConstStrings::sharedString();
    const std::string root = strings.appGroupLibraryPath().value_or(strings.libraryPath());
    return (fs::path(root) / kFolderName).string();
}

DVAudioClipboardReader::DVAudioClipboardReader(std::string folder) : m_folder(std::move(folder)) {}

std::optional<DVAudioClipboardReader::Clip> DVAudioClipboardReader::clip() const
{
    std::error_code error;
    std::optional<fs::path> wav;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && isWav(it->path()) && (!wav || it->path() < *wav)) wav = it->path();
    }
    if (!wav) return std::nullopt;
    Clip clip;
    clip.path = wav->string();
    clip.name = wav->stem().string();
    foundation::Value plist;
    if (foundation::readPropertyListFile((fs::path(m_folder) / kMetadataFile).string(), plist)) {
        if (const foundation::Dictionary* dict = plist.getDictionary()) clip.metadata = *dict;
    }
    if (const foundation::Value* title = clip.metadata.find("filetitle")) {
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
    constexpr std::string_view kFile = "file://";
    if (path.rfind(kFile, 0) == 0) path = path.substr(kFile.size());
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
    fs::create_directories(workingFolder, error);
    const fs::path target = fs::path(workingFolder) / ("pasted-" + foundation::makeUuidString() + ".wav");
    if (!fs::copy_file(clip.path, target, fs::copy_options::overwrite_existing, error) || error)
        return std::nullopt;
    return target.string();
}
