#pragma once
// The new-features screen of the main menu: the feature-discovery lists in two sections (undiscovered,
// then discovered) and, over them, the details page of the feature the user taps, which slides in once it
// has loaded. Reading the page of a feature marked "DismissIfRead" completes its step 0. The page that was
// open, its scroll offset and whether it was open outlive the screen (DVMenuPagesState), so the page
// comes back where the reader left it. The menus make the screen and are its delegate. Main thread only.
#include "Common/Views/MenuPages/DVMenuPageHeader.h"
#include "Common/Views/MenuPages/DVMenuPageMetrics.h"
#include "Common/Views/Store/DVExpansionStoreListViewModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

#include <array>
#include <cstdint>
#include <functional>

class DVFeature;
class DVFeatureManager;

inline constexpr const char* kDVUndiscoveredFeaturesTitle = "Undiscovered Features";
inline constexpr const char* kDVDiscoveredFeaturesTitle = "Discovered Features";

class DVNewFeaturesDelegate
{
public:
    virtual ~DVNewFeaturesDelegate() = default;
    virtual void newFeaturesShouldClose() = 0;
};

class DVNewFeaturesViewController : public ui::ViewController,
                                    private ui::TableViewDataSource,
                                    private ui::TableViewDelegate,
                                    private ui::WebViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVNewFeaturesViewController";
    static constexpr double kSlideSeconds = 0.25;
    static constexpr double kSlideDelay = 0.1;

    static void registerLayout();

    // The lists of `manager`; nullptr: DVFeatureManager::instance(). The manager outlives the screen.
    explicit DVNewFeaturesViewController(DVFeatureManager* manager = nullptr);
    ~DVNewFeaturesViewController() override;

    void setDelegate(DVNewFeaturesDelegate* delegate) { m_delegate = delegate; } // not owned
    DVNewFeaturesDelegate* delegate() const { return m_delegate; }

    ui::TableView* tableView() const { return m_tableView.get(); }
    ui::Button* resetDiscoveredFeaturesButton() const { return m_resetButton.get(); }
    ui::View* normalHeaderContainer() const { return m_normalHeader.get(); }
    ui::View* detailHeaderContainer() const { return m_detailHeader.get(); }
    ui::Label* detailHeaderLabel() const { return m_detailHeaderLabel.get(); }
    ui::WebView* webView() const { return m_webView.get(); }
    ui::View* sectionHeader(int index) const { return m_sectionHeaders.at(std::size_t(index)).get(); }

    // Actions.
    void closeNewFeatures();
    void clickCloseDetails();
    // Saves where the page was read to, marks it closed and slides it out.
    void closeDetails(bool animated);
    void resetDiscoveredFeatures();

    // Slides the details page in (show) or out; nothing happens, and the completion is not called, when
    // the screen is already in that state.
    void showDetails(bool show, bool animated, std::function<void()> completion);
    bool isShowingDetails() const { return m_isShowingDetails; }
    // Where a header strip (the list's or the details') and the details page sit in either state.
    ui::Rect getHeaderFrameForState(bool showingDetails, bool isDetail);
    ui::Rect getDetailsFrameForState(bool showingDetails);

    // Loads the feature's page; the details slide in once it has loaded.
    void userSelectedDetails(const DVFeature* feature, bool animated);
    // Reopens the page that was open when the screen last went away.
    void displayLastViewedFeatureDetails();
    // False (logged) when the page cannot be read; the web view keeps what it showed.
    bool loadFeatureDetails(const DVFeature& feature);
    const DVFeature* currentShowingFeatureDetails() const { return m_current; }

    void discoveryDataChanged();
    bool getDetailsOpenState() const;
    void saveDetailsOpenState(bool open);
    void saveDetailScrollPosition();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    static void build(ui::LayoutContext& ctx, DVNewFeaturesViewController& owner);
    DVFeatureManager& manager() const;
    // The list a section shows.
    const std::vector<DVFeature*>& featuresOfSection(int section) const;

    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath path) override;
    std::optional<double> heightForRow(ui::TableView&, ui::IndexPath) override;
    std::optional<double> heightForHeader(ui::TableView&, int section) override;
    ui::Ref<ui::View> viewForHeader(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView&, ui::IndexPath path) override;

    void didFinishLoad(ui::WebView& webView) override;
    void didFailLoad(ui::WebView& webView, const std::string& domain, int code) override;

    DVFeatureManager* m_manager;
    DVNewFeaturesDelegate* m_delegate = nullptr;
    const DVFeature* m_current = nullptr; // the manager owns it
    bool m_isShowingDetails = false;
    double m_sectionHeaderHeight = 32;
    DVMenuPageMetrics m_metrics = kMenuPageTablet; // the profile's, from the build
    std::array<ui::Ref<DVExpansionStoreSectionHeader>, 2> m_sectionHeaders;
    foundation::ObserverToken m_observer = foundation::kInvalidObserverToken;

    ui::Ref<ui::TableView> m_tableView;
    ui::Ref<ui::Button> m_resetButton;
    ui::Ref<DVMenuPageHeader> m_normalHeader;
    ui::Ref<DVMenuPageHeader> m_detailHeader;
    ui::Ref<ui::Label> m_detailHeaderLabel;
    ui::Ref<ui::WebView> m_webView;
};
