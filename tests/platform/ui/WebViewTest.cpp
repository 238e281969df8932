// The web view on our own pages: a tap on a link (relative to the page) loads the next page after asking
// the delegate, back returns to the scroll position the page was left at, the screens' scripts, failures
// reported with their codes, and a page that really draws.
#include "platform/ui/WebView.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Url.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ui;

namespace {

// Turns each callback into a short string, so a test can compare the order of questions and
// outcomes as one list. Entries pile up across loads until a test clears the log.
struct LoggingDelegate : WebViewDelegate
{
    std::vector<std::string> log;
    // The answer given to each request to load. The request is logged before the answer is
    // returned, so a vetoed one still appears in the log.
    bool allow = true;
    bool shouldStartLoad(WebView&, const std::string& url, NavigationType type) override
    {
        // Keeping just the last path component makes the entries independent of where the sandbox
        // lies: a clicked link to pages/second.html becomes "link second.html". Navigation types
        // other than a click are logged as "load".
        log.push_back(std::string(type == NavigationType::LinkClicked ? "link " : "load ") +
                      std::filesystem::path(url).filename().string());
        return allow;
    }
    void didFinishLoad(WebView& v) override { log.push_back("finish " + v.title()); }
    void didFailLoad(WebView&, const std::string& domain, int code) override
    {
        log.push_back("fail " + domain + " " + std::to_string(code));
    }
};

class WebViewTest : public testing::Test
{
protected:
    WebViewTest()
    {
        dir = foundation::sandboxRootPath() + "/help";
        std::filesystem::create_directories(dir + "/pages");
        // The heights fix the geometry the scrolling test relies on: with no margin the link
        // starts at 400 and ends at 440, and the spacer brings the page to 2440, far more than the
        // 600-point view, so it can scroll by 300.
        write("index.html", "<html><head><title>Help</title></head><body style='margin:0'>"
                            "<div style='height:400px'>Start</div>"
                            "<a href='pages/../pages/second.html' style='display:block;height:40px'>Next</a>"
                            "<div style='height:2000px'></div></body></html>");
        write("pages/second.html", "<html><head><title>Second</title></head><body>"
                                   "<h1>Second page</h1><p>Some words.</p></body></html>");
        root = make<ViewController>();
        host.setRoot(root);
        web = make<WebView>(Rect{0, 0, 768, 600});
        web->webDelegate = &delegate;
        root->view().addSubview(web);
    }
    // A separate void function because ASSERT_TRUE returns on failure and cannot be used in a
    // constructor. A failure leaves this function but not the constructor that called it.
    void write(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(foundation::writeFileAtomically(dir + "/" + name, text));
    }
    std::string url(const std::string& name) const { return foundation::fileUrlFromPath(dir + "/" + name); }

    // Members are destroyed in reverse order, so the host, declared first, outlives the fixture's
    // own references to the controller and the web view.
    test::HeadlessHost host;
    std::string dir;
    LoggingDelegate delegate;
    Ref<ViewController> root;
    Ref<WebView> web;
};

} // namespace

TEST_F(WebViewTest, LinkThenBackRestoresTheScrollPosition)
{
    // The checks follow without running the host, so a local page has to be loaded by the time
    // loadURL returns.
    web->loadURL(url("index.html"));
    ASSERT_TRUE(web->isLoaded());
    EXPECT_GE(web->documentHeight(), 2440);
    web->evaluateScript("window.scrollTo(0, 300);");
    EXPECT_EQ(web->evaluateScript("scrollY"), "300");

    // The link lies at 400-440 in the page, so at 100-140 in the view scrolled by 300.
    const int f = host.touchDown({50, 120});
    // The finger rests for 0.05 seconds before lifting, and the log is read after the host has
    // gone idle, when the tap's load is done.
    host.advance(0.05);
    host.up(f);
    host.runUntilIdle();
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"load index.html", "finish Help", "link second.html",
                                                      "finish Second"}));
    // The link was written as pages/../pages/second.html, so equality also requires the dot
    // segments to be resolved.
    EXPECT_EQ(web->currentURL(), url("pages/second.html"));
    EXPECT_EQ(web->evaluateScript("scrollY"), "0");
    ASSERT_TRUE(web->canGoBack());

    web->goBack();
    EXPECT_EQ(web->currentURL(), url("index.html"));
    EXPECT_EQ(web->evaluateScript("scrollY"), "300");
    // index.html was the first page loaded, so going back to it uses up the only entry.
    EXPECT_FALSE(web->canGoBack());
}

TEST_F(WebViewTest, DelegateVetoAndFailuresKeepThePage)
{
    web->loadHTMLString("<p><a href='pages/second.html' style='display:block;height:40px'>x</a></p>",
                        foundation::fileUrlFromPath(dir + "/"));
    delegate.allow = false;
    delegate.log.clear();
    // The result is true although the delegate refuses: it says that a link was found at the
    // point, not that the page changed.
    EXPECT_TRUE(web->activateLinkAt({20, 30}));
    EXPECT_EQ(web->currentURL(), foundation::fileUrlFromPath(dir + "/"));
    delegate.allow = true;

    struct Case
    {
        std::string url;
        std::string want;
    };
    // No remote loader is set yet, so the https page fails as being offline (-1009), while the
    // missing file gives -1100 and the unsupported scheme -1002.
    for (const Case& c : {Case{url("missing.html"), "fail NSURLErrorDomain -1100"},
                          Case{"https://127.0.0.1:9/page", "fail NSURLErrorDomain -1009"},
                          Case{"ftp://example.com/x", "fail NSURLErrorDomain -1002"}}) {
        SCOPED_TRACE(c.url);
        delegate.log.clear();
        web->loadURL(c.url);
        // Entry 0 is the question to the delegate and entry 1 the outcome. The size is asserted
        // because reading log[1] from a shorter list would be out of range.
        ASSERT_EQ(delegate.log.size(), 2u);
        EXPECT_EQ(delegate.log[1], c.want);
        EXPECT_FALSE(web->canGoBack()) << "a failed load leaves no back entry";
    }

    // Remote pages come through the program's loader.
    WebView::setRemoteLoader(
        [](const std::string&) { return std::optional<std::string>("<title>Pack</title>"); });
    delegate.log.clear();
    web->loadURL("https://127.0.0.1:9/pack");
    // The loader is static and so shared by all web views; left in place, it would answer remote
    // loads in later tests.
    WebView::setRemoteLoader(nullptr);
    EXPECT_EQ(delegate.log.back(), "finish Pack");
}

TEST_F(WebViewTest, PageTextIsDrawn)
{
    web->loadURL(url("pages/second.html"));
    const Ref<Image> img = host.render();
    // Somewhere in the heading's band a pixel is dark.
    bool dark = false;
    // Tests every second position across the band, and the !dark conditions end both loops at the
    // first hit.
    for (int x = 8; x < 300 && !dark; x += 2)
        for (int y = 20; y < 50 && !dark; y += 2) dark = img->colorAt({double(x), double(y)}).red < 0.5;
    EXPECT_TRUE(dark);
    // The macro has to expand to a string literal, since the file name is joined to it at compile
    // time.
    host.renderPNG(DV_UI_FIXTURE_DIR "/web-view.png");
}
