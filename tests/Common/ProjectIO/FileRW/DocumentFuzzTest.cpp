#include "fuzz/ProjectDocumentInput.h"
#include "tests/Common/ProjectIO/FileRW/DocumentFixture.h"

#include <gtest/gtest.h>

#include <random>

using DocumentFuzz = DocumentTest;

namespace {

// Texts that reach the edges of every check: extreme numbers, paths out of the root, broken UTF-8.
const char* const kHostile[] = {
    "-2147483648", "2147483647",  "4294967296",       "nan", "-inf",       "1e39", "-1",
    "../../x",     "/etc/passwd", "\xC0\xAE\xC0\xAE", "",    "0x7fffffff", "99999"};

std::string mutate(std::string text, std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind(0, 5);
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits && !text.empty(); ++i) {
        const std::size_t at = rng() % text.size();
        switch (kind(rng)) {
        case 0: // replace a quoted value
        {
            const std::size_t open = text.find('"', at);
            const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
            if (close != std::string::npos)
                text.replace(open + 1, close - open - 1, kHostile[rng() % std::size(kHostile)]);
            break;
        }
        case 1:
            text[at] = static_cast<char>(rng());
            break;
        case 2:
            text.erase(at, rng() % 64);
            break;
        case 3:
            text.insert(at, text.substr(rng() % text.size(), rng() % 200));
            break;
        case 4:
            text.insert(at, "<pattern bars=\"-1\"><event channel=\"5\" ticks=\"3840\" /></pattern>");
            break;
        default:
            text.resize(at);
            break;
        }
    }
    return text;
}

} // namespace

// A short run of the document-reader fuzzing over mutations of a real project document.
TEST_F(DocumentFuzz, MutatedDocumentsNeverCrashTheReader)
{
    CDSample* kick = librarySample("Kick", tone(800));
    ASSERT_TRUE(load(*project->getGroup(0)->getMidiChannel(0), kick));
    project->getGroup(0)->getMidiChannel(0)->getSamplingHistory().setNewSamplingPath(
        "User Library/Samples/Kick.wav");
    documents.song.AddEventToPattern(SelectedPattern(0, 0), 0, PatternEvent(true));
    documents.song.GetSceneList().AddSceneAtEnd(SceneItem());
    const std::string path = userPath("seed.dvlprj");
    ASSERT_TRUE(ExporterDV2(&documents.song, &documents.runtime, project)
                    .exportProjectToFile(path, eExportOptionDV2Autosave));
    const std::string seed = slurp(path);

    dvfuzz::DocumentTarget target;
    std::mt19937 rng(20261216);
    for (int i = 0; i < 400; ++i) {
        const std::string input = mutate(seed, rng);
        dvfuzz::readProjectDocument(target, reinterpret_cast<const std::uint8_t*>(input.data()),
                                    input.size());
    }
    SUCCEED();
}
