// The project lists on folder trees built in the sandbox: what each list takes and leaves, the cache files
// written and read back, rebuilding of missing or damaged caches, and the path classifiers.
#include "Common/ProjectIO/ProjectParser.h"

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/ContentRootsEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] testing::Environment* const kRoots =
    testing::AddGlobalTestEnvironment(new dvtest::ContentRootsEnvironment);

const ConstStrings& strings()
{
    return ConstStrings::sharedString();
}

void touch(const std::string& root, const std::string& relative)
{
    dvtest::touch(fs::path(root) / relative);
}

class ProjectParserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        dvtest::freshRoots();
        fs::remove_all(browserData());
    }

    static std::string browserData() { return strings().libraryPath() + "/BrowserData"; }
    static std::string user() { return strings().userContentPath(); }
    static std::string bundle() { return strings().factoryContentPath(); }
    static std::string legacy() { return *strings().appGroupUserContentPath(); }

    static ProjectParser::List readBack(const std::string& path)
    {
        foundation::Value root;
        EXPECT_TRUE(foundation::readPropertyListFile(path, root)) << path;
        ProjectParser::List list;
        if (const foundation::Array* groups = root.getArray())
            for (const foundation::Value& g : *groups) {
                list.emplace_back();
                for (const foundation::Value& e : *g.getArray()) list.back().push_back(*e.getString());
            }
        return list;
    }
};

} // namespace

// Every filter of the factory and user lists on one tree; the three caches hold exactly the lists.
TEST_F(ProjectParserTest, FirstStartBuildsAndCachesAllThreeLists)
{
    const std::string v2 = "Drumvale 2 Library", v1 = "Drumvale Library";
    touch(bundle(), v2 + "/Projects/Club.dvlprj");
    touch(bundle(), v2 + "/Projects/Old.dVprj");
    touch(bundle(), v2 + "/Projects/Template Projects/Hidden.dvlprj"); // templates are listed apart
    touch(bundle(), v2 + "/Projects/.Dot.dvlprj");
    touch(bundle(), v2 + "/Loose.dvlprj");                      // not below "Projects"
    touch(bundle(), v2 + "/Projects/Caps.DVPRJ");               // exact extensions only
    touch(user(), v2 + "/Extra/Template Projects/Mine.dvlprj"); // the user copy: any depth, no folder test
    touch(bundle(), v1 + "/Projects/First.dvprj");
    touch(user(), "Pack/Deep/Old.DVPRJ"); // first generation: any depth, any case
    touch(user(), "Pack/Projects/New.dvlprj");
    touch(user(), "Pack/Elsewhere/Ignored.dvlprj"); // second generation only below "Projects"
    touch(user(), "OnlyOutside/Songs/Song.dvlprj"); // no project: no group
    touch(user(), "stray.zip");                     // a top-level file still names a (project-less) pack
    touch(bundle(), "Template Projects/Basic/Basic.dvlprj");
    touch(user(), "User Library/Projects/b Song.dvlprj");
    touch(user(), "User Library/Projects/A Song.dvlprj");
    touch(user(), "User Library/Projects/.hidden.dvlprj");
    touch(user(), "User Library/Kits/Kit.dvlgrp");
    touch(legacy(), "User Library/Projects/Old One.dvprj");
    touch(legacy(), "User Library/Projects/Second.dvlprj"); // not listed from the first generation

    ProjectParser parser;
    const ProjectParser::List factory = {
        {v2 + "/Projects/Club.dvlprj", v2 + "/Projects/Old.dVprj",
         v2 + "/Extra/Template Projects/Mine.dvlprj"},
        {v1 + "/Projects/First.dvprj"},
        {"Pack/Deep/Old.DVPRJ", "Pack/Projects/New.dvlprj"},
        {"Template Projects/Basic", "Template Projects/Basic/Basic.dvlprj"},
    };
    EXPECT_EQ(parser.getFactoryProjects(), factory);
    const ProjectParser::List users = {
        {"User Library/Projects/A Song.dvlprj", "User Library/Projects/b Song.dvlprj"}};
    EXPECT_EQ(parser.getUserProjects(), users);
    const ProjectParser::List legacyList = {{"User Library/Projects/Old One.dvprj"}};
    EXPECT_EQ(parser.getLegacyUserProjects(), legacyList);

    EXPECT_EQ(readBack(parser.factoryProjectsPath()), factory);
    EXPECT_EQ(readBack(parser.userProjectsPath()), users);
    EXPECT_EQ(readBack(parser.legacyUserProjectsPath()), legacyList);

    // A new instance reads the caches: files added since are not seen until a rebuild.
    touch(user(), "User Library/Projects/C Later.dvlprj");
    ProjectParser cached;
    EXPECT_EQ(cached.getUserProjects(), users);
    cached.updateUserData();
    EXPECT_EQ(cached.getUserProjects().at(0).size(), 3u);
}

// Empty folders still give the always-present groups; no first-generation projects is an empty root array.
TEST_F(ProjectParserTest, EmptyContentGivesTheFixedGroupsOnly)
{
    ProjectParser parser;
    EXPECT_EQ(parser.getFactoryProjects(), (ProjectParser::List{{}, {}, {}}));
    EXPECT_EQ(parser.getUserProjects(), (ProjectParser::List{{}}));
    EXPECT_TRUE(parser.getLegacyUserProjects().empty());
    EXPECT_TRUE(readBack(parser.legacyUserProjectsPath()).empty());
}

// A missing or damaged cache is rebuilt; a missing first-generation cache rebuilds both user lists.
TEST_F(ProjectParserTest, MissingOrDamagedCachesAreRebuilt)
{
    touch(user(), "User Library/Projects/One.dvlprj");
    ProjectParser first;
    touch(user(), "User Library/Projects/Two.dvlprj");
    const ProjectParser::List both = {
        {"User Library/Projects/One.dvlprj", "User Library/Projects/Two.dvlprj"}};

    fs::remove(first.legacyUserProjectsPath());
    EXPECT_EQ(ProjectParser().getUserProjects(), both);
    EXPECT_TRUE(fs::exists(first.legacyUserProjectsPath()));
    EXPECT_EQ(readBack(first.userProjectsPath()), both);

    touch(user(), "User Library/Projects/Three.dvlprj");
    struct Case
    {
        const char* what;
        const char* text;
    };
    for (const Case& c :
         {Case{"not a property list", "<plist><array><strin"}, Case{"a dictionary", "<plist><dict/></plist>"},
          Case{"a list of strings", "<plist><array><string>x</string></array></plist>"}}) {
        SCOPED_TRACE(c.what);
        std::ofstream(first.userProjectsPath(), std::ios::trunc) << c.text;
        EXPECT_EQ(ProjectParser().getUserProjects().at(0).size(), 3u);
        EXPECT_EQ(readBack(first.userProjectsPath()).at(0).size(), 3u);
    }
    std::ofstream(first.factoryProjectsPath(), std::ios::trunc) << "garbage";
    EXPECT_EQ(ProjectParser().getFactoryProjects().size(), 3u);
    EXPECT_EQ(readBack(first.factoryProjectsPath()).size(), 3u);
}

TEST(ProjectParserPaths, Classifiers)
{
    struct Case
    {
        const char* path;
        bool user, unsaved, sample, expansion;
    };
    for (const Case& c : std::to_array<Case>({
             {"User Library/Projects/Song.dvlprj", true, false, false, false},
             {"User Library/Song.dvlprj", false, true, false, false},
             {"TmpProject/tmpProject.dvlprj", false, true, false, true},
             {"User Library/My Samples/kick.wav", true, false, true, false},
             {"Samples/kick.wav", false, true, false, true},
             {"Drumvale 2 Library/Samples/a.wav", false, false, true, false},
             {"Drumvale Library/Projects/a.dvprj", false, false, false, false},
             {"/Pack/Projects/a.dvlprj", false, false, false, true},
             {"/User Library/Projects/a.dvlprj", false, false, false, false},
             {"", false, true, false, false},
         })) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ProjectParser::isUserProject(c.path), c.user);
        EXPECT_EQ(ProjectParser::isUnsavedProject(c.path), c.unsaved);
        EXPECT_EQ(ProjectParser::isSample(c.path), c.sample);
        EXPECT_EQ(ProjectParser::isExpansion(c.path), c.expansion);
    }
}
