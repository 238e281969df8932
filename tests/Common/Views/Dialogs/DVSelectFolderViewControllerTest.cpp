// The folder chooser on the headless host with a content database of its own: the tree's order,
// indentation and names, only the library's folders, the answers and the browser reload on Cancel; the list
// header per device; New Folder creating, tagging or reusing a folder, and a failed save.
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"

#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Controls/Cells/DVIconTextCell.h"
#include "Common/Views/Controls/Cells/DVTableViewHeader.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/support/GlobalQueueWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace ui;

namespace {

// Checks the chooser by tapping its rows and buttons and comparing the list, the selection and the
// delegate's calls with a small known folder tree. Both fixtures start from openStoreWithFolders,
// which fills their context, library and root members from a new store. One puts the chooser's
// view straight into a root view; the other shows it through a dialog manager, because New Folder
// puts further dialogs on top. There createOn() enters a name and, where a save follows, settle()
// must run before the outcome is read. The core data manager is shared, so teardown lets go of the
// context and then shuts the manager down.
struct Choices : DVSelectFolderDelegate
{
    int closes = 0;
    std::vector<std::string> chosen;
    void selectFolderShouldClose() override { ++closes; }
    void selectFolderSelectedNode(CDUserPathNode& node) override { chosen.push_back(node.getRelativePath()); }
};

// A store of its own: My Samples holding b, a (a/x below it) and c of another library, named in an order
// the list must sort.
void openStoreWithFolders(std::shared_ptr<data::Context>& context, CDExpansion*& library,
                          CDUserPathNode*& root)
{
    foundation::markMainThread();
    // The counter gives each call in this process its own file, folders-1.sqlite, then
    // folders-2.sqlite, so folders one test adds can't show up in the next.
    static int counter = 0;
    const std::filesystem::path dir = std::getenv("DRUMVALE_ROOT");
    // An ASSERT in a helper leaves only the helper: SetUp carries on after a failure here, with
    // the members still null.
    ASSERT_TRUE(CoreDataManager::sharedInstance().setupCoreDataStackWithStoreURL(
        dir / "stores" / ("folders-" + std::to_string(++counter) + ".sqlite")));
    context = CoreDataManager::sharedInstance().getManagedContext();
    ASSERT_TRUE(context->store().saveWithBlockAndWait([](data::Context& c) {
        auto* mine = c.insertNewObject<CDExpansion>();
        mine->setProduct_id("userlibrary");
        auto* other = c.insertNewObject<CDExpansion>();
        other->setProduct_id("otherlibrary");
        // Builds one folder row under the given parent and tags it with one library. The tag
        // decides whether the chooser lists the folder for that library.
        auto folder = [&](const std::string& name, CDUserPathNode* parent, CDExpansion* tag) {
            auto* node = c.insertNewObject<CDUserPathNode>();
            node->setName(name);
            node->setIs_folder(true);
            node->setParent(parent);
            node->addCdexpansionfilterObject(tag);
            return node;
        };
        // The root carries only the other library's tag, so its place in the list can't come from
        // the tag filter.
        auto* samples = folder(ConstStrings::sharedString().userSampleFolderName(), nullptr, other);
        // "b" is inserted before "a", so a list in insertion order would fail the order test.
        folder("b", samples, mine);
        folder("x", folder("a", samples, mine), mine);
        folder("c", samples, other);
    }));
    // The pointers made in the block belong to its context and end with it; the library and the
    // root are looked up again here for use on the main thread.
    library = CDExpansion::expansionByProductId("userlibrary",
                                                *CoreDataManager::sharedInstance().contextForCurrentThread());
    root = CoreDataManager::sharedInstance().userSamplesRoot();
    ASSERT_TRUE(library && root);
}

class SelectFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        openStoreWithFolders(context, library, rootNode);
        host.setRoot(rootController);
    }
    void TearDown() override
    {
        context.reset();
        CoreDataManager::sharedInstance().shutDown();
    }

    test::HeadlessHost host;
    Ref<ViewController> rootController = make<ViewController>();
    std::shared_ptr<data::Context> context;
    CDExpansion* library = nullptr;
    CDUserPathNode* rootNode = nullptr;
};

} // namespace

TEST_F(SelectFolderTest, TheLibrarysTreeInNameOrderIndentedByDepth)
{
    auto chooser = make<DVSelectFolderViewController>("Import Audio", *rootNode, *library);
    rootController->view().addSubview(chooser->viewRef());
    host.runUntilIdle();
    std::vector<std::string> names;
    std::vector<double> offsets;
    // Goes through the real cells, not the node list, so the text and the indentation are those
    // the table shows.
    for (int row = 0; row < chooser->tableView().numberOfRows(0); ++row) {
        auto* cell = dynamic_cast<DVIconTextCell*>(chooser->tableView().cellForRow(IndexPath{0, row}));
        ASSERT_TRUE(cell);
        names.push_back(cell->title().text());
        offsets.push_back(cell->offset());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Samples", "a", "x", "b"}))
        << "the root is always listed; another library's folder is not";
    // Each level adds 25: "a" and "b" lie one level below the root at 25, and "x" inside "a" at
    // 50.
    EXPECT_EQ(offsets, (std::vector<double>{0, 25, 50, 25}));
    // The root row is selected from the start, so OK has an answer before any row is tapped.
    EXPECT_EQ(chooser->currentSelection(), 0);
}

TEST_F(SelectFolderTest, OkReportsTheSelectedFolderAndCancelReloadsTheBrowser)
{
    auto chooser = make<DVSelectFolderViewController>("Import Audio", *rootNode, *library);
    Choices choices;
    chooser->setDelegate(&choices);
    rootController->view().addSubview(chooser->viewRef());
    host.runUntilIdle();
    // No row has been tapped yet, so this OK reports the root. The second one follows a tap on row
    // 2, which is "x" in the order Samples, a, x, b.
    host.tap(*chooser->okButton());
    host.tap(*chooser->tableView().cellForRow(IndexPath{0, 2}));
    EXPECT_EQ(chooser->currentSelection(), 2);
    host.tap(*chooser->okButton());
    // Paths use the stored name "My Samples", while the list shows the same root as "Samples".
    EXPECT_EQ(choices.chosen, (std::vector<std::string>{"My Samples", "My Samples/a/x"}));

    int reloads = 0;
    // Registered after both OKs, so the count covers Cancel alone. The block holds a reference to
    // the local counter, which is why the observer is removed before the test ends.
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        DVSelectFolderViewController::kReloadSoundBrowserNotification,
        [&](const foundation::Notification&) { ++reloads; });
    host.tap(*chooser->cancelButton());
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(choices.closes, 1);
    EXPECT_EQ(reloads, 1);

    chooser->view().setHidden(true);
    // Calls the handler directly instead of tapping, so it is the handler's own check for a hidden
    // view that is tested. The count stays at the two answers from before.
    chooser->clickOk();
    EXPECT_EQ(choices.chosen.size(), 2u) << "nothing while hidden under another dialog";
}

// A list header keeps the caller's font on the tablets; on every phone it is drawn in the phones' font and
// casts a shadow strip just below its bottom edge, onto the first row.
TEST(TableViewHeader, DressesItselfForTheDevice)
{
    foundation::markMainThread();
    const Font callerFont = Font::bold(13);
    for (const DeviceProfile& profile : DeviceProfile::all()) {
        SCOPED_TRACE(profile.name);
        test::HeadlessHost host(profile);
        // The frame is passed with a height of 0; the header takes its height from the background
        // kind, as the next check shows.
        DVTableViewHeader header(DVTableViewHeader::metrics(profile), Rect(0, 0, 300, 0),
                                 DVTableViewHeader::kDarkBackground, callerFont, Color::white(), "Kits");
        const double height = header.bounds().height();
        EXPECT_EQ(height, DVTableViewHeader::heightForBackground(DVTableViewHeader::kDarkBackground));
        EXPECT_EQ(header.label().text(), "Kits");
        const bool phone = !profile.isPad();
        EXPECT_EQ(header.label().font(), phone ? Font::named("HelveticaNeue", 16) : callerFont);
        // Must stop the test on a mismatch, because the phone branch takes the last subview as the
        // shadow.
        ASSERT_EQ(header.subviews().size(), phone ? 3u : 2u);
        if (phone) {
            const View& shadow = *header.subviews().back();
            // The strip starts at y = height, the first line outside the header, and is 4 high
            // over the full width of 300.
            EXPECT_EQ(shadow.frame(), Rect(0, height, 300, 4));
        }
    }
}

namespace {

// The chooser over a real dialog stack, for its New Folder button.
class CreateFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        openStoreWithFolders(context, library, rootNode);
        stage = std::make_unique<DialogStage>();
        chooser = make<DVSelectFolderViewController>("Save Sample", *rootNode, *library);
        chooser->setDelegate(&choices);
        // The chooser has to be the manager's current dialog, since the create-folder dialog and
        // the alerts are looked for through the same manager.
        stage->manager->showDialog(*chooser);
        stage->host.flushAnimations();
    }
    void TearDown() override
    {
        // Goes from user to used: the chooser, then the stage with its manager and host, then the
        // context, and last the store under them all.
        chooser.reset();
        stage.reset();
        context.reset();
        CoreDataManager::sharedInstance().shutDown();
    }
    // Types a folder name into the create-folder dialog opened on the given row and confirms it.
    void createOn(int row, const std::string& name)
    {
        // The tapped row becomes the parent of the new folder: row 0 is the root, row 1 is "a".
        stage->host.tap(*chooser->tableView().cellForRow(IndexPath{0, row}));
        stage->host.tap(*chooser->createFolderButton());
        // Lets the dialog finish opening before typing, because type() names no field and relies
        // on the input having the focus.
        stage->host.flushAnimations();
        ASSERT_TRUE(chooser->createFolder());
        stage->host.type(name);
        stage->host.key(Key::Return);
        stage->host.flushAnimations();
    }
    // The asynchronous save runs on the global queue and reports on the main run loop: each turn waits
    // for the save before it runs the report.
    void settle()
    {
        // Ends when the create-folder dialog is gone or an alert is up, as an alert would wait
        // forever for an answer. After 2000 turns it gives up without a failure of its own; the
        // caller's checks then report the state.
        for (int i = 0; i < 2000 && chooser->createFolder() && !question(); ++i) {
            if (!dvtest::finishGlobalWork()) ADD_FAILURE() << "the save never finished";
            stage->host.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stage->host.flushAnimations();
    }
    // Null when the manager's top view is not an alert, so it also serves as the test for "no
    // question asked".
    DVAlertView* question() { return DVAlertView::alertShowing(stage->manager->currentView()); }
    std::string selectedPath()
    {
        const int row = chooser->currentSelection();
        // A negative row means no selection and gives an empty path instead of an index out of
        // range.
        return row < 0 ? "" : chooser->availableFolders()[std::size_t(row)]->getRelativePath();
    }

    std::shared_ptr<data::Context> context;
    CDExpansion* library = nullptr;
    CDUserPathNode* rootNode = nullptr;
    std::unique_ptr<DialogStage> stage;
    Ref<DVSelectFolderViewController> chooser;
    Choices choices;
};

} // namespace

TEST_F(CreateFolderTest, ANewFolderIsCreatedTaggedAndSelected)
{
    createOn(1, "New");
    settle();
    EXPECT_FALSE(chooser->createFolder());
    EXPECT_EQ(selectedPath(), "My Samples/a/New");
    std::vector<std::string> names;
    for (CDUserPathNode* n : chooser->availableFolders()) names.push_back(chooser->getNameForNode(*n));
    // "New" was made under row 1, so it sorts among the children of "a", before "x", and not at
    // the end of the list.
    EXPECT_EQ(names, (std::vector<std::string>{"Samples", "a", "New", "x", "b"}));
    EXPECT_EQ(stage->manager->currentView(), &chooser->view()) << "the chooser shows again";
}

TEST_F(CreateFolderTest, AnUntaggedFolderOfThatNameIsTaggedWithoutAsking)
{
    // "c" is in the store under the root but tagged only for the other library, so the list has
    // not shown it so far.
    createOn(0, "c");
    settle();
    EXPECT_FALSE(question());
    EXPECT_EQ(selectedPath(), "My Samples/c");
    // Four folders were listed before; the fifth is "c", now tagged for this library.
    EXPECT_EQ(chooser->availableFolders().size(), 5u);
}

TEST_F(CreateFolderTest, ATaggedFolderOfThatNameAsksUseOrCancel)
{
    createOn(0, "b");
    // Read without settle(): the question comes up before any save is started.
    DVAlertView* q = question();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->title(), DVCreateFolderDialog::kUseExistingTitle);
    EXPECT_EQ(q->message(), DVCreateFolderDialog::kUseExistingMessage);
    stage->host.tap(*q->alertView()->cancelButton());
    stage->host.flushAnimations();
    ASSERT_TRUE(chooser->createFolder());
    DVCreateFolderViewController* input = chooser->createFolder()->inputDialogView();
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->textField().editing()) << "Cancel goes back to the name";

    // Differs from "b" only in case, so it passes as a new name and is saved without a question.
    // The list then has five folders.
    input->setInputText("B");
    stage->host.key(Key::Return);
    settle();
    EXPECT_EQ(selectedPath(), "My Samples/B") << "names compare exactly";

    // Taps row 0 again because the selection is now "B", and the name has to be looked up under
    // the root to meet "b".
    createOn(0, "b");
    ASSERT_TRUE(question());
    stage->host.tap(*question()->alertView()->okButton());
    stage->host.flushAnimations();
    EXPECT_FALSE(chooser->createFolder());
    EXPECT_EQ(selectedPath(), "My Samples/b");
    EXPECT_EQ(chooser->availableFolders().size(), 5u) << "Use adds no folder";
}

TEST_F(CreateFolderTest, AFailedSaveShowsTheAlertAndKeepsTheList)
{
    // The store refuses new folder rows, as a full disk would.
    {
        // Added after SetUp has stored the four folders, so just the insert made by New Folder
        // fails. The text given to RAISE is what the alert must show. The inner block ends the
        // statement before the save begins.
        auto refuse = context->query("CREATE TRIGGER refuse BEFORE INSERT ON cduserpathnode "
                                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        refuse.step();
    }
    createOn(1, "Lost");
    settle();
    DVAlertView* alert = question();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), DVCreateFolderDialog::kFailedTitle);
    EXPECT_EQ(alert->message(), "disk full") << "the store's own reason";
    // The create-folder dialog is already closed while the alert is up, so the alert belongs to
    // the chooser's level and not to the name input.
    EXPECT_FALSE(chooser->createFolder());
    EXPECT_EQ(chooser->availableFolders().size(), 4u);
    stage->host.tap(*alert->alertView()->okButton());
}
