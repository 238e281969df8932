#pragma once
// The about screen of the main menu: the about page shipped with the program, with the program's version
// written in, and two buttons that open the maker's website and licence agreement in the system browser.
// Links the user taps in the page go to the system browser too; the page stays. Main thread only.
#include "Common/Views/MenuPages/DVMenuPageHeader.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

#include <string>

// The about page inside the resources.
inline constexpr const char* kDVAboutPagePath = "AboutScreen/About.html";

class DVAboutViewDelegate
{
public:
    virtual ~DVAboutViewDelegate() = default;
    virtual void aboutViewShouldClose() = 0;
};

class DVAboutViewController : public ui::ViewController, private ui::WebViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVAboutViewController";
    static void registerLayout();

    DVAboutViewController();
    ~DVAboutViewController() override;

    void setDelegate(DVAboutViewDelegate* delegate) { m_delegate = delegate; } // not owned
    DVAboutViewDelegate* delegate() const { return m_delegate; }

    ui::Label* aboutLabel() const { return m_aboutLabel.get(); }
    ui::Button* backButton() const { return m_backButton.get(); }
    ui::Button* websiteButton() const { return m_websiteButton.get(); }
    ui::Button* licenseButton() const { return m_licenseButton.get(); }
    ui::WebView* webView() const { return m_webView.get(); }
    ui::View* infoContainer() const { return m_infoContainer.get(); }

    // The phone's way out; the tablet's menu closes its panel itself, so there it does nothing.
    void clickBack();
    void clickWebsite();
    void clickLicenseAgreement();

    // Reads the about page, writes the version in and shows it; an unreadable page is logged and nothing
    // is shown.
    void loadWebView();
    // The page with "Version <version> <branch>" written after every "<body>" that is followed by exactly a
    // line break, eight blanks, "<section>" and a line break; a page laid out otherwise stays as it is.
    static std::string versionAddedHtml(const std::string& html);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    static void build(ui::LayoutContext& ctx, DVAboutViewController& owner);
    bool shouldStartLoad(ui::WebView& webView, const std::string& url, ui::NavigationType type) override;

    DVAboutViewDelegate* m_delegate = nullptr;
    bool m_isPhone = false;
    ui::Ref<DVMenuPageHeader> m_header;
    ui::Ref<ui::Label> m_aboutLabel;
    ui::Ref<ui::Button> m_backButton;
    ui::Ref<ui::Button> m_websiteButton;
    ui::Ref<ui::Button> m_licenseButton;
    ui::Ref<ui::WebView> m_webView;
    ui::Ref<ui::View> m_infoContainer;
};
