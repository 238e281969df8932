// The sound browser's source and category buttons: which list the browser shows.
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"

#include "Common/AudioEngine/ChannelClasses/ChannelPreviewGain.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/SoundBrowser/DVBrowserSession.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/UserLibrarySave/DVUserLibrarySaveDialog.h"
#include "platform/foundation/Dispatch.h"

// ---------------------------------------------------------------------------------------------------------
// Source and category

void DVSoundBrowserViewController::clickFactory()
{
    chooseSource(DVBrowserItemTypeFactory);
}
void DVSoundBrowserViewController::clickUser()
{
    chooseSource(DVBrowserItemTypeUserLibrary);
}
void DVSoundBrowserViewController::clickITunes()
{
    chooseSource(DVBrowserItemTypeMediaLibrary);
}
void DVSoundBrowserViewController::clickSamples()
{
    chooseCategory(DVBrowserItemCategorySample);
}

void DVSoundBrowserViewController::clickKits()
{
    // One button serves both categories, and setActiveSoundCategory() highlights it for either.
    chooseCategory(m_isActiveKeysMode ? DVBrowserItemCategoryInstrument : DVBrowserItemCategoryKit);
}

void DVSoundBrowserViewController::chooseSource(int type)
{
    if (type == m_activeSoundType) return;
    // Marks the list as moved by hand, so the next press of a pad or key can bring it back to the
    // current sound even if that sound has not changed.
    m_browserStateDirty = true;
    setActiveSoundType(type);
    // The media library is shown under the samples category only, so the kits button is disabled
    // until cleariTunesData() enables it again when this source is left.
    if (type == DVBrowserItemTypeMediaLibrary) {
        setActiveSoundCategory(DVBrowserItemCategorySample);
        if (m_kitsButton) m_kitsButton->setEnabled(false);
    }
    if (type != DVBrowserItemTypeUserLibrary) resetEditingMode();
    // While a list is loading, the choice is stored and the buttons change, but updateData() is
    // put off and m_pendingUpdate records that it is still owed.
    if (isLoading()) {
        m_pendingUpdate = true;
        return;
    }
    updateData();
}

void DVSoundBrowserViewController::chooseCategory(int category)
{
    // Choosing the category already shown neither marks the state dirty nor rebuilds the list.
    if (category == m_activeSoundCategory) return;
    m_browserStateDirty = true;
    setActiveSoundCategory(category);
    resetEditingMode();
    if (isLoading()) {
        m_pendingUpdate = true;
        return;
    }
    updateData();
}

void DVSoundBrowserViewController::setActiveSoundType(int type)
{
    if (type == m_activeSoundType) return;
    auto buttonOf = [this](int t) -> ui::Button* {
        switch (t) {
        case DVBrowserItemTypeMediaLibrary:
            return m_iTunesButton.get();
        case DVBrowserItemTypeFactory:
            return m_factoryButton.get();
        case DVBrowserItemTypeUserLibrary:
            return m_userButton.get();
        default:
            return nullptr;
        }
    };
    if (ui::Button* old = buttonOf(m_activeSoundType)) old->setSelected(false);
    // Clears up after the source being left, while m_activeSoundType still names it. stopPlayer()
    // is needed as well as cleariTunesData(), which drops the song but does not stop the player.
    if (m_activeSoundType == DVBrowserItemTypeMediaLibrary) {
        stopPlayer();
        cleariTunesData();
    } else if (m_activeSoundType == DVBrowserItemTypeUserLibrary) {
        m_isEditing = false;
    }
    m_activeSoundType = type;
    if (ui::Button* b = buttonOf(type)) b->setSelected(true);
}

void DVSoundBrowserViewController::setActiveSoundCategory(int category)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    // An unchanged category is still announced, so listeners are told the state of the kit browser
    // on every call.
    if (category == m_activeSoundCategory) {
        center.post(category == DVBrowserItemCategoryKit ? padsnote::kActivatedKitBrowser
                                                         : padsnote::kDeactivatedKitBrowser);
        return;
    }
    // The old category is switched off before the new one is switched on. Kits and instruments
    // share m_kitsButton, so in the reverse order a move between them would leave the button
    // unselected.
    switch (m_activeSoundCategory) {
    case DVBrowserItemCategoryKit:
        if (m_kitsButton) m_kitsButton->setSelected(false);
        center.post(padsnote::kDeactivatedKitBrowser);
        break;
    case DVBrowserItemCategoryInstrument:
        if (m_kitsButton) m_kitsButton->setSelected(false);
        break;
    case DVBrowserItemCategorySample:
        if (m_samplesButton) m_samplesButton->setSelected(false);
        break;
    default:
        break;
    }
    m_activeSoundCategory = category;
    switch (category) {
    case DVBrowserItemCategoryInstrument:
        if (m_kitsButton) m_kitsButton->setSelected(true);
        break;
    case DVBrowserItemCategoryKit:
        center.post(padsnote::kActivatedKitBrowser);
        if (m_kitsButton) m_kitsButton->setSelected(true);
        break;
    case DVBrowserItemCategorySample:
        if (m_samplesButton) m_samplesButton->setSelected(true);
        break;
    default:
        break;
    }
}

void DVSoundBrowserViewController::groupDidChange()
{
    // Only the phone takes the keys mode from the group here, and no group counts as not keys. On
    // other devices the flag keeps its value.
    if (m_isPhone) {
        GroupInfo* g = group();
        m_isActiveKeysMode = g && g->getChannelGroupMode() == eGroupDataModeKeys;
    }
    refreshKitsButtonType();
}

void DVSoundBrowserViewController::resetEditingMode()
{
    // Goes through the whole table stack and not just the top table, so that going back does not
    // bring up a table still in editing mode.
    for (const auto& table : tableStack()) table->setEditing(false);
}
