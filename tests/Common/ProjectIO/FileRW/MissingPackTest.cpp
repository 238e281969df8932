#include "Common/ProjectIO/FileRW/DVMissingExpansionRecorder.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/Common/ProjectIO/FileRW/DocumentFixture.h"

#include <gtest/gtest.h>

using MissingPack = DocumentTest;

namespace {

std::string zone(const std::string& file)
{
    return "<zone filename=\"" + file + "\" />";
}

std::string pad(const std::string& zones)
{
    return "<padchan name=\"p\">" + zones + "</padchan>";
}

} // namespace

// Samples of a pack the library knows but has not installed, and of a pack folder it does not know, are
// each announced once however many zones use them; the project still loads with those channels empty.
TEST_F(MissingPack, EachMissingPackIsAnnouncedOnce)
{
    ASSERT_TRUE(context->store().saveWithBlockAndWait([](data::Context& c) {
        auto* pack = c.insertNewObject<CDExpansion>();
        pack->setName("Lofi Pack");
        pack->setProduct_id("com.example.lofi");
        pack->setRel_path("Lofi Pack Library");
        pack->setExpansionSourceType(DVExpansionSourceUser);
        pack->setInstalled(false);
        auto* s = c.insertNewObject<CDSample>();
        s->setRel_path("Lofi Pack Library/Samples/Hat.wav");
        s->setName("Hat");
        s->setCdexpansion(pack);
    }));
    CDSample* kick = librarySample("Kick", tone(1000));
    ASSERT_NE(kick, nullptr);
    DVExpansionCatalogueList catalogue(
        {{"com.example.lofi", "Lofi Pack"}, {"com.example.drum", "Drum Pack"}});
    setExpansionCatalogue(&catalogue);

    std::string hats;
    for (int i = 0; i < 10; ++i) hats += zone("Lofi Pack Library/Samples/Hat.wav");
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><document><project projname=\"P\" bpm=\"120\"><group>" +
        pad(hats) + pad(zone(" Drum Pack Library /Samples/Snare.wav")) +
        pad(zone("Drum Pack Library/Kicks/Big.wav")) + pad(zone("User Library/Samples/Missing.wav")) +
        pad(zone("User Library/Samples/Kick.wav")) + "</group></project></document>";
    writeText(userPath("User Library/Projects/Packs.dvlprj"), document);

    std::vector<foundation::Notification> posted;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        std::string(DVMissingExpansionRecorder::kNotification),
        [&posted](const foundation::Notification& n) { posted.push_back(n); });
    ProjectData song;
    ProjectRunTimeData runtime;
    ImporterDV2 reader(&song, &runtime, project);
    EXPECT_TRUE(reader.importProjectFromFile("User Library/Projects/Packs.dvlprj"));
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    setExpansionCatalogue(nullptr);

    ASSERT_EQ(posted.size(), 1u);
    const foundation::Array* titles = posted[0].object.getArray();
    const foundation::Array* ids = posted[0].userInfo.getArray(DVMissingExpansionRecorder::kMissingIDsKey);
    ASSERT_TRUE(titles && ids);
    std::vector<std::string> titleTexts, idTexts;
    for (const auto& v : *titles) titleTexts.push_back(*v.getString());
    for (const auto& v : *ids) idTexts.push_back(*v.getString());
    EXPECT_EQ(titleTexts, (std::vector<std::string>{"Lofi Pack", "Drum Pack"}));
    EXPECT_EQ(idTexts, (std::vector<std::string>{"com.example.lofi", "com.example.drum"}));
    EXPECT_EQ(runtime.GetMissingExpansionPacks(),
              (std::vector<std::string>{"com.example.lofi", "com.example.drum"}));

    GroupInfo& group = *project->getGroup(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(group.getMidiChannel(i)->getLoadState(), MidiChannel::kEmpty) << i;
    EXPECT_EQ(group.getMidiChannel(4)->getLoadState(), MidiChannel::kLoaded)
        << "other channels load normally";
}

TEST_F(MissingPack, AProjectWithEverySampleInPlaceAnnouncesNothing)
{
    librarySample("Kick", tone(1000));
    writeText(userPath("User Library/Projects/Fine.dvlprj"), "<document><project><group>" +
                                                                 pad(zone("User Library/Samples/Kick.wav")) +
                                                                 "</group></project></document>");
    int posted = 0;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        std::string(DVMissingExpansionRecorder::kNotification),
        [&posted](const foundation::Notification&) { ++posted; });
    ProjectData song;
    ProjectRunTimeData runtime;
    runtime.AddMissingExpansionPacks("stale");
    ImporterDV2 reader(&song, &runtime, project);
    EXPECT_TRUE(reader.importProjectFromFile("User Library/Projects/Fine.dvlprj"));
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(runtime.GetMissingExpansionPacks().empty());
}

TEST(MissingPackTitles, FolderNamesAreTrimmedAndCutAtLibrary)
{
    struct Case
    {
        const char* folder;
        const char* title;
    };
    for (const Case& c : std::to_array<Case>({{" Drum Pack Library ", "Drum Pack"},
                                              {"Drum Pack", "Drum Pack"},
                                              {"A Library B Library", "A Library B"}})) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(DVExpansionCatalogueList::titleForFolderName(c.folder), c.title);
    }
    DVMissingExpansionRecorder recorder;
    recorder.recordMissingExpansionTitle("User Library");
    recorder.recordMissingExpansionTitle("Drumvale Library");
    recorder.recordMissingExpansionTitle("\n Drum Pack Library \t");
    EXPECT_EQ(recorder.missingTitles(), (std::set<std::string>{"Drum Pack Library"}));
}
