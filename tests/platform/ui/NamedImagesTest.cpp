// Every image name the program's code asks for must exist in the resources: this test reads the sources for
// literal names passed to the named-image calls and fails on each one the resources lack.
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

const char* const kSkippedFolders[] = {"tests", "build", ".git", "bench", "fuzz"};

std::set<std::string> requestedNames(const std::filesystem::path& root)
{
    // Image::named("X"), stretchableImageNamed("X"), imageNamed("X"), setImagesForAllStates("X") ...
    static const char* const kCalls[] = {"Image::named(", "ImageNamed(", "setImagesForAllStates("};
    std::set<std::string> names;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string leaf = it->path().filename().string();
        if (it->is_directory() && std::find(std::begin(kSkippedFolders), std::end(kSkippedFolders), leaf) !=
                                      std::end(kSkippedFolders)) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(it->path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (const char* callName : kCalls) {
            for (std::size_t at = s.find(callName); at != std::string::npos; at = s.find(callName, at + 1)) {
                std::size_t q = at + std::strlen(callName);
                while (q < s.size() && std::isspace(static_cast<unsigned char>(s[q]))) ++q;
                if (q >= s.size() || s[q] != '"') continue;
                const std::size_t close = s.find('"', q + 1);
                if (close != std::string::npos) names.insert(s.substr(q + 1, close - q - 1));
            }
        }
    }
    return names;
}

} // namespace

TEST(NamedImages, EveryRequestedNameExists)
{
    foundation::setResourcesPathOverride(std::string(DV_SOURCE_DIR) + "/resources");
    const std::set<std::string> names = requestedNames(DV_SOURCE_DIR);
    std::vector<std::string> missing;
    for (const std::string& n : names)
        if (!ui::Image::namedExists(n)) missing.push_back(n);
    foundation::setResourcesPathOverride(std::nullopt);
    EXPECT_TRUE(missing.empty()) << "images missing from resources/images: "
                                 << testing::PrintToString(missing);
}

TEST(NamedImages, TheScanFindsNamesInCalls)
{
    const std::filesystem::path dir = std::filesystem::path(foundation::sandboxRootPath()) / "scan";
    std::filesystem::create_directories(dir / "Common");
    std::ofstream(dir / "Common/Probe.cpp") << "auto a = ui::Image::named(\"OctaveSliderBkg\");\n"
                                               "auto b = stretchableImageNamed( \"bg_live_play\");\n"
                                               "auto c = other(\"NotAnImage\");\n";
    std::filesystem::create_directories(dir / "tests");
    std::ofstream(dir / "tests/T.cpp") << "ui::Image::named(\"FixtureOnly\");\n";
    EXPECT_EQ(requestedNames(dir), (std::set<std::string>{"OctaveSliderBkg", "bg_live_play"}));
}
