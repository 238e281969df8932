#pragma once
// The sound-pack store screen. Its owner (the phone's application delegate, the tablet's menu) is its
// delegate: it opens an entry's details screen and, on the phone, closes the store. Main thread only.
#include "Common/Services/SoundPacks/DVExpansionStoreItem.h"
#include "Common/Views/Store/DVExpansionStoreListView.h"
#include "Common/Views/Store/DVHeaderAnimatedViewController.h"
#include "Common/Views/Store/DVStoreMetrics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layouts.h"

class DVExpansionStoreDelegate
{
public:
    virtual ~DVExpansionStoreDelegate() = default;
    // The user opened an entry of the store (a pack or a bundle).
    virtual void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated) = 0;
    // The store's close action; only the phone, where the store slides over everything, answers it.
    virtual void closeAppStore() {}
};

// The store screen's layout: the header strip (title, close button on phones) over the list, in the
// numbers of the device it is made for.
class DVExpansionStoreScreenView : public ui::View
{
public:
    DVExpansionStoreScreenView(const DVStoreMetrics& metrics, ui::Rect frame);

    ui::View& headerContainer() { return *m_header; }
    ui::Label& expansionStoreLabel() { return *m_title; }
    ui::Button& closeButton() { return *m_close; }
    DVExpansionStoreListView& listView() { return *m_list; }

    void layoutSubviews() override;

private:
    friend class DVExpansionStoreViewController; // its layout records these as its outlets
    const DVStoreMetrics& m_metrics;
    ui::Ref<ui::View> m_header;
    ui::Ref<ui::Label> m_title;
    ui::Ref<ui::Button> m_close;
    ui::Ref<DVExpansionStoreListView> m_list;
};

class DVExpansionStoreViewController : public DVHeaderAnimatedViewController,
                                       private DVExpansionStoreListViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVExpansionStoreViewController";

    // The screen with its view loaded and the full catalogue listed.
    static ui::Ref<DVExpansionStoreViewController> create();
    // Registers the screen's layout (header strip over the list) once; the constructor does it too.
    static void registerLayout();

    DVExpansionStoreViewController();
    ~DVExpansionStoreViewController() override;

    void setDelegate(DVExpansionStoreDelegate* delegate) { m_delegate = delegate; } // not owned
    DVExpansionStoreDelegate* delegate() const { return m_delegate; }

    DVExpansionStoreListView* listView() const { return m_screen ? &m_screen->listView() : nullptr; }
    ui::Label* expansionStoreLabel() const { return m_screen ? &m_screen->expansionStoreLabel() : nullptr; }
    ui::Button* closeButton() const { return m_screen ? &m_screen->closeButton() : nullptr; }

    // The close button's action: the phone's store closes through the delegate; the tablet's menu owns
    // its store, so there it does nothing.
    void closeAppstore();
    // Opens a pack as a tap on its row would; a product id the catalogue does not list hands on nullptr.
    void openExpansionItemWithProductID(const std::string& productID, bool animated);

    void viewDidLoad() override;

private:
    static void build(ui::LayoutContext& ctx, DVExpansionStoreViewController& owner);
    void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated) override;

    DVExpansionStoreDelegate* m_delegate = nullptr;
    ui::Ref<DVExpansionStoreScreenView> m_screen;
    // Whether the screen has a way out of its own: from the table its layout was built with.
    bool m_showsCloseButton = false;
};
