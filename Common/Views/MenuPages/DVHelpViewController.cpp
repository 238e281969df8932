/*
 * Builds the help screen, loads a page into its web view and carries the reading place between
 * visits through the shared DVMenuPagesState. The layout's builder has to fill the outlets before
 * viewDidLoad, which wires the back button and starts the load. From then on the web view's
 * callbacks drive the state: the scroll position is written before a navigation and on leaving,
 * and a finished load reads it back and may record the page's URL.
 */
#include "Common/Views/MenuPages/DVHelpViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/Views/MenuPages/DVMenuPageMetrics.h"
#include "Common/Views/MenuPages/DVMenuPageSupport.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Url.h"

#include <algorithm>

DVHelpViewController::DVHelpViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

DVHelpViewController::~DVHelpViewController()
{
    // The web view exists only once the layout has been built, and storeScrollPosition
    // dereferences it unchecked. The delegate link is cut because the web view is
    // reference-counted and could outlive this controller.
    if (m_helpWebView) {
        storeScrollPosition();
        m_helpWebView->webDelegate = nullptr;
    }
}

void DVHelpViewController::registerLayout()
{
    // The static's initializer runs once, so later constructions pass through without adding the
    // layout again.
    static const bool registered = [] {
        ui::layouts().add<DVHelpViewController>(kLayoutName, &DVHelpViewController::build,
                                                {"bkgImageView", "helpLabel", "helpWebView", "backButton"});
        return true;
    }();
    (void)registered;
}

void DVHelpViewController::build(ui::LayoutContext& ctx, DVHelpViewController& owner)
{
    const DVMenuPageMetrics m = menuPageMetrics(ctx.profile());
    ui::View& root = ctx.root();
    const ui::Rect b = root.bounds();
    auto& background = ctx.outlet("bkgImageView", owner.m_bkgImageView, ui::make<ui::ImageView>(b));
    background.setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    root.addSubview(owner.m_bkgImageView);
    auto& web =
        ctx.outlet("helpWebView", owner.m_helpWebView,
                   ui::make<ui::WebView>(ui::Rect{0, DVMenuPageHeader::kHeight, b.width(),
                                                  std::max(b.height() - DVMenuPageHeader::kHeight, 0.0)}));
    web.accessibilityLabel = "Help Page";
    root.addSubview(owner.m_helpWebView);
    owner.m_header =
        ui::make<DVMenuPageHeader>(ui::Rect{0, 0, b.width(), DVMenuPageHeader::kHeight}, "HELP", "BACK",
                                   "Back", DVMenuPageHeader::Side::Left, m.headerTitleSize);
    owner.m_titleKern = m.helpTitleKern;
    root.addSubview(owner.m_header);
    // Both remaining outlets are parts of the header, which therefore has to exist by now. The
    // kerning set in viewDidLoad thus lands on the header's own title.
    ctx.outlet("helpLabel", owner.m_helpLabel, owner.m_header->titleLabel());
    ui::Ref<ui::Button> back = owner.m_header->button();
    ctx.outlet("backButton", back, back);
}

void DVHelpViewController::viewDidLoad()
{
    if (m_titleKern > 0) UILabelDVAdditional::setTextWithKern(*m_helpLabel, m_helpLabel->text(), m_titleKern);
    m_header->button()->addTarget(ui::action(this, &DVHelpViewController::backButtonPressed),
                                  ui::kTouchUpInside);
    // The delegate is set before the load starts, so the first page's callbacks already arrive
    // here.
    m_helpWebView->webDelegate = this;
    m_helpWebView->loadURL(getHelpURL());
}

void DVHelpViewController::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    m_bkgImageView->setFrame(b);
    m_header->setFrame({0, 0, b.width(), DVMenuPageHeader::kHeight});
    m_helpWebView->setFrame(
        {0, DVMenuPageHeader::kHeight, b.width(), std::max(b.height() - DVMenuPageHeader::kHeight, 0.0)});
}

std::string DVHelpViewController::getHelpURL() const
{
    // The remembered URL is returned as it was stored. Without one, resources in /res give a phone
    // the file URL of /res/HelpIPhone/index.html.
    const std::string& last = DVMenuPagesState::shared().lastHelpPageURL;
    if (!last.empty()) return last;
    const char* folder = UIDevicePlatform::isPhone() ? kDVHelpFolderPhone : kDVHelpFolderPad;
    return foundation::fileUrlFromPath(foundation::appendingPathComponent(
        foundation::appendingPathComponent(foundation::resourcesPath(), folder), "index.html"));
}

bool DVHelpViewController::shouldStartLoad(ui::WebView&, const std::string&, ui::NavigationType)
{
    // Leaving the remembered page for another one (a link, back to the start page) keeps where it was read.
    storeScrollPosition();
    return true;
}

void DVHelpViewController::didFinishLoad(ui::WebView& webView)
{
    // The position is restored before the URL is replaced. With page A remembered, finishing a
    // linked page B compares B with A and does not scroll; recording B first would make the two
    // match and apply A's position to B.
    DVMenuPagesState& state = DVMenuPagesState::shared();
    if (!state.lastHelpPageURL.empty() && webView.currentURL() == state.lastHelpPageURL)
        menupages::scrollTo(webView, state.pageScroll);
    // Only a page reached by a link is remembered; the start page is where a first visit begins anyway.
    if (webView.canGoBack()) state.lastHelpPageURL = webView.currentURL();
}

void DVHelpViewController::storeScrollPosition()
{
    // The position belongs to the remembered page: another page's position (the start page's) would
    // otherwise be applied to it on the next visit.
    DVMenuPagesState& state = DVMenuPagesState::shared();
    // A page that has not finished loading leaves the stored position as it was.
    if (m_helpWebView->isLoaded() && m_helpWebView->currentURL() == state.lastHelpPageURL)
        state.pageScroll = menupages::scrollPosition(*m_helpWebView);
}

void DVHelpViewController::backButtonPressed()
{
    // Storing comes first because the delegate may let this screen go. Once the menu has cleared
    // the delegate, a press only stores.
    storeScrollPosition();
    if (m_delegate) m_delegate->helpViewShouldClose();
}
