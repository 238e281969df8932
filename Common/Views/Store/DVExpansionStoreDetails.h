#pragma once
// The details screen of one catalogue entry (a pack, or a bundle with its member packs). Its owner is its
// delegate; only the screen on top plays previews. Main thread only.
#include "Common/Services/SoundPacks/DVExpansionStoreItem.h"
#include "platform/ui/ViewController.h"

class DVExpansionStoreDetailsDelegate
{
public:
    virtual ~DVExpansionStoreDetailsDelegate() = default;
    // The screen's close action.
    virtual void expansionStoreDetailsShouldClose() = 0;
    // The user opened a member pack of the bundle shown.
    virtual void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated) = 0;
};

class DVExpansionStoreDetails : public ui::ViewController
{
public:
    static ui::Ref<DVExpansionStoreDetails> create();

    void setExpansionStoreItem(const DVExpansionStoreItemPtr& item) { m_item = item; }
    const DVExpansionStoreItemPtr& expansionStoreItem() const { return m_item; }
    void setDelegate(DVExpansionStoreDetailsDelegate* delegate) { m_delegate = delegate; } // not owned
    DVExpansionStoreDetailsDelegate* delegate() const { return m_delegate; }
    // Gives or takes the preview player; a screen without it stops what it plays.
    void enablePlayback(bool enable) { m_playbackEnabled = enable; }
    bool playbackEnabled() const { return m_playbackEnabled; }

private:
    DVExpansionStoreItemPtr m_item;
    DVExpansionStoreDetailsDelegate* m_delegate = nullptr;
    bool m_playbackEnabled = false;
};
