#pragma once
// The help screen of the main menu: the device class's linked help pages in a web view, reopened where the
// user left them (the last page followed to and its scroll position, kept in DVMenuPagesState). The menu
// makes it each time it is opened and is its delegate. Main thread only.
#include "Common/Views/MenuPages/DVMenuPageHeader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

#include <string>

// The help folders inside the resources, each with the start page "index.html".
inline constexpr const char* kDVHelpFolderPad = "HelpIPad";
inline constexpr const char* kDVHelpFolderPhone = "HelpIPhone";

class DVHelpViewDelegate
{
public:
    virtual ~DVHelpViewDelegate() = default;
    virtual void helpViewShouldClose() = 0;
};

class DVHelpViewController : public ui::ViewController, private ui::WebViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVHelpViewController";
    static void registerLayout();

    DVHelpViewController();
    // Leaving by any way stores the page's scroll position.
    ~DVHelpViewController() override;

    void setDelegate(DVHelpViewDelegate* delegate) { m_delegate = delegate; } // not owned
    DVHelpViewDelegate* delegate() const { return m_delegate; }

    ui::ImageView* bkgImageView() const { return m_bkgImageView.get(); }
    ui::Label* helpLabel() const { return m_helpLabel.get(); }
    ui::WebView* helpWebView() const { return m_helpWebView.get(); }
    ui::Button* backButton() const { return m_header ? m_header->button().get() : nullptr; }

    // The back button: stores the scroll position, then asks the delegate to close the screen.
    void backButtonPressed();
    // The last help page followed to, else the device's start page (a file: URL).
    std::string getHelpURL() const;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    static void build(ui::LayoutContext& ctx, DVHelpViewController& owner);
    bool shouldStartLoad(ui::WebView& webView, const std::string& url, ui::NavigationType type) override;
    void didFinishLoad(ui::WebView& webView) override;
    void storeScrollPosition();

    DVHelpViewDelegate* m_delegate = nullptr;
    double m_titleKern = 0; // the page's: DVMenuPageMetrics::helpTitleKern
    ui::Ref<ui::ImageView> m_bkgImageView;
    ui::Ref<DVMenuPageHeader> m_header;
    ui::Ref<ui::Label> m_helpLabel;
    ui::Ref<ui::WebView> m_helpWebView;
};
