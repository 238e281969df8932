// The folder chooser on the headless host with a content database of its own: the tree's order,
// indentation and names, only the library's folders, the answers and the browser reload on Cancel; the list
// header per device.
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

#include <gtest/gtest.h>

#include <filesystem>

using namespace ui;

namespace {

struct Choices : DVSelectFolderDelegate
{
    int closes = 0;
    std::vector<std::string> chosen;
    void selectFolderShouldClose() override { ++closes; }
    void selectFolderSelectedNode(CDUserPathNode& node) override { chosen.push_back(node.getRelativePath()); }
};

class SelectFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        static int counter = 0;
        const std::filesystem::path root = std::getenv("DRUMVALE_ROOT");
        ASSERT_TRUE(CoreDataManager::sharedInstance().setupCoreDataStackWithStoreURL(
            root / "stores" / ("folders-" + std::to_string(++counter) + ".sqlite")));
        context = CoreDataManager::sharedInstance().getManagedContext();
        // My Samples: b, a (a/x below it), c of another library; named in an order the list must sort.
        ASSERT_TRUE(context->store().saveWithBlockAndWait([](data::Context& c) {
            auto* mine = c.insertNewObject<CDExpansion>();
            mine->setProduct_id("userlibrary");
            auto* other = c.insertNewObject<CDExpansion>();
            other->setProduct_id("otherlibrary");
            auto folder = [&](const std::string& name, CDUserPathNode* parent, CDExpansion* tag) {
                auto* node = c.insertNewObject<CDUserPathNode>();
                node->setName(name);
                node->setIs_folder(true);
                node->setParent(parent);
                node->addCdexpansionfilterObject(tag);
                return node;
            };
            auto* samples = folder(ConstStrings::sharedString().userSampleFolderName(), nullptr, other);
            folder("b", samples, mine);
            folder("x", folder("a", samples, mine), mine);
            folder("c", samples, other);
        }));
        library = CDExpansion::expansionByProductId("userlibrary", *main());
        rootNode = CoreDataManager::sharedInstance().userSamplesRoot();
        ASSERT_TRUE(library && rootNode);
        host.setRoot(rootController);
    }
    void TearDown() override
    {
        context.reset();
        CoreDataManager::sharedInstance().shutDown();
    }
    static data::Context* main() { return CoreDataManager::sharedInstance().contextForCurrentThread(); }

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
    for (int row = 0; row < chooser->tableView().numberOfRows(0); ++row) {
        auto* cell = dynamic_cast<DVIconTextCell*>(chooser->tableView().cellForRow(IndexPath{0, row}));
        ASSERT_TRUE(cell);
        names.push_back(cell->title().text());
        offsets.push_back(cell->offset());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Samples", "a", "x", "b"}))
        << "the root is always listed; another library's folder is not";
    EXPECT_EQ(offsets, (std::vector<double>{0, 25, 50, 25}));
    EXPECT_EQ(chooser->currentSelection(), 0);
}

TEST_F(SelectFolderTest, OkReportsTheSelectedFolderAndCancelReloadsTheBrowser)
{
    auto chooser = make<DVSelectFolderViewController>("Import Audio", *rootNode, *library);
    Choices choices;
    chooser->setDelegate(&choices);
    rootController->view().addSubview(chooser->viewRef());
    host.runUntilIdle();
    host.tap(*chooser->okButton());
    host.tap(*chooser->tableView().cellForRow(IndexPath{0, 2}));
    EXPECT_EQ(chooser->currentSelection(), 2);
    host.tap(*chooser->okButton());
    EXPECT_EQ(choices.chosen, (std::vector<std::string>{"My Samples", "My Samples/a/x"}));

    int reloads = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        DVSelectFolderViewController::kReloadSoundBrowserNotification,
        [&](const foundation::Notification&) { ++reloads; });
    host.tap(*chooser->cancelButton());
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(choices.closes, 1);
    EXPECT_EQ(reloads, 1);

    chooser->view().setHidden(true);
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
        DVTableViewHeader header(Rect(0, 0, 300, 0), DVTableViewHeader::kDarkBackground, callerFont,
                                 Color::white(), "Kits");
        const double height = header.bounds().height();
        EXPECT_EQ(height, DVTableViewHeader::heightForBackground(DVTableViewHeader::kDarkBackground));
        EXPECT_EQ(header.label().text(), "Kits");
        const bool phone = !profile.isPad();
        EXPECT_EQ(header.label().font(), phone ? Font::named("HelveticaNeue", 16) : callerFont);
        ASSERT_EQ(header.subviews().size(), phone ? 3u : 2u);
        if (phone) {
            const View& shadow = *header.subviews().back();
            EXPECT_EQ(shadow.frame(), Rect(0, height, 300, 4));
        }
    }
}
