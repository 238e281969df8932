#pragma once

#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/ProjectIO/FileRW/ExporterDV2.h"
#include "Common/ProjectIO/FileRW/IDocumentSession.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "tests/Common/AudioEngine/ChannelClasses/LiveSetupFixture.h"
#include "tests/support/TestFiles.h"

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The session as the document reader and writer see it, with a song of its own that it reads into and
// writes from through the real reader and writer.
struct DocumentSession : IDocumentSession
{
    ProjectInfo* info = nullptr;
    ProjectData song;
    ProjectRunTimeData runtime;
    bool edited = false;
    int selectedGroup = 0;
    std::array<bool, 4> groupMutes{};

    bool HasCurrentProjectChanged() const override { return edited; }
    void SetCurrentProjectEdited(bool e) override { edited = e; }
    bool GetGroupMute(int g) const override { return groupMutes[static_cast<std::size_t>(g)]; }
    void SetGroupMute(int g, bool m) override { groupMutes[static_cast<std::size_t>(g)] = m; }
    void SetSelectedGroup(int g) override { selectedGroup = g; }

    // Reads a project document into the song and the live setup, as a load does.
    bool read(const std::string& path)
    {
        ProjectData loaded;
        ProjectRunTimeData loadedRuntime;
        ImporterDV2 reader(&loaded, &loadedRuntime, info, this);
        if (!reader.importProjectFromFile(path)) return false;
        song = loaded;
        std::vector<GroupStreamZone> zones;
        for (int g = 0; g < 4; ++g) {
            loaded.GetGroupZones(g, zones);
            song.SetGroupZones(g, zones);
        }
        runtime = loadedRuntime;
        return true;
    }
    // Writes the song and the live setup as a save by the user does.
    bool write(const std::string& path)
    {
        ExporterDV2 writer(&song, &runtime, info, this);
        const bool saved = writer.exportProjectToFile(path, eExportOptionDV2Save);
        edited = false;
        return saved;
    }
};

class DocumentTest : public LiveSetupTest
{
protected:
    void SetUp() override
    {
        LiveSetupTest::SetUp();
        project->bindEngineChannels();
        // The group play modes the session sets up at start.
        for (int g = 0; g < 4; ++g) project->getGroup(g)->setChannelGroupMode(eGroupDataModePads);
        documents.info = project;
        setDocumentSession(&documents);
    }
    void TearDown() override
    {
        setDocumentSession(nullptr);
        LiveSetupTest::TearDown();
    }

    static std::string slurp(const std::string& path) { return dvtest::slurp(path); }
    static void writeText(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Where two documents first differ, with some context; empty when they are the same.
    static std::string difference(const std::string& a, const std::string& b)
    {
        if (a == b) return {};
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        const std::size_t from = i > 80 ? i - 80 : 0;
        return "at byte " + std::to_string(i) + ":\n" + a.substr(from, 160) + "\n---\n" + b.substr(from, 160);
    }
    static std::string userPath(const std::string& rel)
    {
        return ConstStrings::sharedString().userContentPath() + "/" + rel;
    }

    // A library row of another entity for a file of the user library.
    template <class T> T* addAsset(const std::string& relPath, const std::string& name)
    {
        std::string uri;
        EXPECT_TRUE(context->store().saveWithBlockAndWait([&](data::Context& c) {
            auto* a = c.insertNewObject<T>();
            a->setRel_path(relPath);
            a->setName(name);
            a->setCdexpansion(CDExpansion::expansionByProductId("userlibrary", c));
            uri = a->uriRepresentation();
        }));
        return dynamic_cast<T*>(CoreDataManager::sharedInstance().getCDObjectForURL(uri, *context));
    }

    bool load(MidiChannel& channel, CDSample* sample)
    {
        MidiChannelController loader(&channel);
        return loader.setAudioData(sample);
    }

    DocumentSession documents;
};
