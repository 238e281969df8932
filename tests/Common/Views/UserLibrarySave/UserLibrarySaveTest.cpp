// The user-library saves on a temporary content root with the real session, live sound setup and content
// store, over a real dialog stack: takes moving out of "Unsaved Recordings" (and over an existing sample),
// kits and instruments with their recordings, the name check, free folder names, the failure table, and the
// kit save walked through both dialog steps on the tablet with fixture pages.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/AudioIO/AudioHelper.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Controls/Cells/DVIconTextCell.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/UserLibrarySave/DVSaveCroppedSample.h"
#include "Common/Views/UserLibrarySave/DVSaveKitDialog.h"
#include "Common/Views/UserLibrarySave/DVSaveSampleDialog.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/GlobalQueueWait.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UiProbe.h"
#include "tests/support/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace ui;

namespace {

// One listener for all four kinds of save dialog. Each message becomes a line of text in order of
// arrival, so comparing the whole list also rules out second reports and a success mixed with a
// failure.
struct Reports : DVSaveSampleDelegate,
                 DVSaveKitDelegate,
                 DVSaveInstrumentDelegate,
                 DVSaveCroppedSampleDelegate
{
    // Tests that go several rounds on one stage empty this between them by assigning a fresh
    // Reports. The object keeps its address, so a delegate pointer to it stays good.
    std::vector<std::string> heard;
    void didSaveCroppedSample(const std::string& name) override { heard.push_back("saved region " + name); }
    void didFailWithError(const std::string&) override { heard.push_back("writer error"); }
    void saveCroppedSampleDidClose() override { heard.push_back("region closed"); }
    void didSaveSampleAtPos(std::int32_t pos) override
    {
        heard.push_back("saved take " + std::to_string(pos));
    }
    void didFailSavingSampleAtPos(std::int32_t pos) override
    {
        heard.push_back("failed take " + std::to_string(pos));
    }
    void didSaveKit() override { heard.push_back("saved kit"); }
    void didFailSavingKit() override { heard.push_back("failed kit"); }
    void didSaveInstrument() override { heard.push_back("saved instrument"); }
    void didFailSavingInstrument() override { heard.push_back("failed instrument"); }
};

// Fixture with a content root, a store, a session and a dialog stage made anew for each test.
// Helpers put recordings and library rows in place, then walk a dialog through its folder step and
// its name step. Afterwards the tests compare files, rows, channels and reports. Some tables call
// TearDown and SetUp themselves to give each case a new world.
class UserLibrarySaveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        // A fresh user content root per test.
        fs::remove_all(ConstStrings::sharedString().userContentPath());
        fs::create_directories(ConstStrings::sharedString().userContentPath());
        // Cleared here as well because a table may run SetUp repeatedly on the same fixture
        // object.
        reports = {};
        posted.clear();
        // Counts set-ups, not tests, so each round of a table also gets a store and a defaults
        // file under names of its own.
        static int n = 0;
        ++n;
        context = dvtest::openUserLibraryStore("save-" + std::to_string(n));
        ASSERT_TRUE(context);
        CoreDataManager& data = CoreDataManager::sharedInstance();
        library = CDExpansion::expansionByProductId("userlibrary", *context);
        // Looks up the nodes the helpers hang their rows on. If one were missing, a later failure
        // would say little about its cause.
        ASSERT_TRUE(library && data.userSamplesRoot() && data.userKitsRoot() &&
                    data.userUnsavedRecordingsNode());

        defaults = std::make_unique<foundation::UserDefaults>(
            dvtest::sandboxFile("save-defaults-" + std::to_string(n) + ".plist"));
        // The project is reset onto the new defaults before the session is created, so the session
        // starts on this round's settings.
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        session = &createSessionMgr();
        session->Initialize();
        session->SetSelectedGroup(0);
        // Pads are the usual case here. The instrument test switches the group to keys and
        // refreshes the channels again.
        session->SetGroupMode(0, eGroupDataModePads);
        session->RefreshChannelSetup();
        stage = std::make_unique<DialogStage>();
        // Notification names gather in arrival order for the tests that count them. The block
        // captures this fixture, so TearDown removes it before the rest is taken apart.
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            "", [this](const foundation::Notification& note) { posted.push_back(note.name); }, this);
    }
    void TearDown() override
    {
        // Comes first because a loader may still be at work on a pad, and the steps below take
        // away the session and the store it works with.
        finishLoading();
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
        // The failure tests leave their alert on screen. It is answered while the dialog stage
        // still exists.
        if (DVAlertView* alert = shownAlert()) stage->host.tap(*alert->alertView()->okButton());
        stage.reset();
        // Taken down from the top: the dialogs are gone by now, then go session, project and the
        // test's context, and last the data manager. The closing loop runs what these steps left
        // queued.
        destroySessionMgr();
        ProjectInfo::resetForTesting();
        context.reset();
        CoreDataManager::sharedInstance().shutDown();
        for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    }

    static std::string userFile(const std::string& rel)
    {
        // Rows store their paths relative to the content root, so one string serves for the row's
        // rel_path and, through this helper, for the file on disk.
        return ConstStrings::sharedString().userContentPath() + "/" + rel;
    }
    static std::vector<std::int16_t> tone(int seed)
    {
        std::vector<std::int16_t> v(600);
        // A saw of 600 values between -1000 and 1000. Neighbours differ and no value comes twice,
        // because 37 and 2001 share no factor, so a cut that is one frame off is noticed. With
        // seed 7 the first values are 707 - 1000 = -293 and then -256.
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = std::int16_t((int(i) * 37 + seed * 101) % 2001 - 1000);
        return v;
    }
    static void writeWav(const std::string& absPath, int seed)
    {
        // Makes the folders on the way. Folder rows in the store do not create directories by
        // themselves in these helpers.
        fs::create_directories(fs::path(absPath).parent_path());
        const auto samples = tone(seed);
        AudioFileIO io;
        ASSERT_TRUE(io.writeFile(absPath, samples.data(), int(samples.size()), 1));
    }
    GroupInfo& group() { return *ProjectInfo::get().getGroup(0); }
    MidiChannel& pad(int i) { return *group().getMidiChannel(i); }

    // A recording in "Unsaved Recordings", loaded into a pad and in the pad's sampling history.
    CDSample* takeOnPad(int padIndex, const std::string& name)
    {
        const std::string rel = "User Library/Unsaved Recordings/" + name + ".wav";
        // The pad's number picks the seed, so two takes in one test have different sound.
        writeWav(userFile(rel), padIndex + 1);
        std::string uri;
        // The row is made in the context the store passes to the block. Only its URI is carried
        // out, and the object is fetched again in the test's own context, where the later checks
        // read it.
        EXPECT_TRUE(context->store().saveWithBlockAndWait([&](data::Context& c) {
            CoreDataManager& data = CoreDataManager::sharedInstance();
            CDSample* s =
                data.createUserSample(name, rel, CDExpansion::expansionByProductId("userlibrary", c),
                                      data.userUnsavedRecordingsNodeInContext(c), c);
            uri = s->uriRepresentation();
        }));
        auto* sample =
            dynamic_cast<CDSample*>(CoreDataManager::sharedInstance().getCDObjectForURL(uri, *context));
        MidiChannel& channel = pad(padIndex);
        channel.clearChannel(false);
        EXPECT_TRUE(MidiChannelController(&channel).setAudioData(sample));
        // The path and position 0 make this recording the current take of the pad. That 0 is the
        // number in "saved take 0" and "failed take 0".
        channel.getSamplingHistory().setNewSamplingPath(userFile(rel));
        channel.getSamplingHistory().setSamplingPos(0);
        return sample;
    }
    // A saved sample of the library in a folder below My Samples.
    CDSample* librarySample(const std::string& folder, const std::string& name)
    {
        const std::string rel = "User Library/My Samples/" + folder + "/" + name + ".wav";
        // The seed of 40 keeps this sound apart from the takes, whose seeds are small pad numbers
        // plus one.
        writeWav(userFile(rel), 40);
        std::string uri;
        EXPECT_TRUE(context->store().saveWithBlockAndWait([&](data::Context& c) {
            CoreDataManager& data = CoreDataManager::sharedInstance();
            CDSample* s = data.createUserSample(
                name, rel, CDExpansion::expansionByProductId("userlibrary", c), folderNode(c, folder), c);
            uri = s->uriRepresentation();
        }));
        return dynamic_cast<CDSample*>(CoreDataManager::sharedInstance().getCDObjectForURL(uri, *context));
    }
    // A folder below My Samples (made when missing), in context c.
    static CDUserPathNode* folderNode(data::Context& c, const std::string& name)
    {
        // The root comes from the same context as the new node, so parent and child belong
        // together when the block is saved.
        CDUserPathNode* root = CoreDataManager::sharedInstance().userSamplesRootInContext(c);
        // An existing folder is returned as it is, so a sample helper and a test can both ask for
        // "Drums" and get one row.
        for (CDUserPathNode* child : root->children())
            if (child->name() == name) return child;
        auto* node = c.insertNewObject<CDUserPathNode>();
        node->setName(name);
        node->setIs_folder(true);
        node->setParent(root);
        // Ties the folder to the user library's expansion, as the helpers do for their samples
        // too.
        node->addCdexpansionfilterObject(CDExpansion::expansionByProductId("userlibrary", c));
        return node;
    }
    CDUserPathNode* folder(const std::string& name)
    {
        // Makes a row and no directory. The free-name test and the failure table rely on the
        // difference.
        std::string uri;
        EXPECT_TRUE(context->store().saveWithBlockAndWait(
            [&](data::Context& c) { uri = folderNode(c, name)->uriRepresentation(); }));
        return dynamic_cast<CDUserPathNode*>(
            CoreDataManager::sharedInstance().getCDObjectForURL(uri, *context));
    }
    // Shows a dialog and answers its chooser with a folder, as the user would.
    template <typename Dialog> std::shared_ptr<Dialog> open(CDUserPathNode& into)
    {
        // Returns the dialog at its name step. The delegate is set before show(), so no answer can
        // go unheard.
        auto dialog = std::make_shared<Dialog>();
        dialog->setDelegate(&reports);
        dialog->show();
        stage->host.flushAnimations();
        EXPECT_TRUE(dialog->selectFolderView());
        // Rows are matched by object ID rather than by pointer, since the chooser may hold other
        // objects for the same row. With no match the chooser keeps its own selection.
        const auto& rows = dialog->selectFolderView()->availableFolders();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->objectID() == into.objectID())
                dialog->selectFolderView()->setCurrentSelection(int(i));
        dialog->selectFolderView()->clickOk();
        stage->host.flushAnimations();
        return dialog;
    }
    // The same for a dialog the test has set up.
    void open(DVUserLibrarySaveDialog& dialog, CDUserPathNode& into)
    {
        // The caller has already set delegate, source and range, which this dialog needs before it
        // is shown.
        dialog.show();
        stage->host.flushAnimations();
        ASSERT_TRUE(dialog.selectFolderView());
        const auto& rows = dialog.selectFolderView()->availableFolders();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->objectID() == into.objectID())
                dialog.selectFolderView()->setCurrentSelection(int(i));
        dialog.selectFolderView()->clickOk();
        stage->host.flushAnimations();
    }
    // Types a name into the name step and confirms it.
    void name(DVUserLibrarySaveDialog& dialog, const std::string& text)
    {
        ASSERT_TRUE(dialog.saveFileView());
        // Replaces the suggested name entirely, so the result does not depend on what the dialog
        // proposed.
        dialog.saveFileView()->textField().setText(text);
        dialog.saveFileView()->clickOk();
        stage->host.flushAnimations();
        // A taken name: the user chooses to overwrite.
        if (DVAlertView* question = shownAlert(); question && !question->isOneButton()) {
            // Reached for a two-button alert, the overwrite question. A one-button alert reports a
            // failure and is left standing, so the caller can read its title and message.
            stage->host.tap(*question->alertView()->okButton());
            stage->host.flushAnimations();
        }
        // A successful save may have started a load. Returning earlier would let the test read the
        // pad before the new sample is on it.
        finishLoading();
    }
    // A saved sample or kit is loaded onto the pad on the global queue, which answers on the main queue:
    // wait for both, twice (an answer may start more work), before the test looks at the pad, names the
    // next file or tears the session down under the loader.
    static void finishLoading()
    {
        for (int pass = 0; pass < 2; ++pass) {
            // Reports without leaving the function, so TearDown can go on with its remaining steps
            // after a stuck loader.
            if (!dvtest::finishGlobalWork()) ADD_FAILURE() << "the pad's loader never finished";
            for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
        }
    }
    DVAlertView* shownAlert()
    {
        return stage ? DVAlertView::alertShowing(stage->manager->currentView()) : nullptr;
    }
    // The place in the library tree, which differs from the place on disk: "My Samples/Drums/Kick
    // 1" against "User Library/My Samples/Drums/Kick 1.wav". The tests check both, because a save
    // has to move both.
    std::string nodePath(const CDSample& s) { return s.cduserpathnode()->getRelativePath(); }

    std::shared_ptr<data::Context> context;
    // Belongs to the context above, so it must not be used after TearDown has reset that context.
    CDExpansion* library = nullptr;
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    std::unique_ptr<DialogStage> stage;
    Reports reports;
    std::vector<std::string> posted;
    foundation::ObserverToken token = foundation::kInvalidObserverToken;
};

} // namespace

// A take is moved, not copied: its file leaves the old folder and its row keeps its identity with
// a new path, name and parent. The channel's URI therefore stays valid, and only its sampling
// history loses the entry.
TEST_F(UserLibrarySaveTest, ATakeLeavesUnsavedRecordingsForTheChosenFolder)
{
    CDSample* take = takeOnPad(3, "Take 7");
    const std::string uri = take->uriRepresentation();
    // The sample dialog works on the current channel, so the pad with the take has to be chosen
    // before the dialog opens.
    group().setCurrentChannel(3);
    std::weak_ptr<DVSaveSampleDialog> weak;
    {
        auto dialog = open<DVSaveSampleDialog>(*folder("Drums"));
        weak = dialog;
        // The creator lets go at once; the dialog lives on until it is answered.
    }
    ASSERT_FALSE(weak.expired());
    // The locked pointer lives until the end of this statement and keeps the dialog alive through
    // its own closing. After it the test holds no reference, so the next line shows that nothing
    // else does either.
    name(*weak.lock(), "Kick 1");
    EXPECT_TRUE(weak.expired()) << "answered, the dialog is freed";
    EXPECT_EQ(reports.heard, std::vector<std::string>{"saved take 0"});
    EXPECT_FALSE(fs::exists(userFile("User Library/Unsaved Recordings/Take 7.wav")));
    EXPECT_TRUE(fs::exists(userFile("User Library/My Samples/Drums/Kick 1.wav")));
    EXPECT_EQ(take->rel_path(), "User Library/My Samples/Drums/Kick 1.wav");
    EXPECT_EQ(take->name(), "Kick 1");
    EXPECT_EQ(nodePath(*take), "My Samples/Drums/Kick 1");
    EXPECT_EQ(pad(3).getSampleURI(), uri) << "the channel plays the same row from its new place";
    EXPECT_EQ(pad(3).getSamplingHistory().getSamplingCount(), 0) << "the take left the history";
    EXPECT_EQ(stage->manager->dialogCount(), 0u);
}

// Three pads are set up so that both sides of the change show: pad 9 plays the old "Kick", pads 3
// and 5 the take. After the overwrite all three must carry the row that was there first, while the
// take's row and file are gone.
TEST_F(UserLibrarySaveTest, OverwriteKeepsTheExistingRowAndSwitchesEveryChannel)
{
    CDSample* existing = librarySample("Drums", "Kick");
    const std::string existingURI = existing->uriRepresentation();
    ASSERT_TRUE(MidiChannelController(&pad(9)).setAudioData(existing));
    takeOnPad(3, "Take 1");
    // A second channel on the same take, one that the dialog is not about. It would be left
    // pointing at a removed row if just the current channel were switched.
    ASSERT_TRUE(MidiChannelController(&pad(5)).setAudioData(pad(3).getSample()));
    group().setCurrentChannel(3);
    auto dialog = open<DVSaveSampleDialog>(*folder("Drums"));
    // The steps are written out instead of calling name(), because that helper answers the
    // overwrite question silently and here the question itself is checked.
    dialog->saveFileView()->textField().setText("Kick");
    dialog->saveFileView()->clickOk();
    stage->host.flushAnimations();
    DVAlertView* question = shownAlert();
    ASSERT_TRUE(question) << "a taken name asks first";
    stage->host.tap(*question->alertView()->okButton());
    stage->host.flushAnimations();
    EXPECT_EQ(reports.heard, std::vector<std::string>{"saved take 0"});
    for (int i : {3, 5, 9}) EXPECT_EQ(pad(i).getSampleURI(), existingURI) << "pad " << i;
    EXPECT_EQ(existing->rel_path(), "User Library/My Samples/Drums/Kick.wav");
    EXPECT_FALSE(fs::exists(userFile("User Library/Unsaved Recordings/Take 1.wav")));
    EXPECT_EQ(CoreDataManager::sharedInstance().userUnsavedRecordingsNode()->children().size(), 0u)
        << "the take's row went";
}

// "Kick" has a row and a file, "Stray" a file alone, and either is enough for a name to count as
// taken. "kick" is free, so the comparison respects case.
TEST_F(UserLibrarySaveTest, TheNameCheckSeesLibraryItemsAndUnknownFiles)
{
    librarySample("Drums", "Kick");
    writeWav(userFile("User Library/My Samples/Drums/Stray.wav"), 3);
    // Makes the dialog's name check callable from the test. Everything else is the real dialog.
    struct Probe : DVSaveSampleDialog
    {
        using DVSaveSampleDialog::isFileExists;
    };
    // The check looks in the chosen folder, so the chooser is answered first.
    auto dialog = open<Probe>(*folder("Drums"));
    const struct
    {
        const char* name;
        bool taken;
    } cases[] = {{"Kick", true}, {"kick", false}, {"Stray", true}, {"Snare", false}};
    for (const auto& c : cases) EXPECT_EQ(dialog->isFileExists(c.name), c.taken) << c.name;
    dialog->close();
}

// Each row saves a group with recordings on pads 1 and 4. The recordings go into a folder named
// after the kit, or after the next free name, and the kit file goes below Kits. Whether the saved
// kit is then loaded shows in the notification and in the group's kit URI.
TEST_F(UserLibrarySaveTest, AKitTakesItsRecordingsIntoAFolderOfItsOwn)
{
    const struct
    {
        const char* name;
        bool folderTaken;
        bool loadOnSuccess;
        const char* sampleFolder;
    } cases[] = {
        {"load", false, true, "Live Kit"},
        {"folder of that name exists", true, true, "Live Kit2"},
        {"written without loading", false, false, "Live Kit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run SetUp once and will run TearDown once more after the test, so
        // each round closes the old world before it opens a new one. The calls stay paired.
        TearDown();
        SetUp();
        // Made after SetUp, in the new store. It takes the name for the samples' folder but not
        // for the kit, which lives below Kits.
        if (c.folderTaken) folder("Live Kit");
        takeOnPad(1, "Take A");
        takeOnPad(4, "Take B");
        const std::string kitBefore = group().getKitURI();
        auto dialog = std::make_shared<DVSaveKitDialog>();
        dialog->setLoadOnSuccess(c.loadOnSuccess);
        dialog->setDelegate(&reports);
        dialog->show();
        // No folder is picked, so the kit lands directly in Kits.
        dialog->selectFolderView()->clickOk();
        name(*dialog, "Live Kit");
        EXPECT_EQ(reports.heard, std::vector<std::string>{"saved kit"});
        const std::string samples = std::string("User Library/My Samples/") + c.sampleFolder + "/";
        EXPECT_TRUE(fs::exists(userFile("User Library/Kits/Live Kit.dvlgrp")));
        EXPECT_TRUE(fs::exists(userFile(samples + "Sample 1.wav")));
        // The files are numbered by pad, not in sequence, so pads 1 and 4 give "Sample 1" and
        // "Sample 4".
        EXPECT_TRUE(fs::exists(userFile(samples + "Sample 4.wav")));
        // Holds for the round without loading too: the recording's row moves with its file, and
        // the pad still refers to that row.
        EXPECT_EQ(pad(1).getSample()->rel_path(), samples + "Sample 1.wav");
        CDKit* kit = CDKit::kitForRelativePath("User Library/Kits/Live Kit.dvlgrp");
        ASSERT_TRUE(kit);
        EXPECT_EQ(kit->cduserpathnode()->getRelativePath(), "Kits/Live Kit");
        const bool notified =
            std::count(posted.begin(), posted.end(), DVUserLibrarySaveDialog::kKitDidLoadNotification) > 0;
        EXPECT_EQ(notified, c.loadOnSuccess);
        // Reads as "unchanged exactly when not loaded", so one line covers all the rows of the
        // table.
        EXPECT_EQ(group().getKitURI() == kitBefore, !c.loadOnSuccess);
    }
}

TEST_F(UserLibrarySaveTest, AFreeFolderNameIsFreeInTheStoreAndOnDisk)
{
    // Three obstacles of different kinds: a row, then a bare directory, then a row again. The name
    // itself, 2 and 3 are therefore taken, and the first free one is "Live Kit4". The count starts
    // at 2, and a free name comes back without a number.
    folder("Live Kit");
    fs::create_directories(userFile("User Library/My Samples/Live Kit2"));
    folder("Live Kit3");
    CDUserPathNode* root = CoreDataManager::sharedInstance().userSamplesRoot();
    EXPECT_EQ(DVUserLibrarySaveDialog::findAvailableNodeName("Live Kit", *library, *root, *context),
              "Live Kit4");
    EXPECT_EQ(DVUserLibrarySaveDialog::findAvailableNodeName("Other", *library, *root, *context), "Other");
}

// What a failed save must leave alone: files, rows and the channels' samples and histories.
TEST_F(UserLibrarySaveTest, AFailedSaveLeavesEverythingAsItWas)
{
    enum Kind { Take, Kit, KitOnAFullDisk };
    const struct
    {
        const char* name;
        Kind kind;
        // Run after the takes are in place and before the dialog opens. It is empty for the full
        // disk, whose limit has to start later.
        std::function<void(UserLibrarySaveTest&)> spoil;
        const char* message;
        const char* report;
    } cases[] = {
        {"take into a folder that cannot be made", Take,
         [](UserLibrarySaveTest&) {
             fs::create_directories(userFile("User Library/My Samples"));
             // The folder has a row in the store but no directory yet. A plain file under its name
             // keeps the directory from being made when the take should move in.
             std::ofstream(userFile("User Library/My Samples/Drums")) << "a file, not a folder";
         },
         DVSaveSampleDialog::kFailedMessage, "failed take 0"},
        {"kit whose document cannot be written", Kit,
         [](UserLibrarySaveTest&) {
             // A folder with content where the document goes: the rename into place fails.
             fs::create_directories(userFile("User Library/Kits/Live Kit.dvlgrp/inside"));
         },
         DVSaveKitDialog::kFailedMessage, "failed kit"},
        {"kit on a full disk", KitOnAFullDisk, nullptr, DVSaveKitDialog::kFailedMessage, "failed kit"},
        {"kit whose second recording cannot move", Kit,
         [](UserLibrarySaveTest&) { fs::remove(userFile("User Library/Unsaved Recordings/Take B.wav")); },
         DVSaveKitDialog::kFailedMessage, "failed kit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CDUserPathNode* drums = folder("Drums");
        CDSample* a = takeOnPad(1, "Take A");
        takeOnPad(4, "Take B");
        group().setCurrentChannel(1);
        // Copied as strings before the save, because the row is live and would show a changed path
        // on both sides of the comparison.
        const std::string aRel = a->rel_path(), aURI = a->uriRepresentation();
        // The group's sounds are edited; a failed save leaves them marked so.
        session->SetCurrentGroupChanged(GroupDirtyLevelNewSound);
        group().setOriginal(false);
        if (c.spoil) c.spoil(*this);
        if (c.kind == Take) {
            auto dialog = open<DVSaveSampleDialog>(*drums);
            name(*dialog, "Kick 1");
        } else {
            auto dialog = std::make_shared<DVSaveKitDialog>();
            dialog->setDelegate(&reports);
            dialog->show();
            dialog->selectFolderView()->clickOk();
            if (c.kind == KitOnAFullDisk) {
                // Nothing more fits: the store cannot commit and the document cannot be written.
                dvtest::FileSizeLimit full(0);
                name(*dialog, "Live Kit");
            } else {
                name(*dialog, "Live Kit");
            }
        }
        EXPECT_EQ(reports.heard, std::vector<std::string>{c.report}) << "success is never reported";
        // name() leaves a one-button alert alone, so the failure message is still on screen here.
        DVAlertView* alert = shownAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Failure");
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(a->rel_path(), aRel);
        EXPECT_EQ(nodePath(*a), "Unsaved Recordings/Take A");
        EXPECT_TRUE(fs::exists(userFile(aRel)));
        EXPECT_EQ(pad(1).getSampleURI(), aURI);
        EXPECT_EQ(pad(1).getSamplingHistory().getSamplingCount(), 1);
        // Asks for a regular file, since one of the cases has put a directory of this name there
        // on purpose.
        EXPECT_FALSE(fs::is_regular_file(userFile("User Library/Kits/Live Kit.dvlgrp")));
        EXPECT_FALSE(fs::exists(userFile("User Library/My Samples/Live Kit")));
        // The one child is "Drums", made by the test. A second would be the kit's sample folder
        // left behind.
        EXPECT_EQ(CoreDataManager::sharedInstance().userSamplesRoot()->children().size(), 1u)
            << "no new folder row";
        EXPECT_FALSE(CDKit::kitForRelativePath("User Library/Kits/Live Kit.dvlgrp"));
        // A successful save may change these marks, so a failed one must leave both as they were
        // set above the save.
        EXPECT_EQ(session->HasCurrentGroupChanged(), GroupDirtyLevelNewSound) << "still marked edited";
        EXPECT_FALSE(group().isOriginal());
    }
}

// The kit save as the user walks it on the tablet: a folder tapped, OK, the name typed, Return.
TEST_F(UserLibrarySaveTest, KitSaveWalkedThroughBothStepsOnTheTablet)
{
    folder("Drums");
    takeOnPad(0, "Take A");
    takeOnPad(2, "Take B");
    // Built by hand below the kits' root, because folderNode() makes its folders below My Samples.
    CDUserPathNode* sets = nullptr;
    {
        std::string uri;
        ASSERT_TRUE(context->store().saveWithBlockAndWait([&](data::Context& c) {
            auto* node = c.insertNewObject<CDUserPathNode>();
            node->setName("Sets");
            node->setIs_folder(true);
            node->setParent(CoreDataManager::sharedInstance().userKitsRootInContext(c));
            node->addCdexpansionfilterObject(CDExpansion::expansionByProductId("userlibrary", c));
            uri = node->uriRepresentation();
        }));
        sets =
            dynamic_cast<CDUserPathNode*>(CoreDataManager::sharedInstance().getCDObjectForURL(uri, *context));
    }
    {
        // The pointer goes out of scope right after show(). The walk through both steps works only
        // if the dialog keeps itself alive until it is answered.
        auto dialog = std::make_shared<DVSaveKitDialog>();
        dialog->setDelegate(&reports);
        dialog->show();
    }
    stage->host.flushAnimations();
    // The test has no dialog to ask, so it finds the chooser as a user's tap would: from the view
    // on top to the controller that is its next responder.
    auto* chooser =
        dynamic_cast<DVSelectFolderViewController*>(stage->manager->currentView()->nextResponder());
    ASSERT_TRUE(chooser);
    // The second row of the list. That it is "Sets" is proved at the end, when the kit's parent is
    // compared.
    stage->host.tap(*chooser->tableView().cellForRow(IndexPath{0, 1}));
    stage->host.flushAnimations();
    EXPECT_TRUE(stage->host.renderPNG(uiprobe::fixturePath("save-kit-folder-ipad.png")));
    stage->host.tap(*chooser->okButton());
    stage->host.flushAnimations();
    // Marks the suggested name, so the typed text replaces it instead of being added to it.
    stage->host.key(Key::SelectAll);
    stage->host.type("Live Kit");
    stage->host.flushAnimations();
    EXPECT_TRUE(stage->host.renderPNG(uiprobe::fixturePath("save-kit-name-ipad.png")));
    stage->host.key(Key::Return);
    stage->host.flushAnimations();
    EXPECT_EQ(reports.heard, std::vector<std::string>{"saved kit"});
    EXPECT_EQ(stage->manager->dialogCount(), 0u);
    EXPECT_TRUE(fs::exists(userFile("User Library/Kits/Sets/Live Kit.dvlgrp")));
    CDKit* kit = CDKit::kitForRelativePath("User Library/Kits/Sets/Live Kit.dvlgrp");
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->cduserpathnode()->parent()->objectID(), sets->objectID()) << "listed in the chosen folder";
    // No load setting was made on this dialog, so this also shows that loading after a save is the
    // default.
    EXPECT_EQ(group().getKitURI(), kit->uriRepresentation());
    for (const char* sample : {"Sample 0", "Sample 2"}) {
        // The folder chosen for the kit does not apply to its recordings. They go below My
        // Samples, into a folder with the kit's name.
        const std::string rel = std::string("User Library/My Samples/Live Kit/") + sample + ".wav";
        EXPECT_TRUE(fs::exists(userFile(rel))) << sample;
        EXPECT_TRUE(CDSample::sampleForRelativePath(rel)) << sample << " is listed";
    }
}

namespace {

// Reads a whole file back as samples. A file that cannot be opened gives an empty list, which
// fails a comparison with real frames instead of stopping the test.
std::vector<std::int16_t> framesOf(const std::string& path)
{
    AudioFileID file;
    AudioFileIO io;
    if (!io.openFile(path, file)) return {};
    // Sized by the header's count first and then cut to what was really read. A negative result
    // counts as nothing read.
    std::vector<std::int16_t> out(file->packetCount());
    if (!out.empty())
        out.resize(std::size_t(
            std::max<std::int64_t>(0, file->readPackets(0, std::uint32_t(out.size()), out.data()))));
    return out;
}

} // namespace

// The four ranges cover the edges of a 600-frame source. 100 to 300 gives those 200 frames, with
// the end left out. An empty range still gives one frame: 0 to 0 takes frame 0, and 50 to 50 takes
// frame 49. An end of 5000 is pulled back to 600, which leaves ten frames from 590.
TEST_F(UserLibrarySaveTest, ACutRegionBecomesASampleOfTheChosenFolder)
{
    const std::string source = userFile("User Library/Unsaved Recordings/Source.wav");
    writeWav(source, 7);
    const auto all = tone(7);
    CDUserPathNode* drums = folder("Drums");
    // Takes the plain channel name in the folder. The suggestions checked below start with "-1".
    writeWav(userFile("User Library/My Samples/Drums/Loop_A.wav"), 2);
    const struct
    {
        std::int64_t start, end;
        std::int64_t wantFrom, wantTo; // frames of the source
    } cases[] = {{100, 300, 100, 300}, {0, 0, 0, 1}, {50, 50, 49, 50}, {590, 5000, 590, 600}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        reports = {};
        // A slash cannot be part of a file name, so the dialog is expected to suggest "Loop_A" for
        // this channel.
        pad(0).setName("Loop/A");
        group().setCurrentChannel(0);
        // The start/stop editor asks for its dialog through the interface it knows.
        auto dialog = std::dynamic_pointer_cast<DVSaveCroppedSample>(DVSaveCroppedSampleDialog::make());
        ASSERT_TRUE(dialog) << "without a registered maker the user library's dialog is made";
        dialog->setDelegate(&reports);
        dialog->setSourcePath(source);
        dialog->setData(c.start, c.end, 0);
        open(*dialog, *drums);
        ASSERT_TRUE(dialog->saveFileView());
        EXPECT_EQ(dialog->saveFileView()->textField().text(), "Loop_A-" + std::to_string(++round))
            << "named after the channel, made unique in the folder";
        // Saved under another name, so the suggested one stays unused until the end of the round,
        // where the test occupies it. The next round must then suggest the following number.
        name(*dialog, "Cut " + std::to_string(round));
        EXPECT_EQ(reports.heard,
                  (std::vector<std::string>{"saved region Cut " + std::to_string(round), "region closed"}));
        const std::string rel = "User Library/My Samples/Drums/Cut " + std::to_string(round) + ".wav";
        // Compares content, not just length, so a region of the right size from the wrong place
        // fails.
        EXPECT_EQ(framesOf(userFile(rel)),
                  std::vector<std::int16_t>(all.begin() + c.wantFrom, all.begin() + c.wantTo));
        CDSample* row = CDSample::sampleForRelativePath(rel);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->cduserpathnode()->parent()->objectID(), drums->objectID());
        // The name is free again under the next number: the cut files take it.
        writeWav(userFile("User Library/My Samples/Drums/Loop_A-" + std::to_string(round) + ".wav"), 2);
    }
}

// A region of a long recording lies past 2^31 bytes of the source's audio data.
TEST_F(UserLibrarySaveTest, ARegionPastTwoGigabytesKeepsItsPlace)
{
    const std::string source = userFile("User Library/Unsaved Recordings/Long.wav");
    fs::create_directories(fs::path(source).parent_path());
    const std::uint32_t frames = 1'200'000'000; // mono: 2.4 GB of audio data, sparse on disk
    // 2.2e9 is more than a signed 32-bit number holds (2,147,483,647), so an offset computed in
    // that width would land elsewhere. The whole 2.4e9 bytes still fit the unsigned 32-bit sizes
    // of a WAV header.
    const std::int64_t at = 1'100'000'000;      // byte 2.2e9 of the data
    {
        tWaveHeader header{};
        AudioHelper::constructWavHeader(header, 1, frames);
        std::uint8_t bytes[tWaveHeader::kSize];
        header.toBytes(bytes);
        std::ofstream out(source, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        // Four recognisable values at the far position. The rest of the data reads as zeros, so a
        // wrong offset gives silence.
        const std::int16_t marks[4] = {11, -22, 33, -44};
        out.seekp(std::streamoff(sizeof bytes) + at * 2);
        out.write(reinterpret_cast<const char*>(marks), sizeof marks);
    }
    // Stretches the file to the length its header announces. The added part is a hole that reads
    // as zeros and normally takes no room on disk.
    fs::resize_file(source, tWaveHeader::kSize + std::uintmax_t(frames) * 2);
    auto dialog = std::make_shared<DVSaveCroppedSample>();
    dialog->setDelegate(&reports);
    dialog->setSourcePath(source);
    // The end is exclusive, so these are exactly the four marked frames.
    dialog->setData(at, at + 4, 0);
    open(*dialog, *folder("Long"));
    name(*dialog, "Far");
    EXPECT_EQ(framesOf(userFile("User Library/My Samples/Long/Far.wav")),
              (std::vector<std::int16_t>{11, -22, 33, -44}));
}

TEST_F(UserLibrarySaveTest, AFailedCutShowsTheFailureAndLeavesNoFile)
{
    CDUserPathNode* drums = folder("Drums");
    const std::string source = userFile("User Library/Unsaved Recordings/Source.wav");
    writeWav(source, 7);
    // Two ways to fail: the source cannot be opened, or writing stops midway. Either way the
    // delegate hears an error and then the close, and neither file nor row may remain.
    for (const bool fullDisk : {false, true}) {
        SCOPED_TRACE(fullDisk ? "full disk" : "missing source");
        reports = {};
        auto dialog = std::make_shared<DVSaveCroppedSample>();
        dialog->setDelegate(&reports);
        dialog->setSourcePath(fullDisk ? source : userFile("User Library/Unsaved Recordings/Missing.wav"));
        dialog->setData(0, 500, 0);
        open(*dialog, *drums);
        if (fullDisk) {
            // 500 frames are 1000 bytes of audio, so a limit of 200 lets the file begin but not
            // finish. That is the case in which a partly written file has to be removed again.
            dvtest::FileSizeLimit full(200);
            name(*dialog, "Cut");
        } else {
            name(*dialog, "Cut");
        }
        EXPECT_EQ(reports.heard, (std::vector<std::string>{"writer error", "region closed"}));
        DVAlertView* failure = shownAlert();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->title(), "Failure");
        EXPECT_FALSE(fs::exists(userFile("User Library/My Samples/Drums/Cut.wav")));
        EXPECT_FALSE(CDSample::sampleForRelativePath("User Library/My Samples/Drums/Cut.wav"));
        const std::string drumsDir = userFile("User Library/My Samples/Drums");
        // The folder may or may not have been made by the attempt. Both are accepted as long as
        // nothing lies in it.
        EXPECT_TRUE(!fs::exists(drumsDir) || fs::is_empty(drumsDir)) << "no temporary file left";
        // Answered at once, so the second round starts without an alert and cannot mistake this
        // one for its own.
        stage->host.tap(*failure->alertView()->okButton());
    }
}

// The keys channel holds one recording, so its file takes the instrument's name, "Warm Keys/Warm
// Keys.wav", where a kit numbers its files by pad. The channel ends up with the new instrument and
// still refers to the same sample row.
TEST_F(UserLibrarySaveTest, AnInstrumentTakesTheKeysRecordingUnderItsName)
{
    session->SetGroupMode(0, eGroupDataModeKeys);
    // The channels follow the group's mode only after this refresh, so it has to come before the
    // take is put on the keys channel.
    session->RefreshChannelSetup();
    CDSample* take = takeOnPad(GroupInfo::kKeysIndex, "Take K");
    const std::string takeURI = take->uriRepresentation();
    auto dialog = std::make_shared<DVSaveInstrumentDialog>();
    dialog->setDelegate(&reports);
    dialog->show();
    dialog->selectFolderView()->clickOk();
    name(*dialog, "Warm Keys");
    EXPECT_EQ(reports.heard, std::vector<std::string>{"saved instrument"});
    EXPECT_TRUE(fs::exists(userFile("User Library/Instruments/Warm Keys.dvlsnd")));
    EXPECT_EQ(take->rel_path(), "User Library/My Samples/Warm Keys/Warm Keys.wav");
    MidiChannel& keys = *group().getMidiChannel(GroupInfo::kKeysIndex);
    ASSERT_TRUE(keys.getInstrument());
    EXPECT_EQ(keys.getInstrument()->rel_path(), "User Library/Instruments/Warm Keys.dvlsnd");
    EXPECT_EQ(keys.getSampleURI(), takeURI);
    EXPECT_EQ(
        std::count(posted.begin(), posted.end(), DVUserLibrarySaveDialog::kResetSoundBrowserNotification), 1);
}

// Cancel goes back one step at a time: from the name to the chooser, and from there out of the
// dialog. The recording stays where it was.
TEST_F(UserLibrarySaveTest, CancelInTheNameStepReturnsToTheChooserAndCancelThereEnds)
{
    takeOnPad(3, "Take 7");
    group().setCurrentChannel(3);
    std::weak_ptr<DVSaveSampleDialog> weak;
    {
        auto dialog = open<DVSaveSampleDialog>(*folder("Drums"));
        weak = dialog;
    }
    // Locking anew in each statement keeps the test from owning the dialog between the steps, so
    // its end after the second cancel can be seen.
    ASSERT_TRUE(weak.lock()->saveFileView());
    weak.lock()->saveFileView()->clickCancel();
    stage->host.flushAnimations();
    ASSERT_FALSE(weak.expired());
    EXPECT_FALSE(weak.lock()->saveFileView());
    EXPECT_EQ(stage->manager->currentView(), &weak.lock()->selectFolderView()->view()) << "the chooser again";
    weak.lock()->selectFolderView()->clickCancel();
    stage->host.flushAnimations();
    EXPECT_TRUE(weak.expired());
    // A cancelled save is neither a success nor a failure, so the delegate hears nothing at all.
    EXPECT_TRUE(reports.heard.empty());
    EXPECT_TRUE(fs::exists(userFile("User Library/Unsaved Recordings/Take 7.wav")));
    EXPECT_EQ(stage->manager->dialogCount(), 0u);
}
