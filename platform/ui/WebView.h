#pragma once
// A web view for the program's own pages (help, about, new features, pack details): HTML and CSS laid out
// by litehtml and drawn with Cairo and Pango through a container of ours; images through `Image`. It
// scrolls like a scroll view, follows links (asking its delegate first), keeps a back list with each
// page's scroll position, and answers the few scripts the screens run. Remote pages come through a loader
// the program sets; without one they fail with the not-connected error. Main thread only.
#include "platform/ui/ScrollView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class WebView;

enum class NavigationType { LinkClicked, Other };

class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoad(WebView&, const std::string& url, NavigationType type)
    {
        (void)url, (void)type;
        return true;
    }
    virtual void didFinishLoad(WebView&) {}
    virtual void didFailLoad(WebView&, const std::string& domain, int code) { (void)domain, (void)code; }
};

// The error domain and codes a failed load reports.
inline constexpr const char* kWebErrorDomain = "NSURLErrorDomain";
inline constexpr int kWebErrorFileDoesNotExist = -1100;
inline constexpr int kWebErrorNotConnected = -1009;
inline constexpr int kWebErrorUnsupportedURL = -1002;

class WebView : public ScrollView
{
public:
    explicit WebView(Rect frame);
    ~WebView() override;

    WebViewDelegate* webDelegate = nullptr;

    // Fetches a remote page's text; nullopt when it failed. Called on the main thread.
    using RemoteLoader = std::function<std::optional<std::string>(const std::string& url)>;
    static void setRemoteLoader(RemoteLoader loader);

    // A file:, http: or https: URL (relative references resolve against the current page).
    void loadURL(const std::string& url);
    // HTML text whose links and images resolve against `baseURL` (a file: URL of a folder or a page).
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void reload();
    bool canGoBack() const { return !m_back.empty(); }
    // Back to the previous page, at the scroll position it had when it was left.
    void goBack();
    const std::string& currentURL() const { return m_url; }
    std::string title() const { return m_title; }
    bool isLoaded() const;

    // The scripts the screens run: "scrollY" answers the vertical scroll position; "window.scrollTo(0, N);"
    // scrolls; the pack details' transparent-body style applies. Others are logged and answer "".
    std::string evaluateScript(const std::string& script);

    // Follows the link at a point in the view's own coordinates (what a tap does); false when none is there.
    bool activateLinkAt(Point p);
    // The document's height in points after layout.
    double documentHeight() const;

    void setBounds(Rect bounds) override;
    void layoutSubviews() override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

    // Internal: the container reaches the view through these.
    struct Page;
    void anchorClicked(const std::string& href);
    void drawPage(GraphicsContext& ctx, Rect dirty, Point offset);
    void requestRedraw();

private:
    struct Entry
    {
        std::string url;
        std::string html; // for pages loaded from text
        double scrollY = 0;
    };
    void navigate(const Entry& entry, NavigationType type, bool pushBack);
    void show(const std::string& html, const std::string& baseURL);
    void relayout();
    std::string resolve(const std::string& href) const;

    std::unique_ptr<Page> m_page;
    Ref<View> m_viewport;
    std::vector<Entry> m_back;
    std::string m_url;
    std::string m_html;
    std::string m_title;
    std::string m_extraCss;
    int m_layoutWidth = -1;
    std::optional<std::string> m_pendingHref; // a link met while litehtml handles a click
};

} // namespace ui
