/*
 * Checks the about page from its raw text to its behaviour on screen: how the version line gets
 * into the HTML, how text is decoded, and what links and buttons do. The text checks call the
 * static and free functions directly; the others put a fresh controller on an offscreen host and
 * act on it once the host is idle. Addresses handed to the system browser collect in the fixture's
 * opened list, in the order they were requested, and close requests in a counting delegate.
 */
#include "Common/Views/MenuPages/DVAboutViewController.h"
#include "Common/Views/MenuPages/DVMenuPageSupport.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/Common/Views/MenuPages/MenuPagesFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

struct AboutDelegate : DVAboutViewDelegate
{
    void aboutViewShouldClose() override { ++closes; }
    int closes = 0;
};

// The delegate is a member of the fixture, so it outlives the screens, which are local to the test
// bodies.
class DVAboutViewControllerTest : public dvtest::MenuPagesTest
{
protected:
    ui::Ref<DVAboutViewController> show(ui::test::HeadlessHost& host)
    {
        auto screen = std::make_shared<DVAboutViewController>();
        // The delegate is set before the controller becomes the root, and the host then runs until
        // idle, so that a readable page has loaded by the time a test looks at it.
        screen->setDelegate(&delegate);
        host.setRoot(screen);
        host.runUntilIdle();
        return screen;
    }
    AboutDelegate delegate;
};

} // namespace

// The match is literal: the body tag, a line break, eight blanks, the section tag and another line
// break. The replacement swallows the blanks and the second break, every match gets a line, and a
// page laid out in any other way comes back unchanged.
TEST_F(DVAboutViewControllerTest, TheVersionLineGoesOnlyWhereTheBodyIsLaidOutExactly)
{
    const std::string version = "Version " + menupages::programVersion() + " " + menupages::buildBranch();
    const std::string line = "<body>\n<section><ol><boldtext>" + version + "</boldtext></ol>";
    const struct
    {
        const char* name;
        std::string page;
        std::string expected;
    } cases[] = {
        {"exact", "<html><body>\n        <section>\n<p>x</p></section></body></html>",
         "<html>" + line + "<p>x</p></section></body></html>"},
        {"four blanks", "<html><body>\n    <section>\n<p>x</p></section></body></html>",
         "<html><body>\n    <section>\n<p>x</p></section></body></html>"},
        {"a tab", "<body>\n\t<section>\n</section></body>", "<body>\n\t<section>\n</section></body>"},
        {"no line break after", "<body>\n        <section><p>x</p>", "<body>\n        <section><p>x</p>"},
        {"twice", "<body>\n        <section>\nA<body>\n        <section>\nB", line + "A" + line + "B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DVAboutViewController::versionAddedHtml(c.page), c.expected);
    }
    EXPECT_FALSE(menupages::programVersion().empty());
    EXPECT_FALSE(menupages::buildBranch().empty());
}

// Because the match is so strict, merely re-indenting the shipped page would lose the version line
// without an error. This test reads the page from the source resources to catch that.
TEST_F(DVAboutViewControllerTest, TheShippedPageGetsTheVersionLine)
{
    std::string error;
    const auto page =
        menupages::readPageText(std::string(DV_SOURCE_RESOURCES) + "/" + kDVAboutPagePath, &error);
    ASSERT_TRUE(page) << error;
    EXPECT_NE(DVAboutViewController::versionAddedHtml(*page).find("<boldtext>Version "), std::string::npos);
}

TEST_F(DVAboutViewControllerTest, ATappedLinkGoesToTheSystemBrowserAndThePageStays)
{
    ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
    auto screen = show(host);
    ui::WebView& web = *screen->webView();
    ASSERT_TRUE(web.isLoaded());
    const std::string page = web.currentURL();
    EXPECT_NE(page.find("AboutScreen/About.html"), std::string::npos);

    // The support link is the page's only link: find it by trying points down the page.
    bool followed = false;
    for (double y = 0; y < web.documentHeight() && !followed; y += 4) {
        // Scrolls the point to the middle of the view, or leaves the page at the top while y is
        // less than half the view's height. In a view 600 high, y = 400 gives offset 100 and a
        // point at 300.
        web.setContentOffset({0, std::max(0.0, y - web.bounds().height() / 2)});
        // The offset is read back and not assumed, so the point stays right even if the view
        // settles on a different offset.
        const double inView = y - web.contentOffset().y;
        for (double x = 10; x < web.bounds().width() && !followed; x += 10)
            followed = web.activateLinkAt({x, inView});
    }
    ASSERT_TRUE(followed);
    host.runUntilIdle();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.drumvale.com/support"}));
    EXPECT_EQ(web.currentURL(), page);
    EXPECT_FALSE(web.canGoBack());
}

TEST_F(DVAboutViewControllerTest, TheButtonsOpenTheMakersAddressesFromTheSettings)
{
    auto& defaults = foundation::UserDefaults::standard();
    // Set before the page is shown and removed after the taps, since the standard defaults are
    // shared with other tests. The website address is left unset, which is why the built-in
    // default is expected for it.
    defaults.setString(kDVLicenseAgreementURLKey, "https://example.test/licence");
    ui::test::HeadlessHost host(ui::DeviceProfile::named("iphone6"));
    auto screen = show(host);
    host.tap("Website");
    host.tap("License Agreement");
    defaults.removeObjectForKey(kDVLicenseAgreementURLKey);
    EXPECT_EQ(opened, (std::vector<std::string>{kDVDefaultMakerWebsiteURL, "https://example.test/licence"}));
}

TEST_F(DVAboutViewControllerTest, BackClosesThePhonesPageOnly)
{
    const struct
    {
        const char* profile;
        int closes;
    } cases[] = {{"iphone6", 1}, {"ipad", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        // Both rounds share the fixture's delegate, so its count has to start again from zero.
        delegate.closes = 0;
        ui::test::HeadlessHost host(ui::DeviceProfile::named(c.profile));
        auto screen = show(host);
        EXPECT_EQ(screen->backButton()->isHidden(), c.closes == 0);
        // Called directly and not through a tap, so that the tablet case also proves the handler
        // does nothing when its button is hidden.
        screen->clickBack();
        EXPECT_EQ(delegate.closes, c.closes);
    }
}

TEST_F(DVAboutViewControllerTest, TheButtonTitlesFitEveryDevice)
{
    for (const char* profile : {"iphone4s", "iphone6", "iphone6plus", "ipad", "ipadpro"}) {
        SCOPED_TRACE(profile);
        ui::test::HeadlessHost host(ui::DeviceProfile::named(profile));
        auto screen = show(host);
        host.frame();
        for (ui::Button* button : {screen->websiteButton(), screen->licenseButton()}) {
            const ui::Rect frame = button->convert(button->bounds(), nullptr);
            EXPECT_GE(frame.x(), 0);
            EXPECT_LE(frame.maxX(), host.window().bounds().width());
            // With 1000 points on offer, sizeThatFits gives the width the title would like to
            // have; a button narrower than that would cut it off.
            EXPECT_LE(button->sizeThatFits({1000, 100}).width, button->bounds().width())
                << button->accessibilityLabel;
        }
    }
}

TEST_F(DVAboutViewControllerTest, AnUnreadablePageIsLoggedAndNothingIsShown)
{
    // This call removes a single entry and throws on a directory that is not empty, so AboutScreen
    // must be something like a link in the fixture's resources. The log capture starts before the
    // page is shown, or the error would be missed.
    std::filesystem::remove(std::filesystem::path(m_resources) / "AboutScreen");
    dvtest::LogCapture log;
    ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
    auto screen = show(host);
    EXPECT_FALSE(screen->webView()->isLoaded());
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Error reading data") != std::string::npos;
    }));
}

TEST_F(DVAboutViewControllerTest, PagesAreReadInTheirOwnEncoding)
{
    // Literals are split after a byte-order mark because a hex escape takes in all hex digits that
    // follow, and c, a and f are hex digits. The UTF-16 texts need their length, 2 bytes of mark
    // plus 4 characters of 2 bytes, since a plain literal would end at the first zero byte.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8", "caf\xC3\xA9"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF"
                              "caf\xC3\xA9"},
        {"UTF-16 little-endian", std::string("\xFF\xFE"
                                             "c\0a\0f\0\xE9\0",
                                             10)},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0c\0a\0f\0\xE9", 10)},
        {"Latin-1", "caf\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round overwrites the same file. The result must be the same UTF-8 text with no mark
        // left in front, and a lone E9 byte, which is not valid UTF-8, has to be read as Latin-1.
        writeFile("page.html", c.bytes);
        std::string error;
        EXPECT_EQ(menupages::readPageText(m_resources + "/page.html", &error),
                  std::optional<std::string>("caf\xC3\xA9"));
    }
}
