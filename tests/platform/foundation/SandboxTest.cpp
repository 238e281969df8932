/*
 * Checks how the sandbox paths are chosen: an override from the command line beats an environment
 * variable, which beats a default where there is one. Environment and overrides are shared by the
 * whole process, so tests that change variables first make an EnvGuard for each, and the test that
 * sets overrides clears them at its end.
 */
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/FileUtils.h"
#include "tests/support/EnvGuard.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace foundation;

TEST(Sandbox, FoldersLiveUnderTheRootFromTheEnvironment)
{
    // DRUMVALE_ROOT must be set for the test run: std::getenv returns null for a missing variable,
    // and a std::string cannot be built from null.
    const std::string root = std::getenv("DRUMVALE_ROOT");
    EXPECT_EQ(sandboxRootPath(), root);
    EXPECT_EQ(documentsPath(), root + "/Documents");
    EXPECT_EQ(libraryPath(), root + "/Library");
    EXPECT_EQ(cachesPath(), root + "/Library/Caches");
    EXPECT_EQ(preferencesPath(), root + "/Library/Preferences");
    EXPECT_EQ(tmpPath(), root + "/tmp");
    ASSERT_TRUE(createSandboxFolders());
    for (const auto& dir : {documentsPath(), libraryPath(), cachesPath(), preferencesPath(), tmpPath()})
        EXPECT_TRUE(directoryExists(dir)) << dir;
    EXPECT_TRUE(createSandboxFolders()); // again: nothing to do
}

TEST(Sandbox, DefaultRootFollowsXdgThenHome)
{
    dvtest::EnvGuard r("DRUMVALE_ROOT"), x("XDG_DATA_HOME"), h("HOME");
    unsetenv("DRUMVALE_ROOT");
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    // Only the program's folder is added to XDG_DATA_HOME, while the HOME fallback below also adds
    // .local/share.
    EXPECT_EQ(sandboxRootPath(), "/xdg/data/drumvale");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(sandboxRootPath(), "/home/u/.local/share/drumvale");
}

TEST(Sandbox, CommandLineFlagsAreConsumedAndWin)
{
    dvtest::EnvGuard g("DRUMVALE_APP_GROUP");
    unsetenv("DRUMVALE_APP_GROUP");
    EXPECT_EQ(appGroupPath(), std::nullopt);
    setenv("DRUMVALE_APP_GROUP", "/shared/group", 1);
    EXPECT_EQ(appGroupPath(), "/shared/group");

    // Covers both spellings, a value as the next argument and a value after an equals sign, and a
    // root whose trailing slash is dropped.
    std::string a0 = "drumvale", a1 = "--root", a2 = "/r/one/", a3 = "--phone", a4 = "--resources=/res",
                a5 = "--app-group", a6 = "/g";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), a6.data(), nullptr};
    int argc = 7;
    EXPECT_TRUE(applySandboxArguments(argc, argv));
    // Five of the seven arguments are consumed: two for --root, one for --resources and two for
    // --app-group.
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "--phone"); // other flags stay for the program
    EXPECT_EQ(sandboxRootPath(), "/r/one");
    EXPECT_EQ(resourcesPath(), "/res");
    // The variable still holds /shared/group here, so /g shows that the flag wins.
    EXPECT_EQ(appGroupPath(), "/g");

    std::string b1 = "--root";
    char* argv2[] = {a0.data(), b1.data(), nullptr};
    int argc2 = 2;
    EXPECT_FALSE(applySandboxArguments(argc2, argv2)); // flag without a folder
    // The flag is removed even though the call fails.
    EXPECT_EQ(argc2, 1);

    // Overrides outlast the call that set them, and left in place they would hide the environment
    // from later tests in this process.
    setSandboxRootOverride(std::nullopt);
    setResourcesPathOverride(std::nullopt);
    setAppGroupPathOverride(std::nullopt);
    EXPECT_EQ(sandboxRootPath(), std::getenv("DRUMVALE_ROOT"));
}

TEST(Sandbox, ResourcesDefaultToTheRepositoryFolder)
{
    dvtest::EnvGuard g("DRUMVALE_RESOURCES");
    unsetenv("DRUMVALE_RESOURCES");
    const std::string res = resourcesPath();
    // The suffix has 10 characters, so the size check comes first to keep the substr offset from
    // wrapping below zero.
    EXPECT_TRUE(res.size() > 10 && res.substr(res.size() - 10) == "/resources") << res;
    setenv("DRUMVALE_RESOURCES", "/elsewhere", 1);
    EXPECT_EQ(resourcesPath(), "/elsewhere");
}
