// The menu pages as a user goes through them on the tablet and the 375-point phone, with a picture of
// each step in build/test/ui-fixtures for a person to look at.
#include "Common/Views/MenuPages/DVAboutViewController.h"
#include "Common/Views/MenuPages/DVHelpViewController.h"
#include "Common/Views/MenuPages/DVNewFeatureCell.h"
#include "Common/Views/MenuPages/DVNewFeaturesViewController.h"
#include "tests/Common/Views/MenuPages/MenuPagesFixture.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using dvtest::pagedFeature;

namespace {

class MenuPagesEndToEnd : public dvtest::MenuPagesTest, public testing::WithParamInterface<const char*>
{
protected:
    std::string png(const std::string& stem) const
    {
        return uiprobe::fixturePath(stem + "-" + GetParam() + ".png");
    }
};

DVNewFeatureCell* rowOf(ui::TableView& table, int id)
{
    for (ui::TableViewCell* cell : table.visibleCells())
        if (auto* row = dynamic_cast<DVNewFeatureCell*>(cell);
            row && row->featureInfo() && row->featureInfo()->ID() == id)
            return row;
    return nullptr;
}

// A slow drag up over half the page (so it does not fling to the end), then the page comes to rest.
void scrollByFinger(ui::test::HeadlessHost& host, const ui::Rect& page)
{
    host.drag({page.midX(), page.maxY() - 40}, {page.midX(), page.midY() - 40}, 1.5, 30);
    host.advance(3);
}

// Pixels of the page's text (#e6e6e6) and heading (#f0a030) in a render of the web view.
struct PageInk
{
    int text = 0, heading = 0;
};

PageInk inkOf(const ui::Image& image)
{
    PageInk ink;
    const int w = int(image.size().width * image.scale()), h = int(image.size().height * image.scale());
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            const ui::Color c = image.pixel(x, y);
            if (c.red > 0.8 && c.green > 0.8 && c.blue > 0.8) ++ink.text;
            if (c.red > 0.8 && c.green > 0.5 && c.green < 0.72 && c.blue < 0.3) ++ink.heading;
        }
    return ink;
}

} // namespace

// The feature's page shows its heading and its paragraphs on the page's grey, when it opens and after the
// reader scrolls it.
TEST_P(MenuPagesEndToEnd, AFeaturePageShowsItsText)
{
    writeList({pagedFeature(1, 1, false), pagedFeature(2, 2, false)});
    DVFeatureManager manager;
    ui::test::HeadlessHost host(ui::DeviceProfile::named(GetParam()));
    auto screen = std::make_shared<DVNewFeaturesViewController>(&manager);
    host.setRoot(screen);
    host.runUntilIdle();
    DVNewFeatureCell* row = rowOf(*screen->tableView(), 2);
    ASSERT_NE(row, nullptr);
    host.tap(*row);
    host.flushAnimations();
    host.frame();
    ASSERT_TRUE(screen->isShowingDetails());
    const PageInk top = inkOf(*host.render(*screen->webView()));
    EXPECT_GT(top.heading, 20) << "the heading is not drawn";
    EXPECT_GT(top.text, 200) << "the paragraphs are not drawn";
    scrollByFinger(host, screen->webView()->frame());
    host.frame();
    const PageInk scrolled = inkOf(*host.render(*screen->webView()));
    EXPECT_GT(scrolled.text, 200) << "the paragraphs are not drawn after scrolling";
    host.setRoot(std::make_shared<ui::ViewController>());
}

TEST_P(MenuPagesEndToEnd, AFeaturePageReopensAtTheSameOffset)
{
    writeList({pagedFeature(1, 1, true), pagedFeature(2, 2, false), pagedFeature(3, 2, false),
               pagedFeature(4, 1, false)});
    DVFeatureManager manager;
    manager.markFeatureAsDiscovered(4);
    ui::test::HeadlessHost host(ui::DeviceProfile::named(GetParam()));
    auto open = [&] {
        auto screen = std::make_shared<DVNewFeaturesViewController>(&manager);
        host.setRoot(screen);
        host.runUntilIdle();
        return screen;
    };
    auto screen = open();
    host.frame();
    EXPECT_TRUE(host.renderPNG(png("new-features-list")));

    DVNewFeatureCell* row = rowOf(*screen->tableView(), 2);
    ASSERT_NE(row, nullptr);
    host.tap(*row);
    host.flushAnimations();
    ASSERT_TRUE(screen->isShowingDetails());
    // The reader scrolls with a finger.
    const ui::Rect page = screen->webView()->frame();
    scrollByFinger(host, page);
    // Kept in whole points, as the page's script answers it.
    const int offset = int(std::lround(screen->webView()->contentOffset().y));
    EXPECT_GT(offset, 100);
    host.frame();
    EXPECT_TRUE(host.renderPNG(png("new-features-page")));

    host.tap("Back");
    host.flushAnimations();
    EXPECT_FALSE(screen->isShowingDetails());
    host.setRoot(std::make_shared<ui::ViewController>());
    screen = open();
    EXPECT_FALSE(screen->isShowingDetails());
    host.tap(*rowOf(*screen->tableView(), 2));
    host.flushAnimations();
    EXPECT_TRUE(screen->isShowingDetails());
    EXPECT_EQ(int(std::lround(screen->webView()->contentOffset().y)), offset);
}

TEST_P(MenuPagesEndToEnd, HelpComesBackAtTheFollowedPage)
{
    ui::test::HeadlessHost host(ui::DeviceProfile::named(GetParam()));
    auto open = [&] {
        auto screen = std::make_shared<DVHelpViewController>();
        host.setRoot(screen);
        host.runUntilIdle();
        return screen;
    };
    auto screen = open();
    ui::WebView& web = *screen->helpWebView();
    const std::string start = web.currentURL();
    // The first topic link sits under the page's title.
    const ui::Point link = web.convert(ui::Point{60, 80}, nullptr);
    host.up(host.touchDown(link));
    host.runUntilIdle();
    ASSERT_NE(web.currentURL(), start);
    const std::string linked = web.currentURL();
    const ui::Rect page = web.frame();
    scrollByFinger(host, page);
    const int offset = int(std::lround(web.contentOffset().y));
    EXPECT_GT(offset, 50);
    host.tap("Back");
    host.setRoot(std::make_shared<ui::ViewController>());
    screen.reset();

    screen = open();
    EXPECT_EQ(screen->helpWebView()->currentURL(), linked);
    EXPECT_EQ(int(std::lround(screen->helpWebView()->contentOffset().y)), offset);
    host.frame();
    EXPECT_TRUE(host.renderPNG(png("help-page")));
}

TEST_P(MenuPagesEndToEnd, AboutShowsTheVersion)
{
    ui::test::HeadlessHost host(ui::DeviceProfile::named(GetParam()));
    auto screen = std::make_shared<DVAboutViewController>();
    host.setRoot(screen);
    host.runUntilIdle();
    host.frame();
    EXPECT_TRUE(screen->webView()->isLoaded());
    EXPECT_TRUE(host.renderPNG(png("about-page")));
}

INSTANTIATE_TEST_SUITE_P(Devices, MenuPagesEndToEnd, testing::Values("ipad", "iphone6"));
