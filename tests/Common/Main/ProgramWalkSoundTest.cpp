// Walks through the program's sound from its own start-up on the tablet and the 375-point phone: FX2's mix
// set on the mixer; the song exported to WAV from the menu and shared into the documents, and the file
// read back with the decoder. Each step checks the session and what the top toolbar shows, and is drawn
// into a PNG.
#include "Common/AudioEngine/ChannelClasses/EffectInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/PatternClasses/GroupData.h"
#include "Common/AudioEngine/Session/DVLiveInput.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Networking/APINetworking.h"
#include "Common/ProjectIO/Mixdown/DVRenderProject.h"
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"
#include "Common/Views/Export/DVExportActivities.h"
#include "Common/Views/Export/DVExportAudioViewController.h"
#include "Common/Views/Export/DVExportToSoundCloudViewController.h"
#include "Common/Views/Export/DVSoundCloudBaseViewController.h"
#include "Common/Views/MenuPages/DVMainMenuTableData.h"
#include "Common/Views/Sample/DVSampleRecordViewController.h"
#include "ipad/Screens/DVMenuLeftViewController.h"
#include "ipad/Screens/DVMenuViewController.h"
#include "ipad/Screens/DVMixerLeftViewController.h"
#include "ipad/Screens/DVMixerViewController.h"
#include "iphone/Views/MenuView.h"
#include "iphone/Views/MixerView.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ActivityViewController.h"
#include "tests/Common/Main/Walk.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/GlobalQueueWait.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace programwalksoundtest {

namespace fs = std::filesystem;
using dvtest::Program;
using dvtest::Walk;
using dvtest::WalkDevice;

namespace {

class ProgramSoundWalk : public testing::TestWithParam<WalkDevice>
{};

void toggleMixer(Walk& w)
{
    if (w.tablet())
        w.tap(w.p.padRoot().leftControlPanelView().button(DVLeftControlPanelViewController::kMixer));
    else
        w.tap(w.p.phoneRoot().topToolbar().view(), "Mixer");
}

DVScreen screen(Walk& w)
{
    return w.tablet() ? w.p.padRoot().currentScreen() : w.p.phoneRoot().currentScreen();
}

} // namespace

TEST_P(ProgramSoundWalk, SetFX2MixOnTheMixer)
{
    Walk w("mixer", GetParam());
    Program& p = w.p;
    EffectInfo& fx2 = *ProjectInfo::get().getEffect(1);
    w.shot("started");

    toggleMixer(w);
    ASSERT_EQ(screen(w), DVScreenMixer);
    ui::View* panel = nullptr;
    if (w.tablet()) {
        panel = &w.find("FX2");
    } else {
        MixerView& mixer = p.phoneRoot().mixerView();
        w.tap(mixer.view(), "FX2");
        ASSERT_NE(mixer.fx2(), nullptr);
        panel = mixer.fx2();
    }
    w.shot("mixer: FX2");
    ui::View& mix = dvtest::requireLabel(*panel, "Mix");
    const ui::Rect r = mix.superview()->convert(mix.frame(), nullptr);

    // The knob dragged to the left end, then to three quarters along.
    const double y = r.minY() + r.height() / 2;
    const auto knob = [&] { return ui::Point{r.minX() + r.width() * fx2.getCurrentMix(), y}; };
    p.host.drag(knob(), {r.minX() - 20, y}, 0.3);
    p.host.flushAnimations();
    EXPECT_LE(fx2.getCurrentMix(), 0.05);
    p.host.drag(knob(), {r.minX() + r.width() * 0.75, y}, 0.3);
    p.host.flushAnimations();
    EXPECT_GE(fx2.getCurrentMix(), 0.55);
    EXPECT_LE(fx2.getCurrentMix(), 0.95);
    w.expectTransport(false, false);
    w.shot("FX2 mix at three quarters");

    // The mix stays what the slider shows when the mixer comes back.
    const float set = fx2.getCurrentMix();
    toggleMixer(w);
    ASSERT_EQ(screen(w), DVScreenPerformance);
    toggleMixer(w);
    EXPECT_FLOAT_EQ(fx2.getCurrentMix(), set);
    w.shot("mixer again");
    toggleMixer(w);
}

namespace {

// The scene exported to WAV under `name` from the menu, up to the share sheet; answers its File Sharing row.
ui::View* exportTheSceneToTheShareSheet(Walk& w, const std::string& name)
{
    Program& p = w.p;
    if (w.tablet()) {
        w.tap(p.padRoot().leftControlPanelView().button(DVLeftControlPanelViewController::kMainMenu));
        EXPECT_EQ(p.padRoot().currentScreen(), DVScreenMenu);
    } else {
        w.tap(p.phoneRoot().topToolbar().view(), "Menu");
        EXPECT_NE(p.phoneRoot().menuView(), nullptr);
    }
    w.tap("MenuMainExportAudioText");
    DVExportAudioViewController* dialog = w.tablet() ? p.padRoot().menuView()->leftView().exportAudio()
                                                     : p.phoneRoot().menuView()->exportAudio();
    if (dialog == nullptr) {
        ADD_FAILURE() << "no export dialog";
        return nullptr;
    }
    w.tap(dialog->waveButton());
    w.tap(dialog->currentSceneButton());
    dialog->trackName().setText("");
    w.tap(dialog->trackName());
    p.host.type(name);
    p.host.runUntilIdle();
    EXPECT_TRUE(dialog->exportButton().isEnabled());
    w.shot("export audio: WAV, this scene");

    // The mixdown runs on a thread of its own, far faster than real time; the share sheet follows.
    // The render's overlay spins until the render ends: no waiting for animations here.
    p.host.tap(dialog->exportButton());
    ui::View* sharing = nullptr;
    EXPECT_TRUE(dvtest::spinUntil(
        [&] { return (sharing = dvtest::findLabel(p.host.window(), "iTunes File Sharing")) != nullptr; },
        [&] {
            p.host.advance(0.05);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }))
        << "the render ended without a share sheet";
    p.host.advance(0.5);
    w.shot("the share sheet");
    return sharing;
}

// The copy of `file` the file sharing made into the documents since `before` (named after the minute it
// was made in; a walk may straddle a minute); empty when there is none.
fs::path sharedCopy(const std::string& file, std::time_t before)
{
    const fs::path documents = ConstStrings::sharedString().documentsPath();
    for (std::time_t t = before; t <= std::time(nullptr) + 60; t += 60)
        if (const fs::path c = documents / DVItunesFileSharingAppActivity::copyName(file, t); fs::exists(c))
            return c;
    return {};
}

// The render folders in tmp (an earlier case of the process may have left some).
int renderFolders()
{
    int n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ConstStrings::sharedString().tmpPath(), ec))
        if (entry.path().filename().string().starts_with("DVRender-")) ++n;
    return n;
}

} // namespace

TEST_P(ProgramSoundWalk, ExportTheSongToWav)
{
    Walk w("export", GetParam());
    Program& p = w.p;
    w.shot("started");
    const std::time_t before = std::time(nullptr);
    ui::View* sharing = exportTheSceneToTheShareSheet(w, "Walk Export");
    ASSERT_NE(sharing, nullptr);
    w.tap(*sharing);
    p.host.advance(0.5);
    w.shot("shared into the documents");
    w.tap("OK");
    p.host.advance(0.5);

    const fs::path copy = sharedCopy("Walk Export.wav", before);
    ASSERT_FALSE(copy.empty()) << "the WAV in the documents";

    // The decoder reads the scene's length back, and it is not silent.
    audio::AudioFileReader decoder;
    ASSERT_TRUE(decoder.open(copy.string())) << copy;
    const audio::AudioFileInfo info = decoder.info();
    ASSERT_GT(info.channels, 0u);
    EXPECT_EQ(info.sampleRate, 44100.0);
    std::vector<std::int16_t> frames(info.frames * info.channels);
    ASSERT_EQ(decoder.readFrames(0, static_cast<std::uint32_t>(info.frames), frames.data()),
              static_cast<std::int64_t>(info.frames));
    const double seconds = static_cast<double>(info.frames) / info.sampleRate;
    const double beats = p.session.GetBeatCountForSelectedScene();
    const double sceneSeconds = beats * 60.0 / p.session.GetBpm();
    EXPECT_GE(seconds, sceneSeconds - 0.05) << "the scene's " << beats << " beats";
    EXPECT_LE(seconds, sceneSeconds + 4.0) << "the scene and at most its tail";
    std::int64_t loud = 0;
    for (std::int16_t s : frames) loud = std::max<std::int64_t>(loud, std::abs(static_cast<int>(s)));
    EXPECT_GT(loud, 1000) << "the scene plays";
    fs::remove(copy);
    w.expectTransport(false, false);
}

// The tablet's menu is a screen of its own, left with the tool panel's Menu button while its share sheet is
// up or going: what the sheet still runs carries on without the menu that made it.
const WalkDevice kTablet{"ipad", true};

void leaveTheTabletMenu(Program& p)
{
    p.host.tap(p.padRoot().leftControlPanelView().button(DVLeftControlPanelViewController::kMainMenu));
}

// File Sharing, and at once away from the menu while the sheet goes: the copy is made, the alert that says so
// stays over the pads and its OK closes it.
TEST(ProgramShareSheet, LeavingTheMenuWhileFileSharingShares)
{
    Walk w("export-leave-menu", kTablet);
    Program& p = w.p;
    const int folders = renderFolders();
    const std::time_t before = std::time(nullptr);
    ui::View* sharing = exportTheSceneToTheShareSheet(w, "Walk Away");
    ASSERT_NE(sharing, nullptr);
    p.host.tap(*sharing);
    leaveTheTabletMenu(p); // no waiting for the sheet's animation
    p.host.flushAnimations();
    p.settle();
    w.shot("left the menu while sharing");
    w.tap("OK");
    p.host.flushAnimations();
    EXPECT_EQ(dvtest::findLabel(p.host.window(), "OK"), nullptr) << "the alert has gone";
    EXPECT_EQ(dvtest::findLabel(p.host.window(), "iTunes File Sharing"), nullptr) << "the sheet has gone";
    const fs::path copy = sharedCopy("Walk Away.wav", before);
    EXPECT_FALSE(copy.empty()) << "the WAV in the documents";
    if (!copy.empty()) fs::remove(copy);
    EXPECT_EQ(renderFolders(), folders) << "the render goes with the share";
    w.expectTransport(false, false);
}

// Away from the menu while its share sheet is up, then Show in folder on the sheet: the folder opens and
// the sheet goes.
TEST(ProgramShareSheet, TheShareSheetOutlivesItsMenu)
{
    // The desktop's opener is this no-op: nothing outside the program starts.
    dvtest::EnvGuard opener("DRUMVALE_URL_OPENER", "true");
    Walk w("export-sheet-after-menu", kTablet);
    Program& p = w.p;
    const int folders = renderFolders();
    ASSERT_NE(exportTheSceneToTheShareSheet(w, "Walk Without Menu"), nullptr);
    leaveTheTabletMenu(p);
    p.host.flushAnimations();
    p.settle();
    w.shot("the sheet without its menu");
    ui::View* folder = dvtest::findLabel(p.host.window(), "Show in folder");
    ASSERT_NE(folder, nullptr) << "the sheet stays up";
    auto* sheet = dynamic_cast<ui::ActivityViewController*>(
        p.delegate->shell().rootController().presentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(fs::exists(sheet->items().front())) << "the render stays while its sheet is up";
    w.tap(*folder);
    // The opener runs as a process of its own: on a loaded machine the sheet goes some time later.
    EXPECT_TRUE(
        dvtest::spinUntil([&] { return dvtest::findLabel(p.host.window(), "Show in folder") == nullptr; },
                          [&] {
                              dvtest::finishGlobalWork();
                              p.host.advance(0.05);
                              p.host.flushAnimations();
                          }))
        << "the sheet has gone";
    p.settle();
    EXPECT_EQ(renderFolders(), folders) << "the render goes with the share";
    w.expectTransport(false, false);
}

namespace {

// SoundCloud from the share sheet, with a login stored and the service played by a loopback server that
// keeps what an upload sends. The program's own client is aimed at it through its API-address setting; the
// login is the token exchange a browser login ends with. The setting, the client id and the login go with
// the case.
struct SoundCloudStage
{
    dvtest::LoopbackHttpServer server;
    std::mutex mutex;
    int uploads = 0;
    std::string title, sharing, asset; // the upload's fields
    int answer = 201;                  // the status the uploads get

    SoundCloudStage()
    {
        server.server().Post("/api/oauth2/token", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"tok-7","scope":"*"})", "application/json");
        });
        server.server().Get("/api/me", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"username":"dj vale","id":5})", "application/json");
        });
        server.server().Post("/api/tracks", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++uploads;
            title = req.get_file_value("track[title]").content;
            sharing = req.get_file_value("track[sharing]").content;
            asset = req.get_file_value(APINetworking::kAssetDataKey).content;
            res.status = answer;
            res.set_content("{}", "application/json");
        });
        server.start();
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setString(SoundCloudWebManager::kClientIDDefaultsKey, "client-1");
        aimAt(server.url("/api"));
    }
    ~SoundCloudStage()
    {
        SoundCloudWebManager::sharedSC().logOut();
        auto& defaults = foundation::UserDefaults::standard();
        defaults.removeObjectForKey(SoundCloudWebManager::kClientIDDefaultsKey);
        defaults.removeObjectForKey(SoundCloudWebManager::kAPIURLDefaultsKey);
    }
    static void aimAt(const std::string& url)
    {
        foundation::UserDefaults::standard().setString(SoundCloudWebManager::kAPIURLDefaultsKey, url);
    }
    // Once the program runs: the login a browser login would leave.
    static bool logIn(Program& p)
    {
        SoundCloudWebManager::sharedSC().requestAccessToken("code-1");
        return dvtest::spinUntil([] { return SoundCloudWebManager::sharedSC().isLoggedIn(); },
                                 [&] { p.host.advance(0.05); });
    }
};

// No keyring of the machine takes the test's login: the program keeps it in memory.
struct NoKeyring
{
    dvtest::EnvGuard bus{"DBUS_SESSION_BUS_ADDRESS"}, runtime{"XDG_RUNTIME_DIR"};
    NoKeyring()
    {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_RUNTIME_DIR");
    }
};

DVMainMenuController& mainMenu(Walk& w)
{
    if (w.tablet()) return w.p.padRoot().menuView()->leftView();
    return *w.p.phoneRoot().menuView();
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SoundCloud chosen in the sheet, online unless told: the sheet goes. Taps are hit-tested, as a finger's: a
// view under the sheet is not reached.
void chooseSoundCloud(Walk& w, DVMainMenuController& menu, bool online = true)
{
    Program& p = w.p;
    menu.setNetworkStatusSource([online] {
        return online ? net::NetworkStatus::ReachableViaWiFi : net::NetworkStatus::NotReachable;
    });
    p.host.tap(dvtest::requireLabel(p.host.window(), "SoundCloud"));
    p.host.flushAnimations();
    p.settle();
    p.host.flushAnimations();
    w.shot("SoundCloud chosen");
    EXPECT_EQ(p.delegate->shell().rootController().presentedViewController(), nullptr)
        << "the share sheet has gone";
}

// The upload form SoundCloud opened with a login stored.
DVExportToSoundCloudViewController* uploadForm(DVMainMenuController& menu)
{
    DVSoundCloudBaseViewController* screen = menu.soundCloud();
    if (screen == nullptr || screen->soundCloudExportView() == nullptr) {
        ADD_FAILURE() << "no upload form";
        return nullptr;
    }
    return screen->soundCloudExportView();
}

// The frontmost visible label showing `text` in `root`'s tree.
ui::Label* labelShowing(ui::View& root, const std::string& text)
{
    if (root.isHidden()) return nullptr;
    const auto& subs = root.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (ui::Label* hit = labelShowing(**it, text)) return hit;
    auto* label = dynamic_cast<ui::Label*>(&root);
    return label != nullptr && label->text() == text ? label : nullptr;
}

// A title and its Cancel each lie whole on the screen, their text within their frames and apart (both draw
// their text centred).
void expectHeaderWholeAndApart(Program& p, ui::Label* title, ui::Button& cancel)
{
    ASSERT_NE(title, nullptr);
    ASSERT_FALSE(cancel.isHidden());
    const auto text = [](const ui::Rect& r) {
        return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) +
               " x " + std::to_string(r.height()) + ")";
    };
    const auto drawn = [](const ui::Rect& frame, double textWidth) {
        return ui::Rect(frame.x() + (frame.width() - textWidth) / 2, frame.y(), textWidth, frame.height());
    };
    const ui::Rect screenBounds = p.host.window().bounds();
    const ui::Rect titleFrame = title->convert(title->bounds(), nullptr);
    const ui::Rect cancelFrame = cancel.convert(cancel.bounds(), nullptr);
    const double titleWidth = title->sizeThatFits({}).width, cancelWidth = cancel.sizeThatFits({}).width;
    EXPECT_TRUE(screenBounds.contains(titleFrame)) << "the title at " << text(titleFrame);
    EXPECT_TRUE(screenBounds.contains(cancelFrame)) << "Cancel at " << text(cancelFrame);
    EXPECT_LE(titleWidth, titleFrame.width()) << "the title is cut at " << text(titleFrame);
    EXPECT_LE(cancelWidth, cancelFrame.width()) << "Cancel is cut at " << text(cancelFrame);
    // Apart: text closer than a word's space reads as one word ("CancelUpload").
    constexpr double kApart = 8;
    const ui::Rect titleText = drawn(titleFrame, titleWidth), cancelText = drawn(cancelFrame, cancelWidth);
    const ui::Rect cancelRoom(cancelText.x() - kApart, cancelText.y(), cancelText.width() + 2 * kApart,
                              cancelText.height());
    EXPECT_FALSE(titleText.intersects(cancelRoom))
        << "the title drawn at " << text(titleText) << " runs into Cancel drawn at " << text(cancelText);
}

// What a failed upload says when nothing answers.
constexpr const char* kUnreachable = "SoundCloud could not be reached. Check your connection and try again.";

bool spinTheProgram(Program& p, const std::function<bool()>& done)
{
    return dvtest::spinUntil(done, [&] {
        p.host.advance(0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
}

class ProgramShareSheetSoundCloud : public testing::TestWithParam<WalkDevice>
{};

} // namespace

// From the share sheet to the upload's answer: the form lies over everything, its header's title and Cancel
// whole and apart on every device, its title and privacy are filled in, Share sends the render under them,
// and Done ends the share and deletes the render.
TEST_P(ProgramShareSheetSoundCloud, TheUploadFormOpensInSightAndSends)
{
    NoKeyring noKeyring;
    SoundCloudStage stage;
    Walk w("soundcloud-upload", GetParam());
    Program& p = w.p;
    const int folders = renderFolders();
    ASSERT_TRUE(SoundCloudStage::logIn(p));
    ASSERT_NE(exportTheSceneToTheShareSheet(w, "Cloud Take"), nullptr);
    DVMainMenuController& menu = mainMenu(w);
    ASSERT_NE(menu.exportWorkflow(), nullptr);
    const std::string rendered = menu.exportWorkflow()->exportFilePath;
    const std::string bytes = fileBytes(rendered);
    ASSERT_GT(bytes.size(), 44u) << rendered;

    chooseSoundCloud(w, menu);
    DVExportToSoundCloudViewController* form = uploadForm(menu);
    ASSERT_NE(form, nullptr);
    // The form's title: its own header's on a phone, the screen's above it on the tablet.
    ui::Label* title = labelShowing(form->view(), DVSoundCloudBaseViewController::kUploadTitle);
    expectHeaderWholeAndApart(p, title != nullptr ? title : &menu.soundCloud()->titleLabel(),
                              form->cancelButton());
    ASSERT_NO_THROW(p.host.tap(form->trackName())) << "the form is in reach";
    form->trackName().setText("");
    p.host.type("Cloud Upload");
    p.host.runUntilIdle();
    ASSERT_NO_THROW(p.host.tap(form->privateButton()));
    p.host.flushAnimations();
    w.shot("the upload form filled in");
    ASSERT_NO_THROW(p.host.tap(form->shareButton()));
    DVDialogManager& dialogs = p.delegate->dialogManager();
    ASSERT_TRUE(spinTheProgram(p, [&] {
        return DVAlertView::alertShowing(dialogs.currentView()) != nullptr;
    })) << "no answer to the upload";
    p.host.flushAnimations();
    const DVAlertView* alert = DVAlertView::alertShowing(dialogs.currentView());
    EXPECT_EQ(alert->message(), DVExportToSoundCloudViewController::kDoneMessage);
    w.shot("uploaded");
    {
        std::lock_guard lock(stage.mutex);
        EXPECT_EQ(stage.uploads, 1);
        EXPECT_EQ(stage.title, "Cloud Upload");
        EXPECT_EQ(stage.sharing, "private");
        EXPECT_TRUE(stage.asset == bytes) << dvtest::LoopbackHttpServer::firstDifference(stage.asset, bytes);
    }
    ASSERT_NO_THROW(p.host.tap(dvtest::requireLabel(*dialogs.currentView(), "Done")));
    p.host.flushAnimations();
    p.settle();
    EXPECT_EQ(dvtest::findLabel(p.host.window(), "Upload to SoundCloud"), nullptr) << "the form has gone";
    EXPECT_FALSE(fs::exists(fs::path(rendered).parent_path())) << "the render goes with the share";
    EXPECT_EQ(renderFolders(), folders);
    w.shot("after the upload");
}

// An upload that ends without the track says why over the form, which stays with its fields and the render:
// nothing listening at the API's port, then the service refusing it; the third try goes.
TEST_P(ProgramShareSheetSoundCloud, AFailedUploadSaysWhyAndTheFormStaysToTryAgain)
{
    NoKeyring noKeyring;
    SoundCloudStage stage;
    Walk w("soundcloud-upload-failed", GetParam());
    Program& p = w.p;
    ASSERT_TRUE(SoundCloudStage::logIn(p));
    ASSERT_NE(exportTheSceneToTheShareSheet(w, "Retry Take"), nullptr);
    DVMainMenuController& menu = mainMenu(w);
    const std::string rendered = menu.exportWorkflow()->exportFilePath;
    chooseSoundCloud(w, menu);
    DVExportToSoundCloudViewController* form = uploadForm(menu);
    ASSERT_NE(form, nullptr);
    DVDialogManager& dialogs = p.delegate->dialogManager();
    const auto shareAndAwaitTheAnswer = [&] {
        p.host.tap(form->shareButton());
        const bool answered =
            spinTheProgram(p, [&] { return DVAlertView::alertShowing(dialogs.currentView()) != nullptr; });
        p.host.flushAnimations();
        return answered;
    };

    struct FailedTry
    {
        const char* step;
        bool serverUp;
        int answer;
        std::string message;
    };
    const FailedTry failures[] = {
        {"nothing listening", false, 201, kUnreachable},
        {"the service refuses", true, 500, "SoundCloud refused the upload (HTTP 500). Try again later."},
    };
    for (const FailedTry& f : failures) {
        SCOPED_TRACE(f.step);
        SoundCloudStage::aimAt(f.serverUp ? stage.server.url("/api") : "http://127.0.0.1:9");
        {
            std::lock_guard lock(stage.mutex);
            stage.answer = f.answer;
        }
        ASSERT_TRUE(shareAndAwaitTheAnswer()) << "nothing says the upload failed";
        const DVAlertView* alert = DVAlertView::alertShowing(dialogs.currentView());
        EXPECT_EQ(alert->title(), "Upload Failed");
        EXPECT_EQ(alert->message(), f.message);
        EXPECT_EQ(form->exportProgressView(), nullptr) << "the progress has gone";
        w.shot(std::string("the upload failed: ") + f.step);
        ASSERT_NO_THROW(p.host.tap(dvtest::requireLabel(*dialogs.currentView(), "OK")));
        p.host.flushAnimations();
        p.settle();
        ASSERT_EQ(uploadForm(menu), form) << "the form stays";
        EXPECT_TRUE(fs::exists(rendered)) << "the render stays with it";
        EXPECT_EQ(form->trackName().text(), "Retry Take");
    }

    SoundCloudStage::aimAt(stage.server.url("/api"));
    {
        std::lock_guard lock(stage.mutex);
        stage.answer = 201;
    }
    ASSERT_TRUE(shareAndAwaitTheAnswer()) << "no answer to the third try";
    EXPECT_EQ(DVAlertView::alertShowing(dialogs.currentView())->message(),
              DVExportToSoundCloudViewController::kDoneMessage);
    w.shot("the third try went");
    {
        std::lock_guard lock(stage.mutex);
        EXPECT_EQ(stage.uploads, 2) << "the refused one and the one that went";
    }
    ASSERT_NO_THROW(p.host.tap(dvtest::requireLabel(*dialogs.currentView(), "Done")));
    p.host.flushAnimations();
    p.settle();
    EXPECT_EQ(dvtest::findLabel(p.host.window(), "Upload to SoundCloud"), nullptr) << "the form has gone";
}

// Without a login the screen waits for the browser's login, its title and Cancel whole and apart; Cancel
// ends the wait.
TEST_P(ProgramShareSheetSoundCloud, TheLoginWaitShowsItsTitleAndCancelApart)
{
    NoKeyring noKeyring;
    SoundCloudStage stage;
    dvtest::EnvGuard opener("DRUMVALE_URL_OPENER", "true");
    Walk w("soundcloud-login-wait", GetParam());
    Program& p = w.p;
    ASSERT_NE(exportTheSceneToTheShareSheet(w, "Wait Take"), nullptr);
    DVMainMenuController& menu = mainMenu(w);
    chooseSoundCloud(w, menu);
    DVSoundCloudBaseViewController* screen = menu.soundCloud();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(spinTheProgram(p, [&] { return screen->isWaitingForLogin(); })) << "no wait for the login";
    p.host.flushAnimations();
    w.shot("waiting for the login");
    EXPECT_EQ(screen->titleLabel().text(), DVSoundCloudBaseViewController::kConnectTitle);
    expectHeaderWholeAndApart(p, &screen->titleLabel(), screen->cancelButton());
    ASSERT_NO_THROW(p.host.tap(screen->cancelButton()));
    p.host.flushAnimations();
    p.settle();
    EXPECT_EQ(dvtest::findLabel(p.host.window(), DVSoundCloudBaseViewController::kConnectTitle), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Devices, ProgramShareSheetSoundCloud,
                         testing::Values(WalkDevice{"ipad", true}, WalkDevice{"iphone4s", false},
                                         WalkDevice{"iphone5", false}, WalkDevice{"iphone6", false},
                                         WalkDevice{"iphone6plus", false}),
                         [](const testing::TestParamInfo<WalkDevice>& info) {
                             return std::string(info.param.profile);
                         });

// A SoundCloud share that cannot connect, on the phone, whose export dialog stays open when the share ends
// as cancelled: the upload finds nothing listening at the API's port and the form is cancelled, the login
// page cannot be opened, or the machine is offline (an alert says so in each). The render stays with the
// dialog: Share there again opens the sheet on that render at once and the file goes another way; or the
// dialog is closed, and the render goes with it.
enum class Failure { UploadRefused, LoginPageCannotOpen, Offline };
enum class AfterTheFailure { ShareAnotherWay, CloseTheDialog };
struct FailedShare
{
    Failure failure;
    AfterTheFailure after;
    const char* name;
};

class ProgramShareSheetFailedSoundCloud : public testing::TestWithParam<FailedShare>
{};

TEST_P(ProgramShareSheetFailedSoundCloud, ThePhoneKeepsTheRenderWhileItsExportDialogIsOpen)
{
    const FailedShare c = GetParam();
    NoKeyring noKeyring;
    SoundCloudStage stage;
    // The login page goes to a browser that cannot start.
    dvtest::EnvGuard opener("DRUMVALE_URL_OPENER", "false");
    Walk w("soundcloud-no-connection", WalkDevice{"iphone6", false});
    Program& p = w.p;
    const int folders = renderFolders();
    if (c.failure == Failure::UploadRefused) {
        ASSERT_TRUE(SoundCloudStage::logIn(p));
        SoundCloudStage::aimAt("http://127.0.0.1:9");
    }
    const std::time_t before = std::time(nullptr);
    ASSERT_NE(exportTheSceneToTheShareSheet(w, "Kept Take"), nullptr);
    MenuView& menu = *p.phoneRoot().menuView();
    const std::string rendered = menu.exportWorkflow()->exportFilePath;
    ASSERT_TRUE(fs::exists(rendered));

    chooseSoundCloud(w, menu, c.failure != Failure::Offline);
    DVDialogManager& dialogs = p.delegate->dialogManager();
    if (c.failure == Failure::UploadRefused) {
        DVExportToSoundCloudViewController* form = uploadForm(menu);
        ASSERT_NE(form, nullptr);
        ASSERT_NO_THROW(p.host.tap(form->shareButton()));
        ASSERT_TRUE(spinTheProgram(p, [&] {
            return DVAlertView::alertShowing(dialogs.currentView()) != nullptr;
        })) << "nothing says the upload failed";
        p.host.flushAnimations();
        EXPECT_EQ(form->exportProgressView(), nullptr);
        EXPECT_EQ(DVAlertView::alertShowing(dialogs.currentView())->message(), kUnreachable);
        {
            std::lock_guard lock(stage.mutex);
            EXPECT_EQ(stage.uploads, 0);
        }
        w.shot("the upload could not connect");
        ASSERT_NO_THROW(p.host.tap(dvtest::requireLabel(*dialogs.currentView(), "OK")));
        p.host.flushAnimations();
        ASSERT_NO_THROW(p.host.tap(form->cancelButton()));
    } else {
        ASSERT_TRUE(spinTheProgram(p, [&] {
            return DVAlertView::alertShowing(dialogs.currentView()) != nullptr;
        })) << "nothing says the login could not start";
        p.host.flushAnimations();
        EXPECT_EQ(DVAlertView::alertShowing(dialogs.currentView())->title(),
                  mainmenu::kSoundCloudOfflineTitle);
        w.shot("SoundCloud could not connect");
        ASSERT_NO_THROW(p.host.tap(dvtest::requireLabel(*dialogs.currentView(), "Dismiss")));
    }
    p.host.flushAnimations();
    p.settle();
    ASSERT_NE(menu.exportAudio(), nullptr) << "the export dialog stays open";
    EXPECT_EQ(menu.soundCloud(), nullptr);
    EXPECT_TRUE(fs::exists(rendered)) << "the render stays with it";
    EXPECT_EQ(renderFolders(), folders + 1);
    w.shot("back at the export dialog");

    if (c.after == AfterTheFailure::CloseTheDialog) {
        w.tap(menu.exportAudio()->view(), "Back");
        p.settle();
        EXPECT_EQ(menu.exportAudio(), nullptr);
        EXPECT_FALSE(fs::exists(fs::path(rendered).parent_path())) << "the render goes with the dialog";
        EXPECT_EQ(renderFolders(), folders);
        return;
    }
    // Share again: the sheet comes at once on the same file, nothing rendered.
    ASSERT_NO_THROW(p.host.tap(menu.exportAudio()->exportButton()));
    p.host.flushAnimations();
    auto* sheet = dynamic_cast<ui::ActivityViewController*>(
        p.delegate->shell().rootController().presentedViewController());
    ASSERT_NE(sheet, nullptr) << "the sheet without a second render";
    EXPECT_EQ(sheet->items(), std::vector<std::string>{rendered});
    EXPECT_FALSE(menu.exportAudio()->bouncer()->isRendering());
    EXPECT_EQ(renderFolders(), folders + 1);
    w.shot("the sheet again");
    w.tap("iTunes File Sharing");
    p.host.advance(0.5);
    w.tap("OK");
    p.host.advance(0.5);
    p.settle();
    const fs::path copy = sharedCopy("Kept Take.wav", before);
    EXPECT_FALSE(copy.empty()) << "the WAV in the documents";
    EXPECT_TRUE(copy.empty() || fileBytes(copy.string()).size() > 44u);
    if (!copy.empty()) fs::remove(copy);
    EXPECT_FALSE(fs::exists(fs::path(rendered).parent_path())) << "the render goes with the share";
    EXPECT_EQ(renderFolders(), folders);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ProgramShareSheetFailedSoundCloud,
    testing::Values(
        FailedShare{Failure::UploadRefused, AfterTheFailure::ShareAnotherWay, "UploadRefusedShareAgain"},
        FailedShare{Failure::UploadRefused, AfterTheFailure::CloseTheDialog, "UploadRefusedBack"},
        FailedShare{Failure::LoginPageCannotOpen, AfterTheFailure::ShareAnotherWay, "NoLoginPageShareAgain"},
        FailedShare{Failure::LoginPageCannotOpen, AfterTheFailure::CloseTheDialog, "NoLoginPageBack"},
        FailedShare{Failure::Offline, AfterTheFailure::ShareAnotherWay, "OfflineShareAgain"},
        FailedShare{Failure::Offline, AfterTheFailure::CloseTheDialog, "OfflineBack"}),
    [](const testing::TestParamInfo<FailedShare>& info) { return std::string(info.param.name); });

// The take walk records from the null device's test signal; the variable is read when the program's audio
// session is made, once a process (ctest runs each walk alone).
TEST_P(ProgramSoundWalk, RecordATakeOnTheSampleScreenAndSaveIt)
{
    dvtest::EnvGuard input("DRUMVALE_NULL_INPUT", "bursts");
    Walk w("take", GetParam());
    Program& p = w.p;
    ASSERT_TRUE(ProjectInfo::get().isMicrophoneAvailable());
    w.tap("A");
    w.tapPad("Pad 3");
    GroupInfo& group = *ProjectInfo::get().getGroup(0);
    const std::string before = group.getMidiChannel(3)->getSampleURI();
    w.shot("started");

    if (w.tablet())
        w.tap(p.padRoot().leftControlPanelView().button(DVLeftToolViewSampleEdit));
    else
        w.tap(p.phoneRoot().bottomToolbar().view(), "Sample");
    w.tap("Record Tab");
    DVSampleRecordViewController* page = nullptr;
    for (ui::View* v = &w.find("Record"); v != nullptr && page == nullptr; v = v->superview())
        page = dynamic_cast<DVSampleRecordViewController*>(v->nextResponder());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->recordButton()->isEnabled());
    w.shot("record page");

    // Armed, then the next burst of the input starts the take and the silence after it ends it.
    w.tap(*page->recordButton());
    p.settle();
    EXPECT_TRUE(page->recordButton()->isSelected());
    EXPECT_NE(dvliveinput::samplingState(), dvliveinput::kSamplingIdle);
    w.shot("armed");
    EXPECT_TRUE(dvtest::spinUntil([] { return dvliveinput::samplingState() == dvliveinput::kSamplingIdle; },
                                  [&] {
                                      p.host.advance(0.02);
                                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                  }))
        << "the take never ended";
    p.settle();
    p.host.flushAnimations();
    EXPECT_FALSE(page->recordButton()->isSelected());
    EXPECT_EQ(page->waveformPreviewStrip()->usedButtons(), 1);
    const std::string take = group.getMidiChannel(3)->getSampleURI();
    EXPECT_NE(take, before) << "the take on pad 3";
    EXPECT_EQ(p.session.HasCurrentGroupChanged(), GroupDirtyLevelNewSound);
    w.expectTransport(false, false);
    w.shot("the take");

    // Save: the folder, then the name.
    ASSERT_TRUE(page->saveButton()->isEnabled());
    w.tap(*page->saveButton());
    ASSERT_TRUE(p.delegate->dialogManager().isSomeDialogVisible()) << "the sample save";
    if (ui::View* top = p.delegate->dialogManager().currentView())
        if (auto* chooser = dynamic_cast<DVSelectFolderViewController*>(top->nextResponder())) {
            w.shot("save: folder");
            w.tap(*chooser->okButton());
        }
    p.host.key(ui::Key::SelectAll);
    p.host.type("Walk Take");
    w.shot("save: name");
    p.host.key(ui::Key::Return);
    p.host.flushAnimations();
    EXPECT_TRUE(dvtest::finishGlobalWork());
    p.settle();
    p.host.flushAnimations();
    EXPECT_EQ(p.delegate->dialogManager().dialogCount(), 0u);
    bool stored = false;
    for (const auto& entry : fs::recursive_directory_iterator(ConstStrings::sharedString().userContentPath()))
        stored = stored || entry.path().filename() == "Walk Take.wav";
    EXPECT_TRUE(stored) << "the take under its name in the user library";
    w.shot("saved as Walk Take");
}

INSTANTIATE_TEST_SUITE_P(Devices, ProgramSoundWalk, dvtest::walkDevices(), dvtest::walkDeviceName);

} // namespace programwalksoundtest
