#pragma once
// The sound-pack store screen. Its owner (the phone's application delegate, the tablet's menu) is its
// delegate: it opens an entry's details screen and, on the phone, closes the store. Main thread only.
#include "Common/Services/SoundPacks/DVExpansionStoreItem.h"
#include "platform/ui/ViewController.h"

class DVExpansionStoreDelegate
{
public:
    virtual ~DVExpansionStoreDelegate() = default;
    // The user opened an entry of the store (a pack or a bundle).
    virtual void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated) = 0;
    // The store's close action; only the phone, where the store slides over everything, answers it.
    virtual void closeAppStore() {}
};

class DVExpansionStoreViewController : public ui::ViewController
{
public:
    static ui::Ref<DVExpansionStoreViewController> create();

    void setDelegate(DVExpansionStoreDelegate* delegate) { m_delegate = delegate; } // not owned
    DVExpansionStoreDelegate* delegate() const { return m_delegate; }

private:
    DVExpansionStoreDelegate* m_delegate = nullptr;
};
