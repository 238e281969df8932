// The SoundCloud container and its upload form on the headless host, with the client talking to a loopback
// server that plays the service: the browser login and its two endings, the fields an upload sends, the
// file it sends (and the names that may not pick one), the titles the form takes, the end of an upload,
// sign-out and the stored sharing options.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Export/DVExportToSoundCloudViewController.h"
#include "Common/Views/Export/DVExportWorkflow.h"
#include "Common/Views/Export/DVSoundCloudBaseViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecretStore.h"
#include "platform/ui/Image.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/support/GlobalQueueWait.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

// Test programs compile as one unit: this file's names stay its own.
namespace dvsoundclouduploadtest {

namespace fs = std::filesystem;
using Request = dvtest::RawHttpServer::Request;
using Response = dvtest::RawHttpServer::Response;

namespace {

// Must equal the access token in the server's answer below. It is also what a logged-in Stage
// stores, and what the upload has to send in its authorization header.
constexpr char kToken[] = "tok-7";

// What the export workflow would answer and hear.
struct Workflow : DVSoundCloudBaseDelegate, DVExportWorkflowDataSource
{
    // The form takes its title and its file from these, so a test sets them before open. An empty
    // path stands for having no export.
    std::string name = "Jam", path;
    std::vector<bool> closes;
    int failures = 0;
    void soundCloudControllerShouldClose(bool cancelled) override { closes.push_back(cancelled); }
    void soundCloudControllerFailedToConnect() override { ++failures; }
    std::string getExportedName() override { return name; }
    std::string getExportedFilePath() override { return path; }
    std::string getExportedWavFilePath() override { return path; }
    bool getLoopable() override { return true; }
};

// Joins the dialog host to a loopback server that answers as the service would. The server's
// handler and the browser opener run off the main thread, so the status and the list of opened
// pages are guarded by the mutex and the hold flags are atomic. Settings, secrets and notification
// center are declared before the client, which is given references to them, and so outlive it.
struct Stage : DialogStage
{
    std::mutex mutex;
    // Decides how uploads are answered: 201 completes one, and a test sets 500 to have it refused.
    // It is changed only while no upload is under way.
    int uploadStatus = 201;
    std::atomic<bool> holdUploads{false}; // an upload gets no answer while set
    std::atomic<int> heldUploads{0};      // uploads that arrived while held
    // Runs for each request the client makes. Targets it does not know get a 404, so a wrong
    // address shows up as a failed request.
    dvtest::RawHttpServer server{[this](const Request& r) {
        // The wait comes before the mutex is taken. A held upload that kept the lock would block
        // the main thread as soon as a test called openedCount.
        if (r.target == "/api/tracks" && holdUploads.load()) {
            ++heldUploads;
            while (holdUploads.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::lock_guard lock(mutex);
        if (r.target == "/api/tracks") return Response{uploadStatus, "{}"};
        // The answer is the same for any code or state, so the login test may invent its
        // authorization code.
        if (r.target == "/api/oauth2/token") return Response{200, R"({"access_token":"tok-7","scope":"*"})"};
        if (r.target == "/api/me") return Response{200, R"({"username":"dj vale","id":5})"};
        return Response{404, "{}"};
    }};
    std::unique_ptr<foundation::UserDefaults> defaults;
    security::MemorySecretStore secrets;
    foundation::NotificationCenter center;
    std::unique_ptr<SoundCloudWebManager> client;
    std::vector<std::string> opened; // pages handed to the browser
    bool browserTakesPages = true;
    Workflow workflow;
    ui::Ref<DVSoundCloudBaseViewController> container;

    explicit Stage(const char* device, bool loggedIn) : DialogStage(device)
    {
        static int n = 0;
        const std::string sandbox = std::getenv("DRUMVALE_ROOT");
        defaults = std::make_unique<foundation::UserDefaults>(sandbox + "/sc-upload-" + std::to_string(++n) +
                                                              ".plist");
        // The client ID has to be in the settings before the client is built from them.
        defaults->setString(SoundCloudWebManager::kClientIDDefaultsKey, "client-1");
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().setProjectName("Project");
        fs::remove_all(ConstStrings::sharedString().tmpPath());
        fs::create_directories(ConstStrings::sharedString().tmpPath());
        // Whether a Stage starts logged in depends only on this stored token, which is written
        // before the client is created.
        if (loggedIn) secrets.write(SoundCloudWebManager::kAccessTokenAccount, kToken);
        makeClient();
    }
    // Points both the service's API and its login page at the loopback server, so no request
    // leaves the machine.
    void makeClient()
    {
        SoundCloudWebManager::Configuration config;
        config.apiURL = server.url("/api");
        config.connectPageURL = server.url("/connect");
        client = std::make_unique<SoundCloudWebManager>(config, secrets, *defaults, center);
    }
    // Held uploads are released first, or the server's handler would go on looping while the Stage
    // is torn down. An open alert is then closed by the button it has, "Done" after a finished
    // upload and "OK" otherwise, and the container is taken off the screen before its last
    // reference is dropped.
    ~Stage()
    {
        holdUploads = false;
        if (DVAlertView* alert = DVAlertView::alertShowing(manager->currentView())) {
            host.tap(alert->title() == "Export Complete" ? "Done" : "OK");
            host.advance(0.5);
        }
        if (container) manager->removeDialog(container->viewRef());
        container.reset();
        host.advance(0.5);
    }
    // Without arguments the container talks to the Stage's own recording workflow; a test may pass
    // a real one instead. Delegate and data source are set before the dialog is shown, because the
    // form fills its fields from the data source as it opens.
    DVSoundCloudBaseViewController& open(DVSoundCloudBaseDelegate* delegate = nullptr,
                                         DVExportWorkflowDataSource* dataSource = nullptr)
    {
        DVSoundCloudBaseViewController::Environment env;
        env.form.client = client.get();
        env.form.center = &center;
        env.form.defaults = defaults.get();
        // A fixed tempo, which the upload test expects to find in the form data as "120.0".
        env.form.bpm = [] { return 120.0; };
        env.form.stopAllVoices = [] {};
        env.form.isOnline = [] { return true; };
        env.form.dialogs = manager.get();
        env.form.overlayParent = &root->view();
        env.openInBrowser = [this](const std::string& url) {
            // The opener is called on a worker thread while the test reads the list on the main
            // one, hence the lock.
            std::lock_guard lock(mutex);
            opened.push_back(url);
            // False plays a system that cannot open the page, which the container has to report as
            // a failure to connect.
            return browserTakesPages;
        };
        container = ui::make<DVSoundCloudBaseViewController>(env);
        container->delegate = delegate ? delegate : &workflow;
        container->dataSource = dataSource ? dataSource : &workflow;
        manager->showDialog(*container);
        settle();
        return *container;
    }
    // Runs the main loop (the client's notifications, the browser's answer) until `done` or 10 s.
    bool runUntil(const std::function<bool()>& done)
    {
        // Each turn sleeps at least a millisecond, so 10000 turns last ten seconds or more. The
        // condition is tested once again after the loop, as the last turn may have fulfilled it.
        for (int i = 0; i < 10000; ++i) {
            if (done()) return true;
            host.advance(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The browser opener and the client's requests run on the global queue and answer on the main one:
    // each turn waits for the workers before it runs what they handed back.
    void settle()
    {
        // One turn is not enough when an answer handled on the main thread starts another request,
        // as a login does when it leads to the token and then the user's name. Twenty turns leave
        // room for such chains. An upload must not be held during this, since its request would
        // keep the queue busy.
        for (int i = 0; i < 20; ++i) {
            if (!dvtest::finishGlobalWork()) ADD_FAILURE() << "work on the global queue never finished";
            host.advance(0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Dereferences both the container and its form, so it may be called only after open and once
    // the form exists.
    DVExportToSoundCloudViewController& form() { return *container->soundCloudExportView(); }
    bool formShown() const
    {
        auto* f = container->soundCloudExportView();
        // The order of the tests matters: the form may not exist yet, and its view is asked for
        // only when it is already loaded. Having a superview is what counts as shown.
        return f && f->isViewLoaded() && f->view().superview() != nullptr;
    }
    // Returns copies of the upload requests alone, so that login and user requests do not disturb
    // the counts.
    std::vector<Request> uploads() const
    {
        std::vector<Request> found;
        for (const Request& r : server.requests())
            if (r.target == "/api/tracks") found.push_back(r);
        return found;
    }
    std::size_t openedCount()
    {
        std::lock_guard lock(mutex);
        return opened.size();
    }
    // Share, then run until the upload has ended one way or the other.
    void share()
    {
        // Calls the handler directly, so it works even when the button is disabled. If no overlay
        // appears, the wait ends at once. The result of the wait is dropped, so the tests have to
        // check for themselves how the upload ended.
        form().clickShare();
        runUntil([this] { return form().exportProgressView() == nullptr; });
        settle();
    }
    std::string tmp(const std::string& file) const
    {
        return (fs::path(ConstStrings::sharedString().tmpPath()) / file).string();
    }
};

// Builds the piece of multipart form data that a field should produce, with the blank line that
// separates the header from the value. part("track[bpm]", "120.0") gives name="track[bpm]", two
// line breaks, 120.0 and a final line break.
std::string part(const std::string& name, const std::string& value)
{
    return "name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

} // namespace

TEST(DVSoundCloudUpload, LoginRunsInTheBrowserAndEndsWithTheClientsNotification)
{
    struct Case
    {
        const char* ending; // "login", "denied", "cancel", "browser refuses"
        bool formShown;
        // An empty list means that the container did not close; {true} means that it closed once,
        // as cancelled.
        std::vector<bool> closes;
        int failures;
    };
    const Case cases[] = {
        {"login", true, {}, 0},
        {"denied", false, {true}, 0},
        {"cancel", false, {true}, 0},
        {"browser refuses", false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        Stage s("ipad", false);
        // Set before open, because opening the container already sends the login page to the
        // browser.
        s.browserTakesPages = std::string(c.ending) != "browser refuses";
        DVSoundCloudBaseViewController& box = s.open();
        // The page is opened on a worker thread, so the test waits until the entry is there before
        // it reads opened[0].
        ASSERT_TRUE(s.runUntil([&] { return s.openedCount() == 1; }));
        // rfind with position 0 matches only at the start, which makes this a check of the
        // address's beginning.
        EXPECT_EQ(s.opened[0].rfind(s.server.url("/connect?"), 0), 0u) << s.opened[0];
        EXPECT_EQ(box.titleLabel().text(), "Connect to SoundCloud");
        EXPECT_FALSE(s.formShown());
        if (std::string(c.ending) == "login") {
            EXPECT_TRUE(box.isWaitingForLogin());
            EXPECT_FALSE(box.waitingLabel().isHidden());
            // The browser's redirect reaches the client, which fetches the token and posts the change.
            const std::string& page = s.opened[0];
            // Skips the six characters of "state=" and takes everything up to the next "&", so
            // "state=abc&scope=x" gives "abc". If the state comes last, find returns npos and
            // substr takes the rest of the address.
            const std::size_t at = page.find("state=") + 6;
            const std::string state = page.substr(at, page.find('&', at) - at);
            // The redirect has to carry back the state of the page that was just opened, since
            // OAuth uses it to match the answer to the request. Only the code is made up.
            s.client->handleAuthorizationCallback("drumvale2-soundcloud://callback?code=c0de&state=" + state);
            ASSERT_TRUE(s.runUntil([&] { return s.formShown(); }));
        } else if (std::string(c.ending) == "denied") {
            // Posted directly to the center the container was given, in place of a login page on
            // which the user refuses access.
            s.center.post(foundation::Notification{kDVSoundCloudLoginCanceled, nullptr, {}, {}});
        } else if (std::string(c.ending) == "cancel") {
            s.host.tap("Cancel");
        }
        s.settle();
        // A refusing browser is the one ending that counts as a failure and not as a close, while
        // a denied login and a tap on Cancel both close as cancelled.
        EXPECT_EQ(s.workflow.closes, c.closes);
        EXPECT_EQ(s.workflow.failures, c.failures);
        EXPECT_EQ(s.formShown(), c.formShown);
        EXPECT_EQ(box.isWaitingForLogin(), false);
    }
}

TEST(DVSoundCloudUpload, LoggedInOpensTheFormWithTheExportAndSignOutReturnsToTheLogin)
{
    for (const char* device : {"ipad", "iphone6"}) {
        SCOPED_TRACE(device);
        Stage s(device, true);
        s.workflow.name = "Night Loop";
        s.workflow.path = s.tmp("Night Loop.wav");
        DVSoundCloudBaseViewController& box = s.open();
        ASSERT_TRUE(s.formShown());
        // With a token already stored, the form opens directly and no login page goes to the
        // browser.
        EXPECT_EQ(s.openedCount(), 0u);
        EXPECT_EQ(box.titleLabel().text(), "Upload to SoundCloud");
        EXPECT_TRUE(box.cancelButton().isHidden());
        DVExportToSoundCloudViewController& f = s.form();
        EXPECT_EQ(f.trackName().text(), "Night Loop");
        EXPECT_EQ(f.exportFilePath, s.workflow.path);
        EXPECT_TRUE(f.twitterSwitch().isHidden());
        EXPECT_TRUE(f.connectFacebookButton().isHidden());
        // The name comes from the service in a request of its own, so the label is filled some
        // time after the form appears.
        ASSERT_TRUE(s.runUntil([&] { return f.userNameLabel().text() == "Connected as dj vale"; }));
        s.host.advance(0.1);
        ASSERT_TRUE(
            s.host.renderPNG(uiprobe::fixturePath(std::string("soundcloud-upload-") + device + ".png")));

        f.clickSignOut();
        s.settle();
        EXPECT_FALSE(s.client->isLoggedIn());
        EXPECT_FALSE(s.formShown());
        EXPECT_TRUE(box.isWaitingForLogin());
        // Signing out starts a new login at once: it is the first page this Stage opens, and the
        // container goes back to waiting.
        EXPECT_EQ(s.openedCount(), 1u);
        s.host.advance(0.1);
        ASSERT_TRUE(s.host.renderPNG(
            uiprobe::fixturePath(std::string("soundcloud-login-waiting-") + device + ".png")));
        // Going back to the login is not an end of the upload, so the workflow hears nothing.
        EXPECT_TRUE(s.workflow.closes.empty());
    }
}

// The track's title takes any name a file could have: accents and names the restricted check keeps for
// devices pass, the characters a file name cannot hold and an empty title do not.
TEST(DVSoundCloudUpload, TheTrackTitleTakesAnyGeneralName)
{
    Stage s("iphone6", true);
    s.workflow.path = s.tmp("Jam.wav");
    s.open();
    ASSERT_TRUE(s.formShown());
    DVExportToSoundCloudViewController& f = s.form();
    // The type of the field decides which check applies to the title; the cases below depend on it
    // being the general one.
    EXPECT_EQ(f.trackName().type(), DVTextField::General);
    struct Case
    {
        const char* title;
        bool shareable;
    };
    for (const Case c : {Case{"Café Groove", true}, Case{"Con", true}, Case{"Beat #2 (live)", true},
                         Case{"Side A/B", false}, Case{"Why?", false}, Case{"  ", false}}) {
        SCOPED_TRACE(c.title);
        // Sets the title through the form, which also updates the Share button that the next line
        // checks.
        f.setProjectName(c.title);
        EXPECT_EQ(f.shareButton().isEnabled(), c.shareable);
    }
}

TEST(DVSoundCloudUpload, TheUploadSendsTheFormsFields)
{
    struct Case
    {
        const char* title;
        bool isPublic, twitterOn;
    };
    // A title that looks like a path is only a title: the file is the export's.
    const Case cases[] = {{"Night Loop", true, true}, {"../x", false, false}, {"a\"b", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Stage s("ipad", true);
        // The file is named unlike any of the titles, so the filename found in the request can
        // only come from the export's path.
        s.workflow.path = s.tmp("render.wav");
        std::ofstream(s.workflow.path, std::ios::binary) << std::string(5000, 'w');
        s.open();
        DVExportToSoundCloudViewController& f = s.form();
        f.setProjectName(c.title);
        c.isPublic ? f.clickPublic() : f.clickPrivate();
        // Comes after the choice of public or private, because the Twitter controls are enabled
        // only for a public track, as the next checks show.
        f.twitterSwitch().setOn(c.twitterOn);
        EXPECT_EQ(f.twitterSwitch().isEnabled(), c.isPublic);
        EXPECT_EQ(f.connectTwitterButton().isEnabled(), c.isPublic);
        EXPECT_EQ(!f.publicCheck().isHidden(), c.isPublic);
        EXPECT_EQ(!f.privateCheck().isHidden(), !c.isPublic);
        s.share();
        const auto ups = s.uploads();
        ASSERT_EQ(ups.size(), 1u);
        // Refers to the request copied into ups, which stays alive to the end of the loop body.
        const std::string& body = ups[0].body;
        EXPECT_EQ(ups[0].header("authorization"), std::string("OAuth ") + kToken);
        // The title has to appear exactly as typed. In the last case the quote stands in the
        // field's value and not in a header, so it is expected without any escaping.
        for (const std::string& want :
             {part("track[title]", c.title), part("track[sharing]", c.isPublic ? "public" : "private"),
              part("track[bpm]", "120.0"), part("track[track_type]", "loop"),
              part("track[downloadable]", "true"), std::string("filename=\"render.wav\""),
              std::string(5000, 'w'), std::string("filename=\"SoundCloudArtwork.jpg\""),
              std::string("\xFF\xD8\xFF")})
            EXPECT_NE(body.find(want), std::string::npos) << want;
        // No connections are known, so nothing is shared on.
        EXPECT_EQ(body.find("track[shared_to]"), std::string::npos);
        // A 2xx answer completes the upload: the done alert, then the container closes as uploaded.
        EXPECT_TRUE(f.exportSuccess);
        DVAlertView* alert = DVAlertView::alertShowing(s.manager->currentView());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "Export Complete");
        EXPECT_EQ(alert->message(), "Your track had been uploaded to SoundCloud!");
        s.host.tap("Done");
        s.settle();
        // The container closes only after "Done" is tapped, and false reports that the share was
        // not cancelled.
        EXPECT_EQ(s.workflow.closes, std::vector<bool>{false});
    }
}

// Without an export nothing goes, whatever the track is called: not a file named after it in the temporary
// folder (a render writes into a folder of its own, so that file would be someone else's), nor one outside.
TEST(DVSoundCloudUpload, WithoutAnExportNothingIsUploaded)
{
    Stage s("ipad", true);
    s.workflow.path.clear();
    // This file and the one outside the folder match two of the titles below. If the form looked a
    // file up by its title, it would find one of them and send it.
    std::ofstream(s.tmp("Jam.wav"), std::ios::binary) << "jam";
    std::ofstream(s.tmp("../x.wav"), std::ios::binary) << "outside";
    s.open();
    DVExportToSoundCloudViewController& f = s.form();
    for (const char* name : {"Jam", "../x", "..", "a/b", "a\\b", "a\nb", "Gone"}) {
        SCOPED_TRACE(name);
        f.setProjectName(name);
        // Asks the form directly which file it would send, before the share shows that nothing
        // reaches the server.
        EXPECT_EQ(f.uploadFilePath(), std::nullopt);
        s.share();
        EXPECT_TRUE(s.uploads().empty());
        // It ends as an upload that did not happen: no alert, the form stays.
        EXPECT_FALSE(f.exportSuccess);
        EXPECT_EQ(DVAlertView::alertShowing(s.manager->currentView()), nullptr);
        EXPECT_TRUE(s.formShown());
    }
    // This file lies beside the temporary folder, so the clean-up in the next Stage would not
    // remove it.
    fs::remove(s.tmp("../x.wav"));
}

// A refused upload closes the overlay and says why over the form, which stays for another try.
TEST(DVSoundCloudUpload, AnUploadThatDoesNotCompleteSaysWhyAndTheFormStays)
{
    Stage s("iphone6", true);
    s.workflow.path = s.tmp("render.wav");
    std::ofstream(s.workflow.path, std::ios::binary) << std::string(100, 'w');
    // The server gets the request in full and then refuses it, so this covers an upload that fails
    // after it was sent.
    s.uploadStatus = 500;
    s.open();
    DVExportToSoundCloudViewController& f = s.form();
    s.share();
    ASSERT_EQ(s.uploads().size(), 1u);
    // A refused upload must not read as complete, though all of its bytes have gone out.
    EXPECT_LT(s.client->getUploadProgress(), 1.0f);
    EXPECT_FALSE(f.exportSuccess);
    EXPECT_EQ(f.exportProgressView(), nullptr);
    const DVAlertView* alert = DVAlertView::alertShowing(s.manager->currentView());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), DVExportToSoundCloudViewController::kFailedTitle);
    // The status code of the answer is part of the message, so this text goes together with the
    // 500 set above.
    EXPECT_EQ(alert->message(), "SoundCloud refused the upload (HTTP 500). Try again later.");
    s.host.tap("OK");
    s.settle();
    EXPECT_TRUE(s.formShown());
    EXPECT_TRUE(s.workflow.closes.empty());
    // The user may try again; Cancel then closes as cancelled.
    s.uploadStatus = 201;
    // The same form and the same file are used again, so the first failure may not leave a state
    // behind that blocks the second upload.
    s.share();
    EXPECT_TRUE(f.exportSuccess);
    s.host.tap("Done");
    s.settle();
    EXPECT_EQ(s.workflow.closes, std::vector<bool>{false});
}

// An upload the user stops with the overlay's Cancel ends without a word: the form stays.
TEST(DVSoundCloudUpload, AnUploadTheUserStopsEndsWithoutAWord)
{
    Stage s("iphone6", true);
    s.workflow.path = s.tmp("render.wav");
    std::ofstream(s.workflow.path, std::ios::binary) << std::string(100, 'w');
    s.open();
    DVExportToSoundCloudViewController& f = s.form();
    // Set before the share, so that the upload cannot be answered before Cancel is tapped.
    s.holdUploads = true;
    f.clickShare();
    // Waits until the server has the request in hand, which makes this a cancel in the middle of
    // an upload and not one before it starts.
    ASSERT_TRUE(s.runUntil([&] { return s.heldUploads.load() == 1; }));
    ASSERT_NE(f.exportProgressView(), nullptr);
    ASSERT_NE(f.exportProgressView()->cancelButton(), nullptr);
    s.host.advance(1.0);
    s.host.tap(*f.exportProgressView()->cancelButton());
    // The server is still silent here, so the overlay has to go because of the cancel and cannot
    // be waiting for an answer.
    ASSERT_TRUE(s.runUntil([&] { return f.exportProgressView() == nullptr; }));
    // Must come before settle, which waits for the global queue to finish and could otherwise be
    // left waiting for the held request.
    s.holdUploads = false;
    s.settle();
    EXPECT_FALSE(f.exportSuccess);
    EXPECT_EQ(DVAlertView::alertShowing(s.manager->currentView()), nullptr);
    EXPECT_TRUE(s.formShown());
    EXPECT_TRUE(s.workflow.closes.empty());
}

TEST(DVSoundCloudUpload, TheSharingOptionsAreStoredAsThreeFlags)
{
    struct Case
    {
        // The flags are stored in the order public, Twitter, Facebook. A list of any other length
        // is passed over and the form starts as public with both switches off, as the third case
        // expects.
        foundation::Array stored;
        bool isPublic, twitter, facebook;
    };
    const Case cases[] = {
        {{foundation::Value(false), foundation::Value(true), foundation::Value(true)}, false, true, true},
        {{foundation::Value(true), foundation::Value(false), foundation::Value(true)}, true, false, true},
        {{foundation::Value(false), foundation::Value(true)}, true, false, false}, // two flags: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.size());
        Stage s("ipad", true);
        // Stored before open, because the form reads its options when it opens.
        s.defaults->setArray(DVExportToSoundCloudViewController::kSwitchesKey, c.stored);
        s.open();
        DVExportToSoundCloudViewController& f = s.form();
        EXPECT_EQ(f.publicButton().isSelected(), c.isPublic);
        EXPECT_EQ(f.privateButton().isSelected(), !c.isPublic);
        EXPECT_EQ(f.twitterSwitch().isOn(), c.twitter);
        EXPECT_EQ(f.facebookSwitch().isOn(), c.facebook);
        f.clickPrivate();
        f.facebookSwitch().setOn(true);
        // The container is taken down completely before the settings are read, so the options must
        // have been stored by the time it is gone.
        s.manager->removeDialog(s.container->viewRef());
        s.container.reset();
        s.host.advance(0.5);
        const auto written = s.defaults->arrayForKey(DVExportToSoundCloudViewController::kSwitchesKey);
        // Three flags must be there before any is read by index. The third case began with two, so
        // its list has to have been replaced by a full one.
        ASSERT_TRUE(written && written->size() == 3);
        EXPECT_FALSE(*(*written)[0].getBool());
        EXPECT_TRUE(*(*written)[2].getBool());
    }
}

TEST(DVSoundCloudUpload, AnUploadEndsTheExportOnceAndItsFileGoes)
{
    // A menu that records only the exits. It ignores the request for a share sheet, since this
    // test opens the upload container itself.
    struct Menu : DVExportWorkflowDelegate
    {
        ui::Ref<ui::ViewController> root;
        std::vector<bool> exits;
        void exitExportWorkflow(bool cancelled) override { exits.push_back(cancelled); }
        void exportWorkflowShowShareSheet(const ui::Ref<ui::ActivityViewController>&,
                                          const ui::Rect&) override
        {}
        void exportWorkflowTransitionToSoundCloud() override {}
        void exportWorkflowCannotConnectToSoundCloud() override {}
        ui::View* getExportWorkflowSuperView() override { return &root->view(); }
        void exportAudioFileShouldClose() override {}
        void exportProjectShouldClose() override {}
    };
    Stage s("ipad", true);
    Menu menu;
    menu.root = s.root;
    DVExportWorkflow workflow;
    workflow.delegate = &menu;
    const std::string wav = s.tmp("Jam.wav");
    std::ofstream(wav, std::ios::binary) << "RIFF....WAVE";
    // The render is reported before the container opens, because the form takes name and file from
    // the workflow at that point.
    workflow.exportAudioRenderComplete(wav, std::nullopt, "Jam", false, true, false);
    s.host.runUntilIdle();
    // The real workflow serves as both delegate and data source, so the end of the upload travels
    // from the container through the workflow to the menu.
    s.open(&workflow, &workflow);
    EXPECT_EQ(s.form().exportFilePath, wav);
    EXPECT_EQ(s.form().trackName().text(), "Jam");
    s.share();
    ASSERT_EQ(s.uploads().size(), 1u);
    EXPECT_NE(s.uploads()[0].body.find("RIFF....WAVE"), std::string::npos);
    s.host.tap("Done");
    s.settle();
    // Uploading, confirming the alert and closing the container must add up to a single exit, and
    // the rendered file is deleted with it.
    EXPECT_EQ(menu.exits, std::vector<bool>{false});
    EXPECT_FALSE(fs::exists(wav));
}

// The artwork an upload carries is an opaque square picture in the program's resources.
TEST(DVSoundCloudUpload, TheArtworkResourceIsASquareJpeg)
{
    // Uses the same resource name as the form, in the folder the program loads its resources from,
    // so a renamed or missing picture is caught here and not at the first upload.
    const fs::path art = fs::path(ConstStrings::sharedString().mainBundlePath()) /
                         DVExportToSoundCloudViewController::kArtworkResource;
    const ui::Ref<ui::Image> image = ui::Image::fromFile(art.string(), 1);
    ASSERT_NE(image, nullptr) << art;
    // JPEG has no transparency, so an image with an alpha channel would point to another format
    // behind the name.
    EXPECT_TRUE(image->isOpaque()) << "a JPEG";
    EXPECT_EQ(image->pixelWidth(), image->pixelHeight());
    EXPECT_GE(image->pixelWidth(), 300);
}

} // namespace dvsoundclouduploadtest
