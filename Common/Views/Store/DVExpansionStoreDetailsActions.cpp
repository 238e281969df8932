// The details screen's action area: what its one button does in each state, and where the button, the
// download bar, the state label and the check mark go.
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/ProjectIO/DVAlertService.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Layouts.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kBundleSpaceMargin = 209715200; // 200 MiB over twice the download

// Replaces the first "%@" only; a pattern without one comes back unchanged.
std::string format1(const char* pattern, const std::string& a)
{
    std::string out = pattern;
    if (auto at = out.find("%@"); at != std::string::npos) out.replace(at, 2, a);
    return out;
}

// The second pass runs over the result of the first, so a must not contain "%@" itself, or b would
// land inside it.
std::string format2(const char* pattern, const std::string& a, const std::string& b)
{
    return format1(format1(pattern, a).c_str(), b);
}

// Moves the view to x, its bottom `offset` points above the area's bottom (a negative offset: below).
void place(ui::View& view, double x, double offset)
{
    const double areaHeight = view.superview() ? view.superview()->bounds().height() : 0;
    const ui::Size size = view.bounds().size;
    // y counts down from the area's top: in an area 44 points high, a view of 20 gets y 24 with
    // offset 0 and y 27 with offset -3. The size is kept, so a view must be sized before it is
    // placed.
    view.setFrame({x, areaHeight - size.height - offset, size.width, size.height});
}

} // namespace

void DVExpansionStoreDetails::goBack()
{
    if (m_player) m_player->pausePlayer();
    // Called last, as closing may release this screen.
    if (m_delegate) m_delegate->expansionStoreDetailsShouldClose();
}

void DVExpansionStoreDetails::handleActionButton()
{
    // The state is worked out again at the tap instead of read from the button, so a change since
    // the last update still picks the action that fits.
    switch (const DVStoreDetailsState state = calculateEffectiveState()) {
    case DVStoreDetailsStateDownload:
    case DVStoreDetailsStateResume:
        startDownload(state);
        break;
    case DVStoreDetailsStateDownloading:
        cancelDownload();
        break;
    case DVStoreDetailsStateInstalled:
        uninstallExpansion();
        break;
    case DVStoreDetailsStateInstalling:
    case DVStoreDetailsStateCancelling:
        break;
    }
}

void DVExpansionStoreDetails::startDownload(DVStoreDetailsState state)
{
    if (!m_item) return;
    auto& manager = DVStoreServices::shared().expansionManager();
    // Checked before anything is changed, so the button stays enabled for another try.
    if (manager.onlineStatus() == DVOnlineStatusOffline) {
        DVAlertService::raise("No Internet Connection",
                              "Sound packs download from the Internet. Please connect and try again.", "OK");
        return;
    }
    // The bar takes its value from the entry; without the reset a repeated download would show the
    // old progress at first.
    m_item->downloadProgress = 0;
    m_screen->actionButton->setEnabled(false);
    // Only a bundle is checked for space here; a single pack goes straight to the manager.
    if (m_item->getIsBundle() &&
        (state == DVStoreDetailsStateDownload || state == DVStoreDetailsStateResume)) {
        // A bundle of 300 MiB needs 300 * 2 + 200 = 800 MiB free. With less, nothing is requested.
        const std::uint64_t needed = m_item->sizeOfDownload * 2 + kBundleSpaceMargin;
        if (DVStoreServices::shared().freeSpace() < needed) {
            auto alert = ui::make<ui::AlertController>(
                "Not enough space",
                format2("You need %@ of free storage space to download the entire %@.\nPlease download the "
                        "Expansion Packs you want individually.",
                        DVExpansionStoreItem::getDisplaySize(needed), upperCased(m_item->productTitle)));
            alert->addAction({"OK", ui::AlertActionStyle::Default, {}});
            presentAlert(alert);
            // Needed before the early return, or the button disabled above would stay so.
            updateDisplayedState();
            return;
        }
    }
    manager.acquireExpansionPack(m_item->productID);
    updateDisplayedState();
}

void DVExpansionStoreDetails::cancelDownload()
{
    if (!m_item) return;
    m_screen->actionButton->setEnabled(false);
    // A copy, because the Yes action outlives this call and may run after the screen is gone.
    const std::string productID = m_item->productID;
    if (!m_item->getIsBundle()) {
        DVStoreServices::shared().expansionManager().cancelAcquisition(productID);
        return;
    }
    // An alert's answer is no target-action: the details may have been closed before it comes.
    std::weak_ptr<DVExpansionStoreDetails> weak =
        std::static_pointer_cast<DVExpansionStoreDetails>(shared_from_this());
    auto alert = ui::make<ui::AlertController>(
        "Cancel?",
        "Are you sure you want to cancel the download?\nCancelling will remove unfinished downloads.");
    alert->addAction({"Yes", ui::AlertActionStyle::Default, [productID] {
                          DVStoreServices::shared().expansionManager().cancelAcquisition(productID);
                      }});
    // Nothing has changed, so the button only needs enabling again; no new layout is required.
    alert->addAction({"No", ui::AlertActionStyle::Cancel, [weak] {
                          if (auto self = weak.lock(); self && self->m_screen)
                              self->m_screen->actionButton->setEnabled(true);
                      }});
    presentAlert(alert);
}

void DVExpansionStoreDetails::uninstallExpansion()
{
    if (!m_item) return;
    auto& services = DVStoreServices::shared();
    // Without a folder there is nothing to remove: the case is logged and the screen stays as it
    // is.
    const auto folder = services.expansionManager().getRootFolderForExpansion(*m_item);
    if (!folder) {
        foundation::logMessage("couldn't find folder for expansion %s", m_item->productID.c_str());
        return;
    }
    // Asked once, before the alert: the answer both adds the warning and decides whether samples
    // are unloaded after the removal.
    const bool inUse = services.isInUse(*folder);
    std::string message =
        format1("Are you sure you want to remove %@ from your device?", m_item->productTitle);
    if (inUse) message = format1("%@\n\nThis expansion is currently in use!", message);
    const std::string productID = m_item->productID;
    // An alert's answer is no target-action: the details may have been closed before it comes.
    std::weak_ptr<DVExpansionStoreDetails> weak =
        std::static_pointer_cast<DVExpansionStoreDetails>(shared_from_this());
    auto alert = ui::make<ui::AlertController>(format1("Remove %@?", m_item->productTitle), message);
    // Folder, ID and flag are captured by value, so the removal works even when the screen has
    // closed. The unload hook may be empty, hence the test, and it runs after the uninstall call.
    alert->addAction({"Yes", ui::AlertActionStyle::Default, [folder = *folder, productID, inUse] {
                          auto& s = DVStoreServices::shared();
                          s.expansionManager().uninstallExpansion(folder, productID);
                          if (inUse && s.unloadDeletedSamples) s.unloadDeletedSamples(folder);
                      }});
    alert->addAction({"Cancel", ui::AlertActionStyle::Cancel, [weak] {
                          if (auto self = weak.lock()) self->updateDisplayedState();
                      }});
    presentAlert(alert);
}

void DVExpansionStoreDetails::presentAlert(const ui::Ref<ui::AlertController>& alert)
{
    // Over whatever this screen already shows on top of it.
    ui::ViewController* top = this;
    while (top->presentedViewController()) top = top->presentedViewController();
    top->present(alert, ui::Presentation::OverFullScreen, true);
}

bool DVExpansionStoreDetails::actionAreaShowsSizes(const ui::DeviceProfile& profile)
{
    // The 320-point phones' area holds the button and a short label only.
    return ui::variantMetrics<bool>(profile, {{"", true}, {"5", false}, {"6", true}, {"6Plus", true}});
}

// Places the area's parts by hand for one state, from left to right. Each case sets up what stands
// before the button, and the last line puts the button 10 points after it; the cases that return
// early have placed or hidden the button themselves.
void DVExpansionStoreDetails::layoutForState(DVStoreDetailsState state, double kern)
{
    auto& s = *m_screen;
    auto& button = *s.actionButton;
    auto& label = *s.downloadProgressLabel;
    auto& bar = *s.downloadProgress;
    auto& mark = *s.finishedCheckMark;
    const bool bundle = m_item && m_item->getIsBundle();
    button.sizeToFit();
    const bool busy = state == DVStoreDetailsStateInstalling || state == DVStoreDetailsStateCancelling;
    const std::string busyWord = state == DVStoreDetailsStateInstalling ? "Installing" : "Cancelling";
    // Every layout pass lays the area out again: dots already running for this state keep running.
    const bool keepDots = busy && label.isUpdating() && label.updatingText() == busyWord;
    // Also runs for the states without dots, so an animation from an earlier state cannot write
    // over the new label.
    if (!keepDots) label.stopUpdating();
    // Sizes the label at once, as the positions below are computed from its width and height.
    const auto setLabel = [&](const std::string& text) {
        UILabelDVAdditional::setTextWithKern(label, text, kern);
        label.sizeToFit();
    };
    double shift = 0; // what stands left of the button, beyond the label

    switch (state) {
    case DVStoreDetailsStateDownload:
    case DVStoreDetailsStateResume: {
        button.setHidden(false);
        bar.setHidden(true);
        mark.setHidden(true);
        place(button, 0, 0);
        // The same doubled size as in the space check of startDownload, without the margin; 0 when
        // there is no entry.
        setLabel(
            format1("(%@)", DVExpansionStoreItem::getDisplaySize(m_item ? m_item->sizeOfDownload * 2 : 0)));
        const double areaWidth = label.superview()->bounds().width();
        const double x = button.frame().maxX() + 10;
        // The label fills the rest of the area, less 10 points on each side: with an area 200 wide
        // and a button 80 wide, x is 90 and the width 100. A negative remainder becomes 0.
        label.setFrame({x, 0, std::max(areaWidth - x - 10, 0.0), label.bounds().height()});
        place(label, x, 0);
        // Hidden only for a bundle on a device without room for the sizes; a single pack keeps it.
        label.setHidden(bundle && !m_actionAreaShowsSizes);
        return;
    }
    case DVStoreDetailsStateDownloading:
        button.setHidden(false);
        bar.setHidden(false);
        mark.setHidden(true);
        label.setHidden(false);
        setLabel("Loading");
        place(label, 0, -3);
        // The label hangs 3 points below the area's bottom and the bar's lower edge is one label
        // height above it, which leaves 3 points between them.
        place(bar, 0, label.bounds().height());
        // Lets the button clear the wider of the two: a bar of 120 over a label of 50 gives a
        // shift of 70, so the button starts at 70 + 50 + 10 = 130.
        shift =
            bar.bounds().width() > label.bounds().width() ? bar.bounds().width() - label.bounds().width() : 0;
        break;
    case DVStoreDetailsStateInstalling:
    case DVStoreDetailsStateCancelling: {
        button.setHidden(true);
        bar.setHidden(true);
        mark.setHidden(true);
        label.setHidden(false);
        // Sized with all three dots before the animation starts, so the width is that of the full
        // text.
        if (!keepDots) setLabel(busyWord + "...");
        place(label, 0, -3);
        if (!keepDots) label.startUpdatingLabelWithText(busyWord, ".", 3, kern);
        break;
    }
    case DVStoreDetailsStateInstalled: {
        bar.setHidden(true);
        mark.setHidden(false);
        label.setHidden(false);
        // A bundle gets no button once installed, so this screen offers removal for single packs
        // only.
        if (bundle) {
            button.setHidden(true);
            setLabel("Installed");
            place(label, 0, -3);
            place(mark, label.bounds().width() + 5, 0);
            return;
        }
        button.setHidden(false);
        // m_item needs no check: without an entry the state is download, not installed.
        const bool withSize = m_item->sizeOnDisk > 0 && m_actionAreaShowsSizes;
        setLabel(withSize ? format2("%@ %@", "Installed",
                                    format1("(%@)", DVExpansionStoreItem::getDisplaySize(m_item->sizeOnDisk)))
                          : "Installed");
        const double buttonHeight = button.bounds().height();
        // Centres the label on the button: heights of 20 and 40 give an offset of 10.
        place(label, 0, buttonHeight / 2 - label.bounds().height() / 2);
        place(mark, label.bounds().width() + 5, buttonHeight / 2 - mark.bounds().height() / 2);
        // With a label of 60 and a mark of 16, the mark covers 65 to 81 and the button starts at
        // 21 + 60 + 10 = 91.
        shift = mark.bounds().width() + 5;
        break;
    }
    }
    place(button, shift + label.bounds().width() + 10, 0);
}

bool DVExpansionStoreDetails::shouldStartLoad(ui::WebView&, const std::string& url, ui::NavigationType type)
{
    // Only a tapped link is sent out to be opened elsewhere, and false keeps the view on the
    // description. The first load and the reload after styling pass.
    if (type != ui::NavigationType::LinkClicked) return true;
    DVStoreServices::shared().open(url);
    return false;
}

void DVExpansionStoreDetails::didFinishLoad(ui::WebView& web)
{
    // The page's look stays with the view; applying it reloads the page, which finishes here again.
    if (!m_descriptionStyled) {
        // Set before the script runs, so the finish that follows cannot style and reload the page
        // again without end.
        m_descriptionStyled = true;
        web.evaluateScript(
            "document.body.style.backgroundColor=\"transparent\";document.body.style.marginLeft=\"10px\";");
    }
    // While the member list is shown it holds the page's place, so the page stays hidden even
    // though it has loaded.
    if (m_screen->bundleListView->isHidden()) web.setHidden(false);
}

void DVExpansionStoreDetails::didFailLoad(ui::WebView& web, const std::string& domain, int code)
{
    // Hidden until a later load succeeds, when didFinishLoad can show the page again.
    web.setHidden(true);
    foundation::logMessage("Description cannot be loaded - %s %d", domain.c_str(), code);
}
