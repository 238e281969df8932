#include "Common/ProjectIO/FileHelper.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/DVAlertService.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) std::fclose(f);
}

fs::path freshFolder(const std::string& name)
{
    const fs::path dir = fs::path(std::getenv("DRUMVALE_ROOT")) / "names" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct RecordingAlerts : DVAlertService
{
    std::vector<std::string> shown;
    void showAlert(const std::string& title, const std::string& message, const std::string& button) override
    {
        shown.push_back(title + "|" + message + "|" + button);
    }
};

} // namespace

TEST(FileHelper, NewSamplesAreNumberedFromTheCounter)
{
    const ConstStrings& strings = ConstStrings::sharedString();
    const fs::path folder = fs::path(strings.userContentPath()) / strings.unsavedRecordingsPath();
    auto& defaults = foundation::UserDefaults::standard();
    defaults.removeObjectForKey("unsaved_sample_counter");
    fs::remove_all(folder);

    std::string relative;
    const std::string first = FileHelper::getNewSamplingPath(&relative);
    EXPECT_EQ(relative, strings.unsavedRecordingsPath() + "/Sample 1.wav");
    EXPECT_EQ(first, strings.userContentPath() + "/" + relative);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(defaults.integerForKey("unsaved_sample_counter"), 1);

    defaults.setInteger("unsaved_sample_counter", 5);
    touch(folder / "Sample 6.wav");
    touch(folder / "Sample 8.aif"); // only WAV files take a name
    FileHelper::getNewSamplingPath(&relative);
    EXPECT_EQ(relative, strings.unsavedRecordingsPath() + "/Sample 7.wav");
    EXPECT_EQ(defaults.integerForKey("unsaved_sample_counter"), 7);
    EXPECT_EQ(fs::path(FileHelper::getNewSamplingPath()).filename(), "Sample 8.wav");
}

TEST(FileHelper, UniqueNames)
{
    const fs::path dir = freshFolder("unique");
    const std::string folder = dir.string();
    EXPECT_EQ(FileHelper::uniqueFileNameForBasicName("Kick", folder, "-"), "Kick");
    touch(dir / "Kick.wav");
    fs::create_directories(dir / "Kick-1.wav"); // a folder does not take the name
    EXPECT_EQ(FileHelper::uniqueFileNameForBasicName("Kick", folder, "-"), "Kick-1");
    fs::remove(dir / "Kick-1.wav");
    touch(dir / "Kick-1.wav");
    touch(dir / "Kick-2.wav");
    EXPECT_EQ(FileHelper::uniqueFileNameForBasicName("Kick", folder, "-"), "Kick-3");

    struct Case
    {
        std::uint64_t start;
        std::string want;
        std::uint64_t wantNumber;
    };
    for (const Case& c :
         std::vector<Case>{{0, "Kick-3", 3}, {1, "Kick-3", 3}, {4, "Kick-4", 4}, {2, "Kick-3", 3}}) {
        SCOPED_TRACE(c.start);
        std::uint64_t n = c.start;
        EXPECT_EQ(FileHelper::uniqueFileNameForBasicName("Kick", folder, "-", false, &n), c.want);
        EXPECT_EQ(n, c.wantNumber);
    }
    EXPECT_EQ(FileHelper::uniqueFileNameForBasicName("Snare", folder, " ", false, nullptr), "Snare 1");

    // 50 characters whose 45th is a space: cut to 45, then trimmed to 44.
    const std::string longName = std::string(44, 'a') + " " + std::string(5, 'b');
    EXPECT_EQ(FileHelper::uniqueFileNameForBasicName(longName, folder, "-"), std::string(44, 'a'));
    const std::string exactly44 = " " + std::string(43, 'c');
    EXPECT_EQ(FileHelper::uniqueFileNameForBasicName(exactly44, folder, "-"), exactly44);
}

TEST(FileHelper, RecordingNamesAndRoots)
{
    const ConstStrings& strings = ConstStrings::sharedString();
    const std::string a = FileHelper::getUniqueRecordingName();
    const std::string b = FileHelper::getUniqueRecordingName();
    EXPECT_NE(a, b);
    const fs::path p(a);
    EXPECT_EQ(p.parent_path().string(), strings.userRecordingTracksPath());
    EXPECT_EQ(p.extension(), ".wav");
    EXPECT_TRUE(foundation::isUuidString(p.stem().string()));
    EXPECT_EQ(FileHelper::getStreamAbsRootDirectory(), strings.userContentPath());
}

TEST(FileHelper, CreatesFoldersAboveAFile)
{
    const fs::path dir = freshFolder("folders");
    FileHelper::createAllFoldersOfPath((dir / "x" / "y" / "take.wav").string());
    EXPECT_TRUE(fs::is_directory(dir / "x" / "y"));
    EXPECT_FALSE(fs::exists(dir / "x" / "y" / "take.wav"));
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    FileHelper::createAllFoldersOfPath("two/parts");
    EXPECT_FALSE(fs::exists(dir / "two"));
    fs::current_path(cwd);
}

TEST(FileManagerHelper, FreeSpace)
{
    const std::uint64_t bytes = FileManagerHelper::getFreeDiskSpaceInBytes();
    EXPECT_GT(bytes, 0u);
    EXPECT_DOUBLE_EQ(FileManagerHelper::bytesToMB(1500000), 1.5);
    EXPECT_NEAR(FileManagerHelper::getFreeDiskSpaceInMB(), FileManagerHelper::bytesToMB(bytes), 1000.0);
}

TEST(ProjectHelper, BluetoothInputRefusesRecordingWithAnAlert)
{
    RecordingAlerts alerts;
    DVAlertService::setShared(&alerts);
    for (int state : {1, 2, 3, 0, 5}) EXPECT_TRUE(ProjectHelper::assertBTRecordAvailability(state)) << state;
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_FALSE(ProjectHelper::assertBTRecordAvailability(4));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0],
              "Warning|Microphone is disabled. The microphone is not available in conjunction with "
              "a Bluetooth audio device.|OK");
    DVAlertService::setShared(nullptr);
    EXPECT_FALSE(ProjectHelper::assertBTRecordAvailability(4)); // without a service the alert is logged
}
