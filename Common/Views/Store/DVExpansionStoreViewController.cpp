/*
 * Shows the sound-pack list under a header strip and hands what the user picks to the screen's
 * delegate. The controller's constructor registers the layout, build() makes the screen view and
 * its outlets, and viewDidLoad() then connects the list and the close button, so it needs build()
 * to have run first. A row picked in the list and a pack opened by product id both end in
 * didSelectExpansionItem(), the single way out to the delegate.
 */
#include "Common/Views/Store/DVExpansionStoreViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Store/DVStoreControls.h"
#include "Common/Views/Store/DVStoreMetrics.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "platform/ui/Layouts.h"

// Keeps a reference to the metrics, not a copy, so the table must outlive the view; the tables of
// DVStoreMetrics::forProfile() do. The title and the close button get no frame here:
// layoutSubviews() places them.
DVExpansionStoreScreenView::DVExpansionStoreScreenView(const DVStoreMetrics& metrics, ui::Rect frame)
    : ui::View(frame), m_metrics(metrics)
{
    const DVStoreMetrics& m = m_metrics;
    setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    m_list = ui::make<DVExpansionStoreListView>(
        m, ui::Rect{0, m.headerHeight, frame.width(), frame.height() - m.headerHeight});
    addSubview(m_list);
    m_header = ui::make<ui::View>(ui::Rect{0, 0, frame.width(), m.headerHeight});
    m_header->setBackgroundColor(UIColorDVAdditional::greyMainMenuHeaderColor());
    addSubview(m_header);
    m_title = ui::make<ui::Label>();
    m_title->setText("SOUND PACKS");
    m_title->setFont(ui::Font::bold(m.headerTitleFontSize));
    m_title->setTextColor(UIColorDVAdditional::textViewHeaderColor());
    m_title->setTextAlignment(ui::TextAlignment::Center);
    m_title->setBackgroundColor(ui::Color::clear());
    m_header->addSubview(m_title);
    m_close = ui::make<ui::Button>();
    m_close->setTitle("CLOSE", ui::kStateNormal);
    m_close->setTitleFont(ui::Font::bold(13));
    m_close->setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
    m_close->setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
    m_close->accessibilityLabel = "Close";
    // The tablet's store is a page of its menu, which has its own way out.
    m_close->setHidden(!m.showsCloseButton);
    m_header->addSubview(m_close);
}

void DVExpansionStoreScreenView::layoutSubviews()
{
    const ui::Rect b = bounds();
    const double h = m_metrics.headerHeight;
    // The x is kept because DVHeaderAnimatedViewController slides the strip by changing it.
    // Setting 0 here would pull a hidden header back into view at the next layout pass.
    m_header->setFrame({m_header->frame().x(), 0, b.width(), h});
    // Leaving 60 points on both sides keeps the title centred on the strip: at a width of 320 it
    // spans 60 to 260. The max() stops the width from going negative when the view is narrower
    // than 120.
    m_title->setFrame({60, 0, std::max(b.width() - 120, 0.0), h});
    m_close->setFrame({b.width() - 70, 0, 64, h});
    m_list->setFrame({0, h, b.width(), std::max(b.height() - h, 0.0)});
}

ui::Ref<DVExpansionStoreViewController> DVExpansionStoreViewController::create()
{
    auto controller = std::make_shared<DVExpansionStoreViewController>();
    // Loading the view here lists the catalogue before the creator sets the delegate.
    controller->view().setClipsToBounds(true);
    return controller;
}

DVExpansionStoreViewController::DVExpansionStoreViewController() : DVHeaderAnimatedViewController(kLayoutName)
{
    registerLayout();
}

void DVExpansionStoreViewController::registerLayout()
{
    // The static's initialiser runs at the first call only, so later controllers skip the
    // registration.
    static const bool registered = [] {
        // These names must match the ones build() records its outlets under; change both together.
        ui::layouts().add<DVExpansionStoreViewController>(
            kLayoutName, &DVExpansionStoreViewController::build,
            {"view", "headerContainer", "expansionStoreLabel", "closeButton", "listView"});
        return true;
    }();
    (void)registered;
}

void DVExpansionStoreViewController::build(ui::LayoutContext& ctx, DVExpansionStoreViewController& owner)
{
    // The screen's view builds its parts with the metrics of the layout's device; the layout records them
    // as outlets.
    const DVStoreMetrics& metrics = DVStoreMetrics::forProfile(ctx.profile());
    // Copied from the metrics because closeAppstore() decides by it.
    owner.m_showsCloseButton = metrics.showsCloseButton;
    auto& screen =
        ctx.outlet("view", owner.m_screen, ui::make<DVExpansionStoreScreenView>(metrics, ctx.root().frame()));
    // The screen view owns the strip; the base class gets only a plain pointer to slide it by.
    ctx.weakOutlet("headerContainer", owner.headerContainer, screen.m_header.get());
    // The slot is passed both as the target and as the value: the screen view has already filled
    // it, so the outlet is recorded without a second view being made.
    const auto record = [&ctx](const char* name, auto& slot) { ctx.outlet(name, slot, slot); };
    record("expansionStoreLabel", screen.m_title);
    record("closeButton", screen.m_close);
    record("listView", screen.m_list);
    owner.setView(owner.m_screen);
}

DVExpansionStoreViewController::~DVExpansionStoreViewController()
{
    // The list holds a plain pointer to this controller, which must be cleared in case something
    // else keeps the list longer. m_screen is empty when the layout was never built.
    if (m_screen) m_screen->listView().delegate = nullptr;
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DVExpansionStoreViewController::viewDidLoad()
{
    // The delegate is set before the rebuild, so the list already has it while it fills.
    m_screen->listView().delegate = this;
    m_screen->listView().rebuildData();
    auto& title = m_screen->expansionStoreLabel();
    // Sets the label's own text again with the kerning added, so the wording stays in the screen
    // view's constructor.
    UILabelDVAdditional::setTextWithKern(title, title.text(), 0.32);
    m_screen->closeButton().addTarget(ui::action(this, &DVExpansionStoreViewController::closeAppstore),
                                      ui::kTouchUpInside);
}

void DVExpansionStoreViewController::closeAppstore()
{
    // Hiding the button is not enough, since this method is public and can be called without a
    // tap.
    if (!m_showsCloseButton) return;
    if (m_delegate) m_delegate->closeAppStore();
}

void DVExpansionStoreViewController::openExpansionItemWithProductID(const std::string& productID,
                                                                    bool animated)
{
    // A missing catalogue is treated like an unlisted pack: the delegate is still called, with
    // nullptr, and must cope with it.
    const auto catalog = DVStoreServices::shared().expansionManager().expansionList();
    didSelectExpansionItem(catalog ? catalog->findItemWithProductID(productID) : nullptr, animated);
}

void DVExpansionStoreViewController::didSelectExpansionItem(const DVExpansionStoreItemPtr& item,
                                                            bool animated)
{
    // Without a delegate the selection is dropped.
    if (m_delegate) m_delegate->didSelectExpansionItem(item, animated);
}
