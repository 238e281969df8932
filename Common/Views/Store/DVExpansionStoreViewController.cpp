#include "Common/Views/Store/DVExpansionStoreViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Store/DVStoreControls.h"
#include "Common/Views/Store/DVStoreMetrics.h"
#include "Common/Views/Store/DVStoreServices.h"

DVExpansionStoreScreenView::DVExpansionStoreScreenView(ui::Rect frame) : ui::View(frame)
{
    const DVStoreMetrics& m = DVStoreMetrics::current();
    setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    m_list = ui::make<DVExpansionStoreListView>(
        ui::Rect{0, m.headerHeight, frame.width(), frame.height() - m.headerHeight});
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
    const double h = storeHeaderHeight();
    m_header->setFrame({m_header->frame().x(), 0, b.width(), h});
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

DVExpansionStoreViewController::~DVExpansionStoreViewController()
{
    if (m_screen) m_screen->listView().delegate = nullptr;
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DVExpansionStoreViewController::loadView()
{
    const auto screen = UIDevicePlatform::mainScreen();
    m_screen = ui::make<DVExpansionStoreScreenView>(ui::Rect{0, 0, screen.width, screen.height});
    headerContainer = &m_screen->headerContainer();
    setView(m_screen);
}

void DVExpansionStoreViewController::viewDidLoad()
{
    m_screen->listView().delegate = this;
    m_screen->listView().rebuildData();
    auto& title = m_screen->expansionStoreLabel();
    UILabelDVAdditional::setTextWithKern(title, title.text(), 0.32);
    m_screen->closeButton().addTarget(ui::action(this, &DVExpansionStoreViewController::closeAppstore),
                                      ui::kTouchUpInside);
}

void DVExpansionStoreViewController::closeAppstore()
{
    if (!DVStoreMetrics::current().showsCloseButton) return;
    if (m_delegate) m_delegate->closeAppStore();
}

void DVExpansionStoreViewController::openExpansionItemWithProductID(const std::string& productID,
                                                                    bool animated)
{
    const auto catalog = DVStoreServices::shared().expansionManager().expansionList();
    didSelectExpansionItem(catalog ? catalog->findItemWithProductID(productID) : nullptr, animated);
}

void DVExpansionStoreViewController::didSelectExpansionItem(const DVExpansionStoreItemPtr& item,
                                                            bool animated)
{
    if (m_delegate) m_delegate->didSelectExpansionItem(item, animated);
}
