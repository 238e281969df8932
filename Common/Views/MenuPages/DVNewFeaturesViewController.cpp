/*
 * Shows the new features as a table and slides a feature's page, in a web view, over it. build
 * makes the views, viewDidLoad connects them, and the table then reads the manager's lists through
 * the data source methods. A tapped row goes through userSelectedDetails and loadFeatureDetails
 * into the web view, and only didFinishLoad calls showDetails to bring the page in, so a page that
 * cannot be read leaves the list in place. DVMenuPagesState keeps the last feature, its scroll
 * position and whether its page was open, so a later screen can go on from there.
 */
#include "Common/Views/MenuPages/DVNewFeaturesViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/MenuPages/DVMenuPageMetrics.h"
#include "Common/Views/MenuPages/DVMenuPageSupport.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "Common/Views/MenuPages/DVNewFeatureCell.h"
#include "Common/Views/Store/DVStoreControls.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Animation.h"

#include <algorithm>

namespace {

ui::Font sectionFont(const DVMenuPageMetrics& m)
{
    return m.sectionTextBold ? ui::Font::bold(m.sectionTextSize)
                             : ui::Font::named("HelveticaNeue", m.sectionTextSize);
}

} // namespace

// The base class gets only the layout's name, so the layout itself is registered here, before a
// view is built from it. A null manager stands for the shared one.
DVNewFeaturesViewController::DVNewFeaturesViewController(DVFeatureManager* manager)
    : ui::ViewController(kLayoutName), m_manager(manager)
{
    registerLayout();
}

// The table and the web view hold plain pointers to this object and may be kept alive by others,
// so the pointers are cleared here. The checks cover a screen whose view was never built.
DVNewFeaturesViewController::~DVNewFeaturesViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_observer);
    if (m_tableView) {
        m_tableView->dataSource = nullptr;
        m_tableView->setDelegate(nullptr);
    }
    if (m_webView) m_webView->webDelegate = nullptr;
}

void DVNewFeaturesViewController::registerLayout()
{
    static const bool registered = [] {
        // The list's rows come from the cell's own layout, so it is registered along with the
        // screen's.
        DVNewFeatureCell::registerLayout();
        ui::layouts().add<DVNewFeaturesViewController>(kLayoutName, &DVNewFeaturesViewController::build,
                                                       {"tableView", "resetDiscoveredFeaturesButton",
                                                        "normalHeaderContainer", "detailHeaderContainer",
                                                        "detailHeaderLabel", "webView"});
        return true;
    }();
    (void)registered;
}

void DVNewFeaturesViewController::build(ui::LayoutContext& ctx, DVNewFeaturesViewController& owner)
{
    // Kept in the object because viewDidLoad, the row heights and the page's background need the
    // numbers after the build is over.
    owner.m_metrics = menuPageMetrics(ctx.profile());
    const double titleSize = owner.m_metrics.headerTitleSize;
    ui::View& root = ctx.root();
    root.setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    root.setClipsToBounds(true);
    const ui::Rect b = root.bounds();
    const double h = DVMenuPageHeader::kHeight;
    const ui::Rect below{0, h, b.width(), std::max(b.height() - h, 0.0)};

    auto& table = ctx.outlet("tableView", owner.m_tableView, ui::make<ui::TableView>(below));
    table.setBackgroundColor(ui::Color::clear());
    table.accessibilityLabel = "Features";
    root.addSubview(owner.m_tableView);
    // The details wait to the right of the list, hidden until a page has loaded.
    auto& web = ctx.outlet(
        "webView", owner.m_webView,
        ui::make<ui::WebView>(ui::Rect{below.x() + below.width(), below.y(), below.width(), below.height()}));
    web.accessibilityLabel = "Feature Details";
    web.setHidden(true);
    root.addSubview(owner.m_webView);

    auto& normal =
        ctx.outlet("normalHeaderContainer", owner.m_normalHeader,
                   ui::make<DVMenuPageHeader>(ui::Rect{0, 0, b.width(), h}, "NEW FEATURES", "CLOSE", "Close",
                                              DVMenuPageHeader::Side::Right, titleSize));
    root.addSubview(owner.m_normalHeader);
    auto& detail = ctx.outlet("detailHeaderContainer", owner.m_detailHeader,
                              ui::make<DVMenuPageHeader>(ui::Rect{b.width(), 0, b.width(), h}, "", "BACK",
                                                         "Back", DVMenuPageHeader::Side::Left, titleSize));
    // The details header starts transparent and one width to the right of the screen, where
    // getHeaderFrameForState puts it while the list shows.
    detail.setAlpha(0);
    root.addSubview(owner.m_detailHeader);
    ctx.outlet("detailHeaderLabel", owner.m_detailHeaderLabel, detail.titleLabel());

    auto reset = ui::make<ui::Button>();
    reset->setTitle("RESET", ui::kStateNormal);
    reset->setTitleFont(ui::Font::bold(13));
    reset->setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
    reset->accessibilityLabel = "Reset";
    ctx.outlet("resetDiscoveredFeaturesButton", owner.m_resetButton, reset);
    // The button belongs to the list's header and so slides away with it. It sits at the left
    // because that header's own button is at the right.
    normal.addSubview(owner.m_resetButton);
    owner.m_resetButton->setFrame({6, 0, 70, h});
}

DVFeatureManager& DVNewFeaturesViewController::manager() const
{
    return m_manager ? *m_manager : DVFeatureManager::instance();
}

void DVNewFeaturesViewController::viewDidLoad()
{
    m_sectionHeaderHeight = m_metrics.sectionHeight;
    const DVSectionHeaderOptions options(DVStoreArtwork::image(m_metrics.sectionImage),
                                         m_metrics.sectionTextPosition, sectionFont(m_metrics),
                                         UIColorDVAdditional::textSectionLightHeaderColor());
    // Both section headers are made once and handed out again by viewForHeader: index 0 for the
    // undiscovered features, 1 for the discovered ones.
    m_sectionHeaders[0] = ui::make<DVExpansionStoreSectionHeader>(options, kDVUndiscoveredFeaturesTitle);
    m_sectionHeaders[1] = ui::make<DVExpansionStoreSectionHeader>(options, kDVDiscoveredFeaturesTitle);

    m_tableView->registerCell(
        DVNewFeatureCell::kReuseIdentifier,
        [](const std::string&) -> ui::Ref<ui::TableViewCell> { return DVNewFeatureCell::load(); });
    m_tableView->dataSource = this;
    m_tableView->setDelegate(this);

    // The observer captures a plain `this`, so it also holds a weak pointer and does nothing once
    // the screen is gone. weak_from_this needs an owning shared pointer, which does not exist yet
    // in the constructor.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_observer = foundation::NotificationCenter::defaultCenter().addObserver(
        kDVNewFeatureDiscoveryChanged, [this, weak](const foundation::Notification&) {
            if (weak.lock()) discoveryDataChanged();
        });

    // The reset stays hidden: the list is not reset from this screen.
    m_resetButton->setHidden(true);
    m_resetButton->addTarget(ui::action(this, &DVNewFeaturesViewController::resetDiscoveredFeatures),
                             ui::kTouchUpInside);
    m_normalHeader->button()->addTarget(ui::action(this, &DVNewFeaturesViewController::closeNewFeatures),
                                        ui::kTouchUpInside);
    m_detailHeader->button()->addTarget(ui::action(this, &DVNewFeaturesViewController::clickCloseDetails),
                                        ui::kTouchUpInside);

    // The web view stays transparent until the first page has loaded; didFinishLoad then makes it
    // opaque with the page's grey.
    m_webView->setOpaque(false);
    m_webView->setBackgroundColor(ui::Color::clear());
    m_webView->webDelegate = this;
    m_tableView->reloadData();
}

void DVNewFeaturesViewController::viewWillAppear(bool)
{
    // The open flag is left set here, and didFinishLoad reads it to bring the restored page in
    // without a slide.
    if (getDetailsOpenState()) displayLastViewedFeatureDetails();
}

void DVNewFeaturesViewController::viewWillDisappear(bool)
{
    // The position is read only while a page shows. With the list showing, closeDetails has
    // already saved it, and reading the hidden web view again could overwrite the reader's place.
    if (m_isShowingDetails) saveDetailScrollPosition();
    saveDetailsOpenState(m_isShowingDetails);
}

void DVNewFeaturesViewController::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    const double h = DVMenuPageHeader::kHeight;
    // The table comes first, because getDetailsFrameForState derives the web view's frame from the
    // table's.
    m_tableView->setFrame({0, h, b.width(), std::max(b.height() - h, 0.0)});
    m_webView->setFrame(getDetailsFrameForState(m_isShowingDetails));
    m_normalHeader->setFrame(getHeaderFrameForState(m_isShowingDetails, false));
    m_detailHeader->setFrame(getHeaderFrameForState(m_isShowingDetails, true));
}

ui::Rect DVNewFeaturesViewController::getHeaderFrameForState(bool showingDetails, bool isDetail)
{
    const double w = view().bounds().width();
    // With a width of 320, the list's header is at 0 and the details header at 320 while the list
    // shows; with the details open they are at -320 and 0. The two headers thus move left together
    // by one width.
    const double x = w - (showingDetails ? w : 0) - (isDetail ? 0 : w);
    return {x, 0, w, m_normalHeader->frame().height()};
}

ui::Rect DVNewFeaturesViewController::getDetailsFrameForState(bool showingDetails)
{
    // The page covers the table exactly when shown and otherwise waits one table width to the
    // right.
    ui::Rect frame = m_tableView->frame();
    if (!showingDetails) frame.origin.x += frame.width();
    return frame;
}

// Moves between list and page. A call for the state already reached returns at once and does not
// run the completion. The new state is recorded when the slide ends, not when it starts, so the
// frames for the target state are asked for with `show` and not with the member.
void DVNewFeaturesViewController::showDetails(bool show, bool animated, std::function<void()> completion)
{
    if (show == m_isShowingDetails) return;
    DVMenuPageHeader& outgoing = show ? *m_normalHeader : *m_detailHeader;
    DVMenuPageHeader& incoming = show ? *m_detailHeader : *m_normalHeader;
    const ui::Rect pageFrame = getDetailsFrameForState(show);
    const ui::Rect incomingFrame = getHeaderFrameForState(show, &incoming == m_detailHeader.get());
    const ui::Rect outgoingFrame = getHeaderFrameForState(show, &outgoing == m_detailHeader.get());
    // Unhidden before either way of moving, so the page can be seen sliding out as well as in;
    // finish hides it again after the way back.
    m_webView->setHidden(false);

    // The page waits hidden while the list shows, so nothing off the screen is drawn or hit.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto finish = [this, weak, show, completion = std::move(completion)] {
        // The slide can outlast the screen, so the weak pointer is checked before any member is
        // touched.
        if (!weak.lock()) return;
        m_isShowingDetails = show;
        if (!show) m_webView->setHidden(true);
        if (completion) completion();
    };
    // Sets by hand the same end values that the animations below reach, then finishes at once.
    if (!animated) {
        m_webView->setFrame(pageFrame);
        incoming.setFrame(incomingFrame);
        outgoing.setFrame(outgoingFrame);
        incoming.setAlpha(1);
        outgoing.setAlpha(0);
        finish();
        return;
    }
    ui::AnimationOptions slide;
    slide.duration = kSlideSeconds;
    slide.delay = kSlideDelay;
    ui::WebView* page = m_webView.get();
    ui::animate(
        slide, [page, pageFrame] { page->setFrame(pageFrame); },
        [finish = std::move(finish)](bool) { finish(); });
    // The starting values of both fades are set before the animations that change them.
    outgoing.setAlpha(1);
    incoming.setAlpha(0);
    ui::animate(slide, [&outgoing, outgoingFrame] { outgoing.setFrame(outgoingFrame); });
    ui::animate(slide, [&outgoing] { outgoing.setAlpha(0); });
    ui::animate(slide, [&incoming, incomingFrame] { incoming.setFrame(incomingFrame); });
    ui::AnimationOptions fadeIn;
    // The incoming header begins to appear after a twelfth of a second and is fully visible after
    // a quarter.
    fadeIn.duration = 1.0 / 6;
    fadeIn.delay = 1.0 / 12;
    ui::animate(fadeIn, [&incoming] { incoming.setAlpha(1); });
}

void DVNewFeaturesViewController::closeNewFeatures()
{
    // The screen does not remove itself: it asks its delegate, and without one the tap has no
    // effect.
    if (m_delegate) m_delegate->newFeaturesShouldClose();
}

void DVNewFeaturesViewController::clickCloseDetails()
{
    closeDetails(true);
}

void DVNewFeaturesViewController::closeDetails(bool animated)
{
    // The reader's place is kept for the next opening of the same page, whoever closes it.
    saveDetailScrollPosition();
    // With the flag cleared, the next screen starts with the list, and the next page tapped slides
    // in with an animation.
    saveDetailsOpenState(false);
    showDetails(false, animated, nullptr);
}

void DVNewFeaturesViewController::resetDiscoveredFeatures()
{
    manager().resetDiscoveredFeatures();
}

// Starts loading the page and sets the header's title while that header is still off the screen;
// the slide follows in didFinishLoad. The feature is stored before the load because didFinishLoad
// reads it. A null feature changes nothing.
void DVNewFeaturesViewController::userSelectedDetails(const DVFeature* feature, bool)
{
    if (!feature) return;
    m_current = feature;
    loadFeatureDetails(*feature);
    m_detailHeaderLabel->setText(m_metrics.capitalDetailTitle ? upperCased(feature->title())
                                                              : feature->title());
}

void DVNewFeaturesViewController::displayLastViewedFeatureDetails()
{
    // An ID the manager does not know gives null, and the list stays.
    if (const DVFeature* feature = manager().featureForID(DVMenuPagesState::shared().lastNewFeatureID))
        userSelectedDetails(feature, false);
}

bool DVNewFeaturesViewController::loadFeatureDetails(const DVFeature& feature)
{
    const std::optional<std::string> path = feature.detailsUrl();
    std::string error;
    // Two failures end in the same branch: no path, for which the reason is written below, and an
    // unreadable file, for which readPageText gives the reason. The web view is left untouched in
    // both.
    const std::optional<std::string> text = path ? menupages::readPageText(*path, &error) : std::nullopt;
    if (!text) {
        if (!path) error = "The feature " + std::to_string(feature.ID()) + " names no page that exists.";
        foundation::logMessage("Error reading data %s", error.c_str());
        return false;
    }
    // The file's own address is the base, so relative links in the page, to images or styles,
    // resolve beside it.
    m_webView->loadHTMLString(*text, foundation::fileUrlFromPath(*path));
    return true;
}

void DVNewFeaturesViewController::didFinishLoad(ui::WebView& webView)
{
    if (!m_current) return;
    const std::int32_t id = m_current->ID();
    Analytics::logFeatureTutorialViewed(id);
    DVMenuPagesState& state = DVMenuPagesState::shared();
    // The kept position belongs to the feature read last, so the IDs are compared before the new
    // one is stored. If feature 7 was left at 300, opening 7 again scrolls to 300, while opening 9
    // does not scroll.
    if (state.lastNewFeatureID == id) menupages::scrollTo(webView, state.lastNewFeatureScrollPosition);
    state.lastNewFeatureID = id;
    const double grey = m_metrics.featurePageGrey;
    webView.setOpaque(true);
    webView.setBackgroundColor(ui::Color::from255(grey, grey, grey));
    // The ID and this flag are copied now, because the completion runs after the slide, when
    // m_current may name another feature.
    const bool dismissIfRead = m_current->dismissIfRead();
    DVFeatureManager* manager = &this->manager();
    // The flag is still set when viewWillAppear restores a page, which then appears in place;
    // after closeDetails it is false and the page slides in. A feature that is dismissed by
    // reading is marked once its page is in place.
    showDetails(true, !state.lastNewFeaturesDetailsOpen, [manager, id, dismissIfRead] {
        if (dismissIfRead) manager->markFeatureStepComplete(id, 0);
    });
}

void DVNewFeaturesViewController::didFailLoad(ui::WebView&, const std::string& domain, int code)
{
    foundation::logMessage("webview failed to load Error Domain=%s Code=%d", domain.c_str(), code);
}

void DVNewFeaturesViewController::discoveryDataChanged()
{
    // Reloading asks for the sections and rows again, so a feature that has moved between the
    // manager's lists changes its section.
    if (m_tableView) m_tableView->reloadData();
}

bool DVNewFeaturesViewController::getDetailsOpenState() const
{
    return DVMenuPagesState::shared().lastNewFeaturesDetailsOpen;
}

void DVNewFeaturesViewController::saveDetailsOpenState(bool open)
{
    DVMenuPagesState::shared().lastNewFeaturesDetailsOpen = open;
}

void DVNewFeaturesViewController::saveDetailScrollPosition()
{
    DVMenuPagesState::shared().lastNewFeatureScrollPosition = menupages::scrollPosition(*m_webView);
}

// The table, reading the manager's lists at every question.

const std::vector<DVFeature*>& DVNewFeaturesViewController::featuresOfSection(int section) const
{
    const DVFeatureManager& m = manager();
    // With features in both lists, section 0 holds the undiscovered and section 1 the discovered
    // ones. When the undiscovered list is empty, section 0 falls through to the discovered ones.
    if (section == 0 && !m.undiscoveredFeatures().empty()) return m.undiscoveredFeatures();
    return m.discoveredFeatures();
}

int DVNewFeaturesViewController::numberOfSections(ui::TableView&)
{
    const DVFeatureManager& m = manager();
    // Two empty lists still give one section, with no rows, under the header of the discovered
    // features.
    return !m.undiscoveredFeatures().empty() && !m.discoveredFeatures().empty() ? 2 : 1;
}

int DVNewFeaturesViewController::numberOfRows(ui::TableView&, int section)
{
    return int(featuresOfSection(section).size());
}

ui::Ref<ui::TableViewCell> DVNewFeaturesViewController::cellForRow(ui::TableView& table, ui::IndexPath path)
{
    auto cell = std::dynamic_pointer_cast<DVNewFeatureCell>(
        table.dequeueReusableCell(DVNewFeatureCell::kReuseIdentifier, path));
    // Covers a table that hands back no cell or one of another type.
    if (!cell) cell = DVNewFeatureCell::load();
    // A reused cell may still carry the lit background of its earlier row.
    cell->setBackgroundColor(ui::Color::clear());
    const auto& features = featuresOfSection(path.section);
    // The path is checked against the list as it is now, which may have become shorter since the
    // table last counted its rows.
    if (path.row >= 0 && std::size_t(path.row) < features.size())
        cell->setFeatureInfo(features[std::size_t(path.row)]);
    cell->setLayoutMargins({0, m_metrics.featureRowIndent, 0, 0});
    return cell;
}

std::optional<double> DVNewFeaturesViewController::heightForRow(ui::TableView&, ui::IndexPath)
{
    return m_metrics.featureRowHeight;
}

std::optional<double> DVNewFeaturesViewController::heightForHeader(ui::TableView&, int)
{
    return m_sectionHeaderHeight;
}

// Has to choose as featuresOfSection does, or a header would stand over the other list's rows.
ui::Ref<ui::View> DVNewFeaturesViewController::viewForHeader(ui::TableView&, int section)
{
    // Section 0 is the discovered one when nothing is left to discover.
    if (section == 0 && !manager().undiscoveredFeatures().empty()) return m_sectionHeaders[0];
    return m_sectionHeaders[1];
}

void DVNewFeaturesViewController::didSelectRow(ui::TableView& table, ui::IndexPath path)
{
    // Deselecting at once keeps the row from being lit when the reader comes back to the list.
    table.deselectRow(path, true);
    const auto& features = featuresOfSection(path.section);
    if (path.row >= 0 && std::size_t(path.row) < features.size())
        userSelectedDetails(features[std::size_t(path.row)], true);
}
