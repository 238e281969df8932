// The file-sharing import on the headless host, with a sandboxed Documents folder and content database:
// which list opens when, the error of the project list shown over the WAV list, the one-time question
// about unsupported files, the at-once and background WAV imports, the row order of the queue, All, the
// disk-space refusals and cancelling.
#include "Common/Views/Import/DVImportViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/ProjectIO/Operations/ImportProject.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Import/DVImportSoundCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToneWav.h"
#include "tests/support/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace ui;

namespace {

// The count is never reset by the delegate itself. runUntilClosed waits for it to rise above zero,
// so a test that waits for a second import must set it back to 0 first.
struct CountingDelegate : DVImportDelegate
{
    int closes = 0;
    void importViewShouldClose() override { ++closes; }
};

std::string documents()
{
    return ConstStrings::sharedString().documentsPath();
}

// Creates parent folders as needed, so the name may contain a subfolder, and replaces a file of
// the same name. The stream is a temporary that closes at the end of its statement, so the bytes
// are on disk before the import looks for them.
void writeFile(const std::string& name, const std::string& bytes)
{
    const fs::path path = fs::path(documents()) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The default rate is the one the import accepts in these tests. Files at 48000 and 22050 are
// expected in the unsupported section.
void wav(const std::string& name, int rate = 44100)
{
    writeFile(name, dvtest::toneWavBytes(rate, 1, 500));
}

// Half as large again as a fifth of the free space, without using any (a sparse tail): other programs
// writing meanwhile cannot make it fit.
void tooLarge(const std::string& name)
{
    // With 100 GiB free and a factor of 5, the file becomes 20 + 10 GiB plus 1 MiB, and five times
    // that is more than 150 GiB. The extra MiB keeps the size above the limit even when hardly any
    // space is free. The file must already exist, because resize_file does not create one.
    const std::uintmax_t fifth = FileManagerHelper::getFreeDiskSpaceInBytes() / ImportProject::kSpaceFactor;
    fs::resize_file(fs::path(documents()) / name, fifth + fifth / 2 + (std::uintmax_t(1) << 20));
}

// SetUp deletes the user content folder above this path, so files found here were put there for
// the running test.
std::string samplesFolder()
{
    return ConstStrings::sharedString().userContentPath() + "/User Library/My Samples";
}

// Every test starts with an emptied Documents folder, an emptied content folder, its own store and
// its own defaults file. What an import remembers in the defaults can therefore carry over between
// two start() calls of one test, but not into the next test.
class ImportViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        // Static, so it keeps counting across the tests of one process and gives each a store name
        // and a defaults file of its own.
        static int counter = 0;
        ++counter;
        // DRUMVALE_ROOT must be set before the tests run, since getenv returns null otherwise and
        // no path can be made from that. The folders removed below are deleted with all their
        // contents, so the paths in ConstStrings must point into a sandbox.
        const fs::path root = std::getenv("DRUMVALE_ROOT");
        fs::remove_all(documents());
        fs::create_directories(documents());
        fs::remove_all(ConstStrings::sharedString().userContentPath());
        context = dvtest::openStoreWithUserLibrary(
            "import-" + std::to_string(counter), [](data::Context& c, CDExpansion& library) {
                auto* samples = c.insertNewObject<CDUserPathNode>();
                samples->setName(ConstStrings::sharedString().userSampleFolderName());
                samples->setIs_folder(true);
                samples->addCdexpansionfilterObject(&library);
            });
        // A fatal failure here skips the test body, but TearDown still runs, with no import
        // created. Resetting the empty pointer is harmless there.
        ASSERT_TRUE(context);
        defaults = std::make_unique<foundation::UserDefaults>(
            (root / ("import-defaults-" + std::to_string(counter) + ".plist")).string());
    }
    // The order matters. The controller goes first because it was given plain pointers to the
    // dialog manager and the defaults. Work still queued on the main loop then runs while the
    // manager exists, and the context is released before the store behind it is shut down.
    void TearDown() override
    {
        import.reset();
        settle();
        manager.reset();
        context.reset();
        CoreDataManager::sharedInstance().shutDown();
    }

    // Stands for one activation of the import. Calling it again builds a new controller in place
    // of the old one, with the same defaults and files, so anything the second import still knows
    // must have been stored outside the controller.
    void start()
    {
        DVImportEnvironment env;
        env.dialogManager = manager.get();
        env.defaults = defaults.get();
        env.overlayParent = [this] { return &rootController->view(); };
        import = std::make_unique<DVImportViewController>(env);
        import->setDelegate(&delegate);
        import->startImport();
    }
    // Turns the main loop until a turn finds nothing to do, then moves the host on by half a
    // second. The limit of 200 turns stops work that keeps queuing itself from hanging the test.
    void settle()
    {
        for (int i = 0; i < 200 && foundation::RunLoop::main().runOnce() > 0; ++i) {}
        host.advance(0.5);
    }
    // Runs the main loop until the import is over (a background import reports through it).
    void runUntilClosed()
    {
        // Gives up after 60 seconds without failing, so a test that depends on the close has to
        // check the count itself. A count left over from an earlier import makes this return at
        // once.
        foundation::RunLoop::main().runUntil([&] { return delegate.closes > 0; }, 60.0);
        settle();
    }
    // Returns the list that is open now, looked up on every call, because finishing the project
    // list replaces it with the WAV list. Tests therefore call list() again after each step and do
    // not keep the reference. With no list open it throws, which ends the test as a failure before
    // anything is dereferenced.
    DVImportFromDocumentViewController& list()
    {
        auto* l = import->isImportWave() ? import->waveImportController() : import->projectImportController();
        if (!l) throw std::runtime_error("no list open");
        return *l;
    }
    // Reaches rows of section 0 only, the importable files. The loop runs first so that the table
    // has laid out its cells. A failed ASSERT leaves just this helper, not the calling test.
    void tapRow(int row)
    {
        host.runUntilIdle();
        auto* cell = list().tableView().cellForRow(IndexPath{0, row});
        ASSERT_TRUE(cell);
        host.tap(*cell);
    }
    // Settles after the tap, so the effects of the button are complete on return. Tests that must
    // look at the screen while an import is still running call host.tap directly.
    void tapButton(Button& button)
    {
        host.runUntilIdle();
        host.tap(button);
        settle();
    }
    // The alert on top of the dialog stack, if the top is one.
    DVAlertView* topAlert() { return DVAlertView::alertShowing(manager->currentView()); }
    // OK and Cancel stand for different answers in different alerts: for the question about
    // unsupported files, OK deletes them and Cancel leaves them.
    void answer(DVAlertView& alert, bool ok)
    {
        Button* button = ok ? alert.alertView()->okButton() : alert.alertView()->cancelButton();
        ASSERT_TRUE(button);
        tapButton(*button);
    }
    // Recognises the overlay by its size: a visible child of the root view at least 1000 wide that
    // is not the dimming view behind the dialogs. The stage must be at least that wide, and its
    // other visible children narrower, for the answer to mean anything.
    bool overlayShown() const
    {
        for (const auto& v : rootController->view().subviews())
            if (v->frame().size.width >= 1000 && v.get() != overlay.overlayView() && !v->isHidden())
                return true;
        return false;
    }

    // Must stay the first member, since the references below bind to its parts while the fixture
    // is being constructed. Members are destroyed in reverse order, so import, declared last, goes
    // before the delegate and defaults it points to.
    DialogStage stage;
    test::HeadlessHost& host = stage.host;
    Ref<ViewController>& rootController = stage.root;
    DVDimmingOverlay& overlay = stage.overlay;
    std::unique_ptr<DVDialogManager>& manager = stage.manager;
    std::shared_ptr<data::Context> context;
    std::unique_ptr<foundation::UserDefaults> defaults;
    CountingDelegate delegate;
    std::unique_ptr<DVImportViewController> import;
};

} // namespace

TEST_F(ImportViewTest, NothingToOfferEndsTheImportAtOnce)
{
    wav("mine.wav");
    // The only file in Documents is listed as one the app exported itself, so it is not offered
    // and the import closes within start(), without opening a dialog.
    defaults->setArray(ImportProject::kAudioFilesExportedKey, {"mine.wav"});
    start();
    EXPECT_EQ(delegate.closes, 1);
    EXPECT_EQ(manager->dialogCount(), 0u);
    EXPECT_FALSE(import->isImportProject() || import->isImportWave());
}

TEST_F(ImportViewTest, ProjectsComeFirstAndTheirErrorShowsOverTheWaveList)
{
    writeFile("big.zip", "PK");
    // The archive holds just two bytes of content, but the size check is expected to refuse it
    // before the content matters: the alert below is about space, not about a broken archive.
    tooLarge("big.zip");
    wav("kick.wav");
    start();
    ASSERT_TRUE(import->isImportProject());
    EXPECT_FALSE(import->isImportWave());
    EXPECT_EQ(list().headline().text(), "Import Projects");
    EXPECT_EQ(list().tableView().numberOfSections(), 1);
    EXPECT_FALSE(list().importButton().isEnabled());

    tapRow(0);
    EXPECT_TRUE(list().importButton().isEnabled() && list().deleteButton().isEnabled());
    tapButton(list().importButton());

    // The refused import still ends the project list. The WAV list opens as usual and stays hidden
    // under the alert until that is answered.
    EXPECT_FALSE(import->isImportProject());
    ASSERT_TRUE(import->isImportWave()) << "the WAV list follows the project list";
    EXPECT_EQ(list().headline().text(), "Import Audio");
    DVAlertView* alert = topAlert();
    ASSERT_TRUE(alert) << "the error lies over the WAV list";
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), DVImportFromDocumentViewController::kProjectsSpaceMessage);
    EXPECT_TRUE(list().view().isHidden());
    EXPECT_TRUE(fs::exists(fs::path(documents()) / "big.zip")) << "nothing was imported";
    EXPECT_EQ(delegate.closes, 0);

    answer(*alert, true);
    EXPECT_FALSE(list().view().isHidden());
    tapButton(list().cancelButton());
    EXPECT_EQ(delegate.closes, 1);
    EXPECT_EQ(manager->dialogCount(), 0u);
}

TEST_F(ImportViewTest, UnsupportedWavesAreOfferedForDeletionOnce)
{
    wav("hires.wav", 48000);
    wav("good.wav");
    start();
    ASSERT_TRUE(import->isImportWave());
    DVAlertView* alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Info");
    EXPECT_EQ(alert->message(), DVImportFromDocumentViewController::kInvalidWavesMessage);
    // Leaving the files keeps them in the list, but in section 1, apart from the importable ones
    // in section 0.
    answer(*alert, false); // Leave
    EXPECT_EQ(topAlert(), nullptr);
    EXPECT_EQ(list().tableView().numberOfSections(), 2);
    EXPECT_EQ(list().rowsInSection(0), 1);
    EXPECT_EQ(list().rowsInSection(1), 1);
    auto* invalid = dynamic_cast<DVImportSoundCell*>(list().tableView().cellForRow(IndexPath{1, 0}));
    ASSERT_TRUE(invalid);
    EXPECT_FALSE(invalid->isValid());
    host.tap(*invalid);
    EXPECT_FALSE(list().importButton().isEnabled()) << "an unsupported row cannot be checked";
    tapButton(list().cancelButton());
    EXPECT_EQ(delegate.closes, 1);

    // The controller is new, so the answer given above must have been remembered outside it. The
    // question returns only when a file turns up that it has not yet covered.
    start(); // the next activation
    ASSERT_TRUE(import->isImportWave());
    EXPECT_EQ(topAlert(), nullptr) << "no second question about the same file";
    tapButton(list().cancelButton());

    wav("mono22k.wav", 22050);
    start();
    alert = topAlert();
    ASSERT_TRUE(alert) << "a new unsupported file asks again";
    // The question came up because of the new file, but Delete removes every unsupported file,
    // including the one left in place the first time.
    answer(*alert, true); // Delete
    EXPECT_FALSE(fs::exists(fs::path(documents()) / "hires.wav"));
    EXPECT_FALSE(fs::exists(fs::path(documents()) / "mono22k.wav"));
    EXPECT_TRUE(fs::exists(fs::path(documents()) / "good.wav"));
    EXPECT_EQ(list().rowsInSection(1), 0);
    EXPECT_EQ(list().rowsInSection(0), 1);
}

// Ten files are the most that are imported at once; the eleventh moves the whole import to the
// background, behind the overlay with its progress view.
TEST_F(ImportViewTest, FewWavesImportAtOnceManyBehindTheOverlay)
{
    struct Case
    {
        int files;
        bool background;
    };
    for (auto c : std::to_array<Case>({{10, false}, {11, true}})) {
        SCOPED_TRACE(c.files);
        // Removes the files of the previous case, so the count at the end covers this case alone.
        fs::remove_all(samplesFolder());
        // Without this, the close of the first case would make runUntilClosed return before the
        // second import is over.
        delegate.closes = 0;
        for (int i = 0; i < c.files; ++i) wav("take" + std::to_string(100 + i) + ".wav");
        start();
        ASSERT_TRUE(import->isImportWave());
        tapButton(list().allButton());
        tapButton(list().importButton());
        DVSelectFolderViewController* chooser = list().selectFolderView();
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->currentSelection(), 0);
        // Tapped without settling: tapButton would turn the main loop, and the background import
        // could report its end and take the overlay away before the checks below.
        host.tap(*chooser->okButton());
        if (c.background) {
            EXPECT_TRUE(overlayShown());
            ASSERT_TRUE(list().importProgressView());
            EXPECT_EQ(list().importProgressView()->currentStateLabel()->text(), "Importing");
        } else {
            EXPECT_FALSE(overlayShown());
        }
        runUntilClosed();
        EXPECT_EQ(delegate.closes, 1);
        EXPECT_FALSE(overlayShown());
        int imported = 0;
        // Adds 1 for each regular file and 0 for anything else, so subfolders do not count.
        for (const auto& e : fs::directory_iterator(samplesFolder())) imported += e.is_regular_file();
        EXPECT_EQ(imported, c.files);
    }
}

// Rows 1 and 3 are b.wav and d.wav. If row 1 left the list first, d.wav would move up to row 2 and
// index 3 would mean e.wav. Checking the unchecked files as well as the imported ones catches such
// a shift.
TEST_F(ImportViewTest, CheckedRowsAreQueuedFromTheHighestRow)
{
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}) wav(name);
    start();
    tapRow(1);
    tapRow(3);
    EXPECT_EQ(list().checkedRows(), (std::vector<bool>{false, true, false, true, false}));
    tapButton(list().importButton());
    host.tap(*list().selectFolderView()->okButton());
    runUntilClosed();
    for (const char* name : {"b.wav", "d.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::exists(samplesFolder() + "/" + name));
        EXPECT_FALSE(fs::exists(fs::path(documents()) / name));
    }
    for (const char* name : {"a.wav", "c.wav", "e.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::exists(samplesFolder() + "/" + name));
        EXPECT_TRUE(fs::exists(fs::path(documents()) / name));
    }
}

TEST_F(ImportViewTest, AllTogglesAndDeletingEveryProjectMovesOnToWaves)
{
    for (const char* name : {"one.zip", "two.zip", "three.zip"}) writeFile(name, "PK");
    wav("loop.wav");
    start();
    ASSERT_TRUE(import->isImportProject());
    // One row of three is checked by hand, so the first All starts from a mixed state. It has to
    // check the rest, and must not invert the rows or clear them.
    tapRow(1);
    tapButton(list().allButton());
    EXPECT_EQ(list().checkedRows(), std::vector<bool>(3, true)) << "any unchecked row: all get checked";
    EXPECT_TRUE(list().deleteButton().isEnabled() && list().importButton().isEnabled());
    tapButton(list().allButton());
    EXPECT_EQ(list().checkedRows(), std::vector<bool>(3, false));
    EXPECT_FALSE(list().deleteButton().isEnabled() || list().importButton().isEnabled());

    tapButton(list().allButton());
    // No alert is answered here: the deletion is expected to go through without a question.
    tapButton(list().deleteButton());
    EXPECT_FALSE(fs::exists(fs::path(documents()) / "two.zip"));
    EXPECT_FALSE(import->isImportProject());
    EXPECT_TRUE(import->isImportWave()) << "an empty project list ends and the WAV list opens";
    EXPECT_EQ(delegate.closes, 0);
}

// Both files are checked and only huge.wav is too large. The check has to cover the whole
// selection before the first copy, or small.wav would already have been moved.
TEST_F(ImportViewTest, TooLittleSpaceForOneWaveRefusesTheWholeImport)
{
    wav("small.wav");
    wav("huge.wav");
    tooLarge("huge.wav");
    start();
    ASSERT_TRUE(import->isImportWave());
    ASSERT_EQ(list().rowsInSection(0), 2);
    tapButton(list().allButton());
    tapButton(list().importButton());
    host.tap(*list().selectFolderView()->okButton());
    settle();
    DVAlertView* alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), DVImportFromDocumentViewController::kWavesSpaceMessage);
    // The import counts as closed while its error is still showing; the alert outlives the list
    // and is answered afterwards.
    EXPECT_EQ(delegate.closes, 1);
    EXPECT_FALSE(fs::exists(samplesFolder() + "/small.wav")) << "nothing is imported";
    EXPECT_TRUE(fs::exists(fs::path(documents()) / "small.wav"));
    answer(*alert, true);
    EXPECT_EQ(manager->dialogCount(), 0u);
}

TEST_F(ImportViewTest, CancellingTheFolderChoiceKeepsTheListAndItsButtons)
{
    wav("a.wav");
    wav("b.wav");
    start();
    tapRow(0);
    tapButton(list().importButton());
    ASSERT_TRUE(list().selectFolderView());
    EXPECT_TRUE(list().view().isHidden());
    host.tap(*list().selectFolderView()->cancelButton());
    settle();
    EXPECT_EQ(list().selectFolderView(), nullptr);
    EXPECT_FALSE(list().view().isHidden());
    // The button is enabled only while a row is checked, so this also shows that the choice of
    // a.wav survived the cancelled dialog.
    EXPECT_TRUE(list().importButton().isEnabled());
    EXPECT_EQ(delegate.closes, 0);
    EXPECT_TRUE(fs::exists(fs::path(documents()) / "a.wav"));
}

// A zip that cannot be imported is named, with its cause, once the import is over.
TEST_F(ImportViewTest, ProjectsImportOnTheImportersThreadBehindTheOverlay)
{
    // Rows follow the names, so row 0 is broken.zip. The second archive stays unchecked, which
    // leaves one row in the list to look at while the import runs.
    writeFile("broken.zip", "PK not really a zip");
    writeFile("kept.zip", "PK");
    start();
    ASSERT_TRUE(import->isImportProject());
    tapRow(0);
    // The button's action alone, without a turn of the main loop: the import's report waits on the loop, so
    // the list is still there to be looked at however fast the importer's thread is.
    list().importButton().sendActions(ui::kTouchUpInside);
    EXPECT_TRUE(overlayShown());
    ASSERT_TRUE(list().importProgressView());
    EXPECT_EQ(list().rowsInSection(0), 1) << "the queued row left the list; the unchecked one stays";
    EXPECT_EQ(list().checkedRows(), std::vector<bool>{false});
    EXPECT_FALSE(list().importButton().isEnabled());
    runUntilClosed();
    EXPECT_EQ(delegate.closes, 1) << "the import ended the list, and nothing else was on offer";
    EXPECT_FALSE(overlayShown());
    // The zip could not be imported: the user is told which and why, and it stays for another try.
    DVAlertView* alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    // rfind with position 0 can match only at the start, so this tests for a prefix. The text of
    // the cause after the colon is left open and printed if the check fails.
    EXPECT_EQ(alert->message().rfind(
                  std::string(DVImportFromDocumentViewController::kProjectFailedMessage) + "broken.zip: ", 0),
              0u)
        << alert->message();
    EXPECT_TRUE(fs::exists(fs::path(documents()) / "broken.zip"));
    answer(*alert, true);
    EXPECT_EQ(manager->dialogCount(), 0u);
}

// A WAV named in Latin-1 is listed under the UTF-8 form it is imported as, and the row still imports that
// file.
TEST_F(ImportViewTest, ALatin1NameIsListedAsItWillBeImported)
{
    // The byte E9 is é in Latin-1 and becomes the two bytes C3 A9 in UTF-8. The space after the
    // escape ends it; a following letter from a to f would be read as part of the number. The file
    // system must accept names that are not valid UTF-8.
    wav("Caf\xe9 Kick.wav");
    start();
    ASSERT_TRUE(import->isImportWave());
    host.runUntilIdle();
    auto* cell = dynamic_cast<DVImportSoundCell*>(list().tableView().cellForRow(IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->title().text(), "Caf\xc3\xa9 Kick.wav");
    tapRow(0);
    tapButton(list().importButton());
    host.tap(*list().selectFolderView()->okButton());
    runUntilClosed();
    EXPECT_EQ(topAlert(), nullptr);
    // The source has to be found and removed under its original bytes, although the list shows the
    // converted name.
    EXPECT_FALSE(fs::exists(fs::path(documents()) / "Caf\xe9 Kick.wav"));
    EXPECT_EQ(dvtest::namesIn(samplesFolder()), std::vector<std::string>{"Caf\xc3\xa9 Kick.wav"});
}

// A WAV file the import leaves out (here its library folder is a file, so no free name can be looked for)
// is named with its cause once the import is over, under the samples' heading, and stays in Documents.
TEST_F(ImportViewTest, AWaveLeftOutIsNamedWithItsCause)
{
    // SetUp removed the content folder, so the parent has to be made before a plain file can take
    // the place of the samples folder.
    fs::create_directories(fs::path(samplesFolder()).parent_path());
    std::ofstream(samplesFolder()) << "not a folder";
    wav("Caf\xe9 Kick.wav");
    start();
    ASSERT_TRUE(import->isImportWave());
    tapRow(0);
    tapButton(list().importButton());
    host.tap(*list().selectFolderView()->okButton());
    runUntilClosed();
    DVAlertView* alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message().rfind(std::string(DVImportFromDocumentViewController::kWavesFailedMessage) +
                                         "Caf\xc3\xa9 Kick.wav: ",
                                     0),
              0u)
        << alert->message();
    EXPECT_TRUE(fs::exists(fs::path(documents()) / "Caf\xe9 Kick.wav"));
    answer(*alert, true);
    EXPECT_EQ(manager->dialogCount(), 0u);
}

// The colour must depend on both flags together. The third step is the telling one: releasing the
// touch must not clear the background while the row is still selected. One cell runs through all
// the steps, so each starts from the state the last one left.
TEST(DVImportSoundCell, PaintsTheSharedColourWhileTouchedOrSelected)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto cell = make<DVImportSoundCell>();
        const Color lit = UIColorDVAdditional::cellBackgroundHighlighted(host.profile());
        const struct
        {
            bool highlighted, selected, lit;
        } steps[] = {
            {true, false, true},   // touched
            {true, true, true},    // and selected
            {false, true, true},   // released, still selected
            {false, false, false}, // deselected
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(testing::Message() << s.highlighted << s.selected);
            cell->setHighlighted(s.highlighted, false);
            cell->setSelected(s.selected, false);
            EXPECT_EQ(cell->backgroundColor(), s.lit ? lit : Color::clear());
        }
    }
}
