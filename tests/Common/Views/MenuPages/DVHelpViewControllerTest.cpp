/*
 * Checks which page and scroll offset the help screen shows on each visit, and that the help pages
 * in the source resources are complete. The visit tests go through HelpVisits, which puts a new
 * controller on a headless host, acts on its web view and takes it away again. What carries over
 * between visits sits in the DVMenuPagesState singleton, so a test that loops over profiles resets
 * it before each one. The last two tests show no screen and read the HTML under
 * DV_SOURCE_RESOURCES directly.
 */
#include "Common/Views/MenuPages/DVHelpViewController.h"
#include "Common/Views/MenuPages/DVMenuPageSupport.h"

#include "tests/Common/Views/MenuPages/MenuPagesFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Counts the close calls, so a test can tell a visit ended by the back button (1) from a screen
// that was simply replaced (0).
struct HelpDelegate : DVHelpViewDelegate
{
    void helpViewShouldClose() override { ++closes; }
    int closes = 0;
};

// The help screen as the menu shows it: made on each visit, left by its back button.
struct HelpVisits
{
    explicit HelpVisits(const char* profile) : host(ui::DeviceProfile::named(profile)) {}

    DVHelpViewController& open()
    {
        // A new controller for each visit: a page or offset that reappears must come from the
        // shared state, not from members of the earlier screen.
        screen = std::make_shared<DVHelpViewController>();
        screen->setDelegate(&delegate);
        host.setRoot(screen);
        host.runUntilIdle();
        return *screen;
    }
    void leaveByBack()
    {
        // The delegate only counts the call, so the steps after the tap do the menu's part:
        // replace the root and drop the reference.
        host.tap("Back");
        host.setRoot(std::make_shared<ui::ViewController>());
        screen.reset();
        host.runUntilIdle();
    }
    // Follows the first link of the page (each page starts with its topic links) as a tap does.
    void followFirstLink()
    {
        ui::WebView& web = *screen->helpWebView();
        // The fixed point below meets the first link only while the page is at its top.
        web.setContentOffset({0, 0});
        // The link sits at y 90 in a web view taller than 200 points and at 70 otherwise. A failed
        // ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(web.activateLinkAt({60, web.frame().height() > 200 ? 90.0 : 70.0}));
        host.runUntilIdle();
    }
    // Scrolls the page to half its scroll range (the pages differ in length between the devices).
    int scrollHalfway()
    {
        ui::WebView& web = *screen->helpWebView();
        // Scroll range is document height less visible height: 1000 in a view of 600 leaves 400,
        // so half is 200. Whole points let it be compared with the stored offset.
        const int half = int((web.documentHeight() - web.bounds().height()) / 2);
        // Over 40 also keeps the result apart from 0 and from the 30 that one test scrolls the
        // start page to.
        EXPECT_GT(half, 40) << "the page is too short to scroll";
        web.setContentOffset({0, double(half)});
        return half;
    }
    std::string page() const { return screen->helpWebView()->currentURL(); }
    int offset() const { return int(screen->helpWebView()->contentOffset().y); }

    ui::test::HeadlessHost host;
    HelpDelegate delegate;
    // Held beside the host's root, so a test that wants the controller destroyed has to replace
    // the root and reset this too.
    ui::Ref<DVHelpViewController> screen;
};

class DVHelpViewControllerTest : public dvtest::MenuPagesTest
{};

// Keeps the last folder and the file: "/r/HelpIPad/index.html" gives "HelpIPad/index.html". With
// fewer than two slashes ahead of the name, before is npos, npos + 1 wraps to 0 and the whole
// string comes back.
std::string fileName(const std::string& url)
{
    const auto slash = url.rfind('/');
    const auto before = url.rfind('/', slash - 1);
    return url.substr(before + 1);
}

} // namespace

TEST_F(DVHelpViewControllerTest, TheFirstVisitOpensTheDevicesStartPage)
{
    const struct
    {
        const char* profile;
        const char* page;
    } cases[] = {{"ipad", "HelpIPad/index.html"},
                 {"ipadpro", "HelpIPad/index.html"},
                 {"iphone6", "HelpIPhone/index.html"},
                 {"iphone4s", "HelpIPhone/index.html"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        // The fixture resets the state once per test, not once per profile.
        DVMenuPagesState::shared().reset();
        HelpVisits v(c.profile);
        v.open();
        ASSERT_TRUE(v.screen->helpWebView()->isLoaded());
        EXPECT_EQ(fileName(v.page()), c.page);
        EXPECT_EQ(v.offset(), 0);
        EXPECT_TRUE(DVMenuPagesState::shared().lastHelpPageURL.empty()) << "the start page is not remembered";
    }
}

TEST_F(DVHelpViewControllerTest, TheNextVisitOpensTheLinkedPageWhereItWasLeft)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        DVMenuPagesState::shared().reset();
        HelpVisits v(profile);
        v.open();
        v.followFirstLink();
        const std::string linked = v.page();
        // Makes sure that the two visits compare a linked page and not the start page.
        ASSERT_NE(fileName(linked).find("pads.html"), std::string::npos) << linked;
        const int read = v.scrollHalfway();
        v.leaveByBack();
        EXPECT_EQ(v.delegate.closes, 1);

        v.open();
        EXPECT_EQ(v.page(), linked);
        EXPECT_EQ(v.offset(), read);
    }
}

TEST_F(DVHelpViewControllerTest, GoingBackToTheStartPageKeepsTheLinkedPageAndItsPosition)
{
    HelpVisits v("ipad");
    v.open();
    v.followFirstLink();
    const std::string linked = v.page();
    const int read = v.scrollHalfway();
    // The web view shows the start page by the time the screen is left, so the linked page's
    // offset has to be stored when the page itself is left.
    v.screen->helpWebView()->goBack();
    v.host.runUntilIdle();
    ASSERT_NE(fileName(v.page()).find("index.html"), std::string::npos);
    // Scrolled on the start page: that position is the start page's, not the remembered page's.
    v.screen->helpWebView()->setContentOffset({0, 30});
    v.leaveByBack();

    v.open();
    EXPECT_EQ(v.page(), linked);
    EXPECT_EQ(v.offset(), read);
}

TEST_F(DVHelpViewControllerTest, DestroyingTheScreenStoresThePosition)
{
    HelpVisits v("iphone6");
    v.open();
    v.followFirstLink();
    const int read = v.scrollHalfway();
    // Left without the back button (the menu closed it).
    v.host.setRoot(std::make_shared<ui::ViewController>());
    v.screen.reset();
    // Nothing runs the host between the reset and this check, so the position must already be
    // stored when the controller is gone.
    EXPECT_EQ(DVMenuPagesState::shared().pageScroll, read);
    EXPECT_EQ(v.delegate.closes, 0);
}

TEST_F(DVHelpViewControllerTest, EveryLinkOfTheShippedHelpLeadsToAShippedPage)
{
    namespace fs = std::filesystem;
    for (const char* folder : {kDVHelpFolderPad, kDVHelpFolderPhone}) {
        const fs::path dir = fs::path(DV_SOURCE_RESOURCES) / folder;
        // Also stops the test on a missing folder before directory_iterator would throw.
        ASSERT_TRUE(fs::is_regular_file(dir / "index.html")) << folder;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() != ".html") continue;
            SCOPED_TRACE(entry.path().string());
            std::string error;
            const auto text = menupages::readPageText(entry.path().string(), &error);
            ASSERT_TRUE(text) << error;
            for (std::size_t at = text->find("href=\""); at != std::string::npos;
                 at = text->find("href=\"", at + 1)) {
                // 6 is the length of href=" with its quote. In <a href="pads.html"> at is 3, start
                // is 9 and the closing quote is at 18, which gives the 9 characters of pads.html.
                const std::size_t start = at + 6;
                const std::string target = text->substr(start, text->find('"', start) - start);
                // The target is taken as written, so links must be plain file names relative to
                // the folder; one with a #fragment would fail here.
                EXPECT_TRUE(fs::is_regular_file(dir / target)) << target;
            }
        }
    }
}

TEST_F(DVHelpViewControllerTest, EachDeviceShipsEveryHelpPageWithTheSameText)
{
    // Each page is written once; every device's folder holds it, titled by its heading, with the text as
    // written and only the device's own style around it.
    namespace fs = std::filesystem;
    const fs::path source = fs::path(DV_SOURCE_RESOURCES) / "Help";
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.path().extension() != ".html") continue;
        ++pages;
        std::string error;
        const auto body = menupages::readPageText(entry.path().string(), &error);
        ASSERT_TRUE(body) << error;
        // Skips the 4 characters of the tag: <h1>Pads</h1> at the start gives heading 4 and a
        // title of length 4.
        const std::size_t heading = body->find("<h1>") + 4;
        const std::string title = body->substr(heading, body->find("</h1>") - heading);
        std::string styles[2];
        for (int device = 0; device < 2; ++device) {
            const char* folder = device == 0 ? kDVHelpFolderPad : kDVHelpFolderPhone;
            SCOPED_TRACE(std::string(folder) + "/" + entry.path().filename().string());
            const auto page = menupages::readPageText(
                (fs::path(DV_SOURCE_RESOURCES) / folder / entry.path().filename()).string(), &error);
            ASSERT_TRUE(page) << error;
            EXPECT_NE(page->find("<title>" + title + "</title>"), std::string::npos);
            // An exact match of the whole body, so an edit to a page in Help has to reach both
            // device folders as well.
            EXPECT_NE(page->find("<body>\n" + *body + "</body>"), std::string::npos);
            styles[device] =
                page->substr(page->find("<style>"), page->find("</style>") - page->find("<style>"));
        }
        EXPECT_NE(styles[0], styles[1]) << "the phone's pages are set smaller than the tablet's";
    }
    // Keeps an empty source folder from passing, and has to be changed when a help page is added
    // or removed.
    EXPECT_EQ(pages, 6);
}
