/*
 * Checks the path helpers against tables of inputs and expected results: joining, splitting, last
 * component and parent, extensions, and which names may serve as file names. The same slash rules
 * run through the tables: repeated slashes count as one, a trailing slash is ignored, and the root
 * is a component of its own.
 */
#include "platform/foundation/PathUtils.h"

#include <array>
#include <gtest/gtest.h>

using namespace foundation;

TEST(PathUtils, AppendingPathComponent)
{
    struct Case
    {
        const char* base;
        const char* comp;
        const char* want;
    };
    // A leading slash on the component does not make it absolute: "/a/b" and "/c/" give "/a/b/c".
    // An empty side adds no slash.
    for (auto c : std::to_array<Case>({{"/a/b", "c", "/a/b/c"},
                                       {"/a/b/", "c", "/a/b/c"},
                                       {"/a/b", "/c/", "/a/b/c"},
                                       {"/a//b", "c//d", "/a/b/c/d"},
                                       {"", "c", "c"},
                                       {"/", "c", "/c"},
                                       {"/a", "", "/a"},
                                       {"a", "b.wav", "a/b.wav"}})) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.comp);
        EXPECT_EQ(appendingPathComponent(c.base, c.comp), c.want);
    }
}

TEST(PathUtils, ComponentsAndLastComponent)
{
    EXPECT_EQ(pathComponents("/a/b/"), (std::vector<std::string>{"/", "a", "b"}));
    EXPECT_EQ(pathComponents("a//b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(pathComponents("User Library/Audio Tracks"),
              (std::vector<std::string>{"User Library", "Audio Tracks"}));
    EXPECT_TRUE(pathComponents("").empty());

    struct Case
    {
        const char* path;
        const char* last;
        const char* parent;
    };
    // The parent of "/" is "/" again, while that of a bare "a" is empty, so a loop climbing
    // through parents has to stop at both.
    for (auto c : std::to_array<Case>({{"/a/b.wav", "b.wav", "/a"},
                                       {"/a/b/", "b", "/a"},
                                       {"/a", "a", "/"},
                                       {"a", "a", ""},
                                       {"/", "/", "/"},
                                       {"", "", ""}})) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lastPathComponent(c.path), c.last);
        EXPECT_EQ(deletingLastPathComponent(c.path), c.parent);
    }
}

TEST(PathUtils, Extensions)
{
    struct Case
    {
        const char* path;
        const char* ext;
        const char* stripped;
    };
    // Only a dot inside the last component counts, and not one that starts it. "x." has an empty
    // extension yet still loses its dot, so an empty extension does not mean that stripping
    // changes nothing.
    for (auto c : std::to_array<Case>({{"/a/b.wav", "wav", "/a/b"},
                                       {"/a/b.tar.gz", "gz", "/a/b.tar"},
                                       {"/a/.hidden", "", "/a/.hidden"},
                                       {"/a.d/c", "", "/a.d/c"},
                                       {"/a/b.dvlprj/", "dvlprj", "/a/b"},
                                       {"x.", "", "x"},
                                       {"noext", "", "noext"}})) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pathExtension(c.path), c.ext);
        EXPECT_EQ(deletingPathExtension(c.path), c.stripped);
    }
    EXPECT_EQ(appendingPathExtension("/a/b", "wav"), "/a/b.wav");
    EXPECT_EQ(appendingPathExtension("/a/b/", "wav"), "/a/b.wav");
    EXPECT_EQ(appendingPathExtension("/a/b", ""), "/a/b");
    // The root has no name to extend, so the answer is an empty path rather than "/.wav".
    EXPECT_EQ(appendingPathExtension("/", "wav"), "");
}

// Names users type become file names inside our folders: nothing that could leave the folder or hide.
TEST(PathUtils, PlainFileNames)
{
    // Two dots are harmless in the middle of a name, and bytes beyond ASCII are accepted.
    for (const char* name : {"Jam", "My Song 2", "a..b", "Ünïcode", "x.dvlprj"})
        EXPECT_TRUE(isPlainFileName(name)) << name;
    // The backslash is refused as well as the slash, and so are control characters: a tab and 0x7F
    // here.
    for (const char* name : {"", ".", "..", ".hidden", "a/b", "a\\b", "../evil", "tab\there", "bell\x7f"})
        EXPECT_FALSE(isPlainFileName(name)) << name;
}
