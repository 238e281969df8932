/*
 * Loads a page, lays it out with litehtml, then draws and scrolls it. Each load, whether from a
 * URL, a text, a reload, the back list or a tapped link, goes through navigate, which gets the
 * text and passes it to show; show builds a fresh Page, and relayout sizes the content and the
 * viewport. Painting starts in WebViewport and comes back through drawPage, limited to the visible
 * part. The container calls back into resolve and anchorClicked, so m_page must be in place while
 * litehtml works, and a clicked link waits in m_pendingHref until litehtml has returned.
 */
#include "platform/ui/WebView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Url.h"
#include "platform/ui/WebViewContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

namespace {

// The defaults a browser gives every page, kept small: block elements, headings, lists, links, tables.
constexpr const char* kMasterCss = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, section, article, nav, main { display: block; }
head, script, style, title, link, meta { display: none; }
li { display: list-item; }
img { display: inline-block; }
table { display: table; border-spacing: 2px; }
tr { display: table-row; } thead { display: table-header-group; } tbody { display: table-row-group; }
td, th { display: table-cell; padding: 1px; } th { font-weight: bold; }
body { margin: 8px; font-family: Inter; font-size: 16px; color: black; }
p, blockquote, ul, ol, dl { margin: 1em 0; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 0.83em 0; font-weight: bold; }
h4, h5, h6 { margin: 1em 0; font-weight: bold; }
b, strong { font-weight: bold; } i, em { font-style: italic; }
ul, ol { padding-left: 40px; } ul { list-style-type: disc; } ol { list-style-type: decimal; }
a { color: #0645ad; text-decoration: underline; cursor: pointer; }
pre, code { font-family: monospace; } pre { white-space: pre; }
br { display: block; }
hr { border: 1px inset; margin: 0.5em auto; }
)";

std::string withoutFragment(const std::string& url)
{
    const auto hash = url.find('#');
    return hash == std::string::npos ? url : url.substr(0, hash);
}

// "a/b/../c/./d" -> "a/c/d"; keeps a leading "/".
std::string normalisedPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string seg = path.substr(start, end - start);
        if (seg == "..") {
            // With nothing left to drop, ".." is ignored, so "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (seg != "." && !seg.empty()) {
            parts.push_back(seg);
        }
        start = end + 1;
    }
    std::string out = path.starts_with("/") ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    // The split skips empty segments, so a folder's closing slash is put back here: "/a/b/" stays
    // "/a/b/". A bare "/" has no parts and already got its slash above.
    if (path.ends_with("/") && !parts.empty()) out += "/";
    return out;
}

} // namespace

// Member order matters: members are destroyed in reverse, so the document goes first, while the
// container it returns its fonts to and the context it was built with still exist.
struct WebView::Page
{
    litehtml::context context;
    std::unique_ptr<WebViewContainer> container;
    litehtml::document::ptr document;
};

// The visible part of the page: sized to the web view and moved with its scroll position, so drawing costs
// what is on screen, however long the page.
class WebViewport : public View
{
public:
    explicit WebViewport(WebView& owner) : View(Rect{}), m_owner(owner) { setUserInteractionEnabled(false); }
    void draw(GraphicsContext& ctx, const Rect& dirty) override
    {
        m_owner.drawPage(ctx, dirty, frame().origin);
    }

private:
    WebView& m_owner;
};

// One loader shared by all web views, built on first use so that setting it does not depend on
// static initialisation order. It is empty until setRemoteLoader runs, and navigate tests for
// that.
static WebView::RemoteLoader& remoteLoader()
{
    static WebView::RemoteLoader loader;
    return loader;
}

void WebView::setRemoteLoader(RemoteLoader loader)
{
    remoteLoader() = std::move(loader);
}

WebView::WebView(Rect frame) : ScrollView(frame)
{
    setBackgroundColor(Color::white());
    m_viewport = make<WebViewport>(*this);
    addSubview(m_viewport);
}

// Defaulted here and not in the header because unique_ptr needs the complete Page to delete it.
WebView::~WebView() = default;

bool WebView::isLoaded() const
{
    return m_page && m_page->document;
}

// Turns a reference into an absolute URL. With base path "/help/a/index.html", "../b.html?x=1#top"
// becomes path "/help/a/../b.html", then "/help/b.html", with query "x=1" and fragment "top". A
// reference with its own scheme comes back unchanged, as does any reference when the base has no
// scheme.
std::string WebView::resolve(const std::string& href) const
{
    // The container's base comes first because the page, or the container for the length of one
    // lookup, can change it; m_url serves when that base is empty.
    const std::string base = m_page && m_page->container && !m_page->container->baseUrl().empty()
                                 ? m_page->container->baseUrl()
                                 : m_url;
    const auto ref = foundation::parseUrl(href);
    if (ref && ref->scheme) return href;
    auto parts = foundation::parseUrl(base);
    if (!parts || !parts->scheme) return href;
    if (href.empty()) return base;
    if (href.starts_with("#")) return withoutFragment(base) + href;
    std::string path = href, query, fragment;
    // The fragment is cut off before the query, so a "?" after the "#" stays part of the fragment.
    if (const auto h = path.find('#'); h != std::string::npos) fragment = path.substr(h + 1), path.resize(h);
    if (const auto q = path.find('?'); q != std::string::npos) query = path.substr(q + 1), path.resize(q);
    if (!path.starts_with("/")) {
        const auto slash = parts->path.rfind('/');
        path = (slash == std::string::npos ? std::string("/") : parts->path.substr(0, slash + 1)) + path;
    }
    parts->path = normalisedPath(path);
    // Set even when empty: parts started as the base URL, whose own query and fragment must not
    // leak into the result.
    parts->query = query.empty() ? std::nullopt : std::optional(query);
    parts->fragment = fragment.empty() ? std::nullopt : std::optional(fragment);
    return foundation::urlString(*parts);
}

void WebView::loadURL(const std::string& url)
{
    navigate({resolve(url), {}, 0}, NavigationType::Other, true);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    navigate({baseURL, html, 0}, NavigationType::Other, true);
}

void WebView::reload()
{
    // Nothing has been loaded yet, so there is nothing to repeat.
    if (m_url.empty() && m_html.empty()) return;
    const double y = contentOffset().y;
    navigate({m_url, m_html, y}, NavigationType::Other, false);
}

void WebView::goBack()
{
    if (m_back.empty()) return;
    // Copied, since pop_back destroys the element. Passing false for pushBack keeps the page being
    // left off the list, so going back shortens it.
    const Entry entry = m_back.back();
    m_back.pop_back();
    navigate(entry, NavigationType::Other, false);
}

// Asks the delegate, gets the text, then swaps the page. A refusal or a failed fetch returns
// before any member changes, so the old page, its URL and the back list stay. The entry must not
// refer into m_back, because the push below can move its elements.
void WebView::navigate(const Entry& entry, NavigationType type, bool pushBack)
{
    if (webDelegate && !webDelegate->shouldStartLoad(*this, entry.url, type)) return;
    std::string html = entry.html;
    // An empty html means the text has to be fetched from the entry's URL.
    if (html.empty()) {
        const auto parts = foundation::parseUrl(entry.url);
        const std::string scheme = parts && parts->scheme ? *parts->scheme : "";
        int error = 0;
        if (scheme == "file") {
            if (!WebViewContainer::readLocal(entry.url, html)) error = kWebErrorFileDoesNotExist;
        } else if (scheme == "http" || scheme == "https") {
            std::optional<std::string> text = remoteLoader() ? remoteLoader()(entry.url) : std::nullopt;
            if (text)
                html = std::move(*text);
            else
                error = kWebErrorNotConnected;
        } else {
            error = kWebErrorUnsupportedURL;
        }
        if (error != 0) {
            if (webDelegate) webDelegate->didFailLoad(*this, kWebErrorDomain, error);
            return;
        }
    }
    // Must come before m_url, m_html and the offset are overwritten, as it records the page being
    // left.
    if (pushBack && isLoaded()) m_back.push_back({m_url, m_html, contentOffset().y});
    m_url = entry.url;
    // Keeps the entry's text, not the fetched one, so that reload and goBack fetch a URL page
    // again.
    m_html = entry.html;
    show(html, entry.url);
    // The limit is only known once show has laid the page out. With content 1200 high in a view of
    // 500, a saved offset of 900 is cut to 700; a page shorter than the view gives 0.
    const double maxY = std::max(0.0, contentSize().height - bounds().height());
    setContentOffset({0, std::clamp(entry.scrollY, 0.0, maxY)});
    if (webDelegate) webDelegate->didFinishLoad(*this);
}

void WebView::show(const std::string& html, const std::string& baseURL)
{
    auto page = std::make_unique<Page>();
    // The extra rules go last so that they win over default rules of equal specificity: a body
    // margin of 10px there beats the 8px above.
    page->context.load_master_stylesheet((std::string(kMasterCss) + m_extraCss).c_str());
    page->container =
        std::make_unique<WebViewContainer>([this](const std::string& href) { return resolve(href); },
                                           [this](const std::string& href) { anchorClicked(href); });
    page->container->setBaseUrl(baseURL);
    // Set before the document is created, because litehtml asks for the media features while
    // building it.
    page->container->setClientSize(int(bounds().width()), int(bounds().height()));
    // Has to precede createFromUTF8: parsing can call resolve, which reads the base URL through
    // m_page. The assignment also frees the previous page.
    m_page = std::move(page);
    m_page->document =
        litehtml::document::createFromUTF8(html.c_str(), m_page->container.get(), &m_page->context);
    m_title = m_page->container->caption();
    // No real width equals -1, since relayout uses at least 1, so the new document is sure to be
    // rendered.
    m_layoutWidth = -1;
    relayout();
}

void WebView::relayout()
{
    if (!isLoaded()) return;
    const int width = std::max(1, int(bounds().width()));
    // Rendering is the costly step and is repeated only for a new width; a scroll merely moves the
    // viewport below.
    if (width != m_layoutWidth) {
        m_layoutWidth = width;
        m_page->container->setClientSize(width, int(bounds().height()));
        m_page->document->render(width);
    }
    setContentSize({bounds().width(), std::max(double(m_page->document->height()), bounds().height())});
    // Keeps the viewport over the visible part. Its origin is the offset that drawPage later
    // receives, and it shows another slice of the page after each move, hence the redraw.
    m_viewport->setFrame({contentOffset(), bounds().size});
    m_viewport->setNeedsDisplay();
}

double WebView::documentHeight() const
{
    return isLoaded() ? m_page->document->height() : 0;
}

void WebView::drawPage(GraphicsContext& ctx, Rect dirty, Point offset)
{
    if (!isLoaded()) return;
    ctx.save();
    ctx.translate(-offset.x, -offset.y);
    // The clip is in page coordinates. For a dirty area at y 10, 50 high, with offset 300.5, the
    // page rows are 310.5 to 360.5; floor gives 310, and the extra 1 makes the clip end at 361
    // instead of 360.
    const litehtml::position clip(int(std::floor(dirty.minX() + offset.x)),
                                  int(std::floor(dirty.minY() + offset.y)), int(std::ceil(dirty.width())) + 1,
                                  int(std::ceil(dirty.height())) + 1);
    // The container's drawing callbacks cast this handle back to GraphicsContext, so it must point
    // to one, not to a cairo_t.
    m_page->document->draw(reinterpret_cast<litehtml::uint_ptr>(&ctx), 0, 0, &clip);
    ctx.restore();
}

void WebView::setBounds(Rect b)
{
    ScrollView::setBounds(b);
    if (m_viewport) relayout();
}

void WebView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    relayout();
}

void WebView::anchorClicked(const std::string& href)
{
    // Only stored, because this runs inside on_lbutton_up; activateLinkAt picks it up afterwards.
    m_pendingHref = href;
}

void WebView::requestRedraw()
{
    m_viewport->setNeedsDisplay();
}

bool WebView::activateLinkAt(Point p)
{
    if (!isLoaded()) return false;
    const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
    // litehtml wants both page and window positions: a tap at y 340 with the page scrolled by 300
    // is 340 in the page and 40 in the window.
    const int cx = int(std::lround(p.x - contentOffset().x)), cy = int(std::lround(p.y - contentOffset().y));
    litehtml::position::vector redraw;
    // Clears any leftover, so that only a link met by this very click is followed.
    m_pendingHref.reset();
    m_page->document->on_lbutton_down(x, y, cx, cy, redraw);
    m_page->document->on_lbutton_up(x, y, cx, cy, redraw);
    if (!redraw.empty()) requestRedraw();
    // The document must not be replaced while it handles the click: navigate once it has returned.
    if (!m_pendingHref) return false;
    const std::string href = *m_pendingHref;
    m_pendingHref.reset();
    const std::string url = resolve(href);
    // With "help.html" showing, a link to "help.html#faq" counts as handled without a load, so the
    // page and the back list stay as they are.
    if (withoutFragment(url) == withoutFragment(m_url) && url.find('#') != std::string::npos)
        return true; // a jump inside the page
    navigate({url, {}, 0}, NavigationType::LinkClicked, true);
    return true;
}

void WebView::touchesEnded(const TouchSet& touches, const Event& event)
{
    // Tested before the base class handles the touch, so that it sees the state in which the touch
    // ended: a finger that was scrolling opens no link.
    if (!isDragging() && !isDecelerating() && !touches.empty())
        activateLinkAt(touches.front()->locationIn(this));
    ScrollView::touchesEnded(touches, event);
}

std::string WebView::evaluateScript(const std::string& script)
{
    if (script == "scrollY") return std::to_string(int(std::lround(contentOffset().y)));
    int x = 0, y = 0;
    // The result is 2 only when both numbers were read. The horizontal one is then ignored, and
    // the vertical one is limited to the scrollable range.
    if (std::sscanf(script.c_str(), "window.scrollTo(%d, %d);", &x, &y) == 2) {
        const double maxY = std::max(0.0, contentSize().height - bounds().height());
        setContentOffset({0, std::clamp(double(y), 0.0, maxY)});
        return {};
    }
    if (script.find("transparent") != std::string::npos && script.find("body") != std::string::npos) {
        // The pack details' look: a transparent page with a 10-point margin.
        m_extraCss = "body { background: transparent; margin: 10px; }";
        setBackgroundColor(Color::clear());
        // show reads m_extraCss, so a loaded page has to be built again, which also calls the
        // delegate again. The style stays for later pages; with none loaded it waits for the
        // first.
        if (isLoaded()) reload();
        return {};
    }
    foundation::logMessage("WebView: script not supported: %.80s", script.c_str());
    return {};
}

} // namespace ui
