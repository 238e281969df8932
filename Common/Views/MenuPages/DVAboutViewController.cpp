/*
 * Shows a bundled HTML page between a header and a strip with two buttons. The layout's build
 * creates the views with provisional frames; viewDidLoad then wires the buttons, lays the views
 * out and loads the page, in that order. The page's text passes through versionAddedHtml before
 * the web view gets it, and link taps in the page come back through shouldStartLoad, which hands
 * them to the system. Closing the screen is left to the delegate, which is not owned and may be
 * null.
 */
#include "Common/Views/MenuPages/DVAboutViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/Views/MenuPages/DVMenuPageMetrics.h"
#include "Common/Views/MenuPages/DVMenuPageSupport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Application.h"

#include <algorithm>

namespace {

constexpr double kInfoHeight = 56;
constexpr double kInfoButtonMaxWidth = 190;
constexpr double kInfoButtonGap = 10;
constexpr double kInfoButtonHeight = 36;

// The button gets no frame here; viewDidLayoutSubviews sets it.
ui::Ref<ui::Button> infoButton(const std::string& title, const std::string& label, double titleSize)
{
    auto button = ui::make<ui::Button>();
    button->setTitle(title, ui::kStateNormal);
    button->setTitleFont(ui::Font::bold(titleSize));
    button->setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
    button->setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
    button->setBackgroundColor(UIColorDVAdditional::greyMainMenuHeaderColor());
    button->accessibilityLabel = label;
    return button;
}

} // namespace

DVAboutViewController::DVAboutViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

// The web view holds a plain pointer to this controller and is reference-counted, so it may
// outlive it; the pointer is cleared first. m_webView is null if the view was never loaded.
DVAboutViewController::~DVAboutViewController()
{
    if (m_webView) m_webView->webDelegate = nullptr;
}

void DVAboutViewController::registerLayout()
{
    static const bool registered = [] {
        // The names listed are the outlets that build fills; keep the two in step.
        ui::layouts().add<DVAboutViewController>(
            kLayoutName, &DVAboutViewController::build,
            {"aboutLabel", "backButton", "websiteButton", "licenseButton", "webView", "infoContainer"});
        return true;
    }();
    (void)registered;
}

void DVAboutViewController::build(ui::LayoutContext& ctx, DVAboutViewController& owner)
{
    const DVMenuPageMetrics m = menuPageMetrics(ctx.profile());
    ui::View& root = ctx.root();
    root.setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    const double w = root.bounds().width();
    auto& web = ctx.outlet("webView", owner.m_webView,
                           ui::make<ui::WebView>(ui::Rect{0, DVMenuPageHeader::kHeight, w, 100}));
    web.accessibilityLabel = "About Page";
    root.addSubview(owner.m_webView);
    auto& info = ctx.outlet("infoContainer", owner.m_infoContainer,
                            ui::make<ui::View>(ui::Rect{0, 0, w, kInfoHeight}));
    info.setBackgroundColor(ui::Color::clear());
    root.addSubview(owner.m_infoContainer);
    ctx.outlet("websiteButton", owner.m_websiteButton,
               infoButton("WEBSITE", "Website", m.infoButtonTitleSize));
    ctx.outlet("licenseButton", owner.m_licenseButton,
               infoButton("LICENSE AGREEMENT", "License Agreement", m.infoButtonTitleSize));
    info.addSubview(owner.m_websiteButton);
    info.addSubview(owner.m_licenseButton);
    // The header is added last and so lies above the web view. The label and the back button are
    // its own parts, which is why they are registered as outlets but not added to the root.
    owner.m_header = ui::make<DVMenuPageHeader>(ui::Rect{0, 0, w, DVMenuPageHeader::kHeight}, "ABOUT", "BACK",
                                                "Back", DVMenuPageHeader::Side::Left, m.headerTitleSize);
    root.addSubview(owner.m_header);
    ctx.outlet("aboutLabel", owner.m_aboutLabel, owner.m_header->titleLabel());
    ctx.outlet("backButton", owner.m_backButton, owner.m_header->button());
}

void DVAboutViewController::viewDidLoad()
{
    // Must be set before the back button's visibility is chosen below; until then clickBack does
    // nothing.
    m_isPhone = UIDevicePlatform::isPhone();
    UILabelDVAdditional::setTextWithKern(*m_aboutLabel, m_aboutLabel->text(), 0.32);
    // The tablet's menu shows the page in its own panel and closes it itself.
    m_backButton->setHidden(!m_isPhone);
    m_backButton->addTarget(ui::action(this, &DVAboutViewController::clickBack), ui::kTouchUpInside);
    m_websiteButton->addTarget(ui::action(this, &DVAboutViewController::clickWebsite), ui::kTouchUpInside);
    m_licenseButton->addTarget(ui::action(this, &DVAboutViewController::clickLicenseAgreement),
                               ui::kTouchUpInside);
    // Set before loadWebView, so that shouldStartLoad is in place for the page's first load.
    m_webView->webDelegate = this;
    // Called directly so that the web view has its real frame, not the provisional one from build,
    // when the page is loaded.
    viewDidLayoutSubviews();
    loadWebView();
}

void DVAboutViewController::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    m_header->setFrame({0, 0, b.width(), DVMenuPageHeader::kHeight});
    // In a view too short for header and strip, the strip stops at the header's lower edge. The
    // web view's height below is then 0 rather than negative.
    const double infoY = std::max(b.height() - kInfoHeight, DVMenuPageHeader::kHeight);
    m_infoContainer->setFrame({0, infoY, b.width(), kInfoHeight});
    const double buttonY = (kInfoHeight - kInfoButtonHeight) / 2;
    // The buttons share the width up to a limit of 190, and what is left forms three equal gaps.
    // At 320 wide each button is (320 - 30) / 2 = 145 and the gaps are 10; at 680 the limit
    // applies, the gaps are (680 - 380) / 3 = 100, and the second button starts at 390.
    const double width = std::min(kInfoButtonMaxWidth, std::max((b.width() - 3 * kInfoButtonGap) / 2, 0.0));
    const double gap = (b.width() - 2 * width) / 3;
    m_websiteButton->setFrame({gap, buttonY, width, kInfoButtonHeight});
    m_licenseButton->setFrame({2 * gap + width, buttonY, width, kInfoButtonHeight});
    m_webView->setFrame({0, DVMenuPageHeader::kHeight, b.width(), infoY - DVMenuPageHeader::kHeight});
}

void DVAboutViewController::loadWebView()
{
    const std::string path =
        foundation::appendingPathComponent(foundation::resourcesPath(), kDVAboutPagePath);
    std::string error;
    const auto text = menupages::readPageText(path, &error);
    if (!text) {
        foundation::logMessage("Error reading data %s", error.c_str());
        return;
    }
    // The page's own file URL is the base, so relative references in the page resolve from its
    // folder.
    m_webView->loadHTMLString(versionAddedHtml(*text), foundation::fileUrlFromPath(path));
}

std::string DVAboutViewController::versionAddedHtml(const std::string& html)
{
    // The match is exact, blanks and line breaks included, so reformatting the page's HTML makes
    // the version disappear without an error.
    static constexpr std::string_view kMarker = "<body>\n        <section>\n";
    // Branch names are free text: written into markup, they must stay text.
    const std::string version =
        foundation::markupEscaped("Version " + menupages::programVersion() + " " + menupages::buildBranch());
    // Opens the section again, because the marker it replaces contained the opening tag; the
    // page's own closing tag still fits.
    const std::string replacement = "<body>\n<section><ol><boldtext>" + version + "</boldtext></ol>";
    std::string out;
    out.reserve(html.size() + replacement.size());
    std::size_t from = 0;
    // The search runs over the original text and resumes after each marker, so inserted text is
    // never searched. The marker is 25 characters long: found at 100, it makes the loop copy up to
    // 100, add the replacement and go on from 125.
    for (std::size_t at = html.find(kMarker); at != std::string::npos; at = html.find(kMarker, from)) {
        out.append(html, from, at - from);
        out += replacement;
        from = at + kMarker.size();
    }
    // Copies the rest after the last marker; if none was found, from is still 0 and this is the
    // whole page.
    out.append(html, from, std::string::npos);
    return out;
}

bool DVAboutViewController::shouldStartLoad(ui::WebView&, const std::string& url, ui::NavigationType type)
{
    // The load started by loadWebView is not a link tap and must be let through, or the page would
    // stay empty.
    if (type != ui::NavigationType::LinkClicked) return true;
    ui::Application::shared().openURL(url);
    // Returning false keeps the web view on the about page while the link opens outside.
    return false;
}

void DVAboutViewController::clickBack()
{
    if (m_isPhone && m_delegate) m_delegate->aboutViewShouldClose();
}

void DVAboutViewController::clickWebsite()
{
    ui::Application::shared().openURL(menupages::makerWebsiteURL());
}

void DVAboutViewController::clickLicenseAgreement()
{
    ui::Application::shared().openURL(menupages::licenseAgreementURL());
}
