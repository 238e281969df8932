// The phone's sound-pack store: the store screen and, on top of it, the details of a bundle and of a pack
// slide in from the right over the whole root view and out again. Only the screen on top plays previews.
#include "Common/Main/AppDelegatePhone.h"

#include "platform/ui/Animation.h"

namespace {

void slide(const ui::Ref<ui::View>& view, ui::Rect to, ui::Completion done)
{
    ui::animate(
        AppDelegatePhone::kStoreSlideSeconds, [&] { view->setFrame(to); }, std::move(done));
}

} // namespace

ui::Rect AppDelegatePhone::slideInPlace() const
{
    const ui::Size size = rootView_->rootView().bounds().size;
    return {0, 0, size.width, size.height};
}

// The start and end place of every slide: full size, just beyond the right edge. For a root view
// 390 wide and 844 high this is x = 390 with the same size. The root must exist, as it is used
// without a test.
ui::Rect AppDelegatePhone::slideOffRight() const
{
    const ui::Size size = rootView_->rootView().bounds().size;
    return {size.width, 0, size.width, size.height};
}

void AppDelegatePhone::loadAppStoreWithOnFinishHandler(std::function<void()> finished)
{
    // The flag stays set until an animated closing has ended, so a request to open during that
    // slide is ignored as well.
    if (m_bInAppStore || !rootView_) return;
    if (!m_storeController) m_storeController = DVExpansionStoreViewController::create();
    m_storeController->setDelegate(this);
    const ui::Ref<ui::View>& store = m_storeController->viewRef();
    store->setFrame(slideOffRight());
    rootView_->rootView().addSubview(store);
    m_bInAppStore = true;
    // Any closing slide begun earlier now carries an outdated number and will not remove the view
    // just added.
    ++m_storeGeneration;
    slide(store, slideInPlace(),
          [alive = std::weak_ptr<char>(m_alive), finished = std::move(finished)](bool) {
              if (!alive.expired() && finished) finished();
          });
}

void AppDelegatePhone::closeAppStoreAnimated(bool animated)
{
    if (!m_bInAppStore) return;
    slideOutDetails(m_detailsController);
    slideOutDetails(m_bundleController);
    const ui::Ref<ui::View> store = m_storeController->viewRef();
    // Each closing takes a new number and its slide acts only while that number is current. Say
    // the store opened as 1 and an animated closing took 2; an immediate closing then takes 3 and
    // a new opening 4. When the first slide ends, 2 differs from 4 and the reopened store stays.
    const unsigned generation = ++m_storeGeneration;
    if (!animated) {
        store->removeFromSuperview();
        m_bInAppStore = false;
        return;
    }
    slide(store, slideOffRight(), [this, alive = std::weak_ptr<char>(m_alive), store, generation](bool) {
        // The expiry test comes first because the generation is a member and must not be read once
        // the delegate is gone.
        if (alive.expired() || generation != m_storeGeneration) return;
        store->removeFromSuperview();
        m_bInAppStore = false;
    });
}

void AppDelegatePhone::didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool)
{
    if (!item || !rootView_) return;
    const bool bundle = item->getIsBundle();
    // There is one slot for each kind, so a pack can lie over a bundle but not over another pack.
    // A slot stays filled until its slide out has ended, so a choice of the same kind made
    // meanwhile is ignored.
    ui::Ref<DVExpansionStoreDetails>& slot = bundle ? m_bundleController : m_detailsController;
    if (slot) return;
    slot = DVExpansionStoreDetails::create();
    slot->setExpansionStoreItem(item);
    slot->setDelegate(this);
    const ui::Ref<ui::View>& view = slot->viewRef();
    view->setFrame(slideOffRight());
    rootView_->rootView().addSubview(view);
    slide(view, slideInPlace(), {});
    // The preview player belongs to the screen on top.
    if (m_bundleController) m_bundleController->enablePlayback(bundle);
    // Opening a pack from a bundle's details has bundle false: the bundle loses playback and the
    // pack gains it.
    if (m_detailsController) m_detailsController->enablePlayback(!bundle);
}

void AppDelegatePhone::expansionStoreDetailsShouldClose()
{
    // A screen already sliding out does not count as shown. With a pack over a bundle, a second
    // close during the pack's slide therefore closes the bundle.
    const auto shown = [this](const ui::Ref<DVExpansionStoreDetails>& d) {
        return d && !m_slidingOut.contains(d.get());
    };
    if (shown(m_detailsController)) {
        if (m_bundleController) m_bundleController->enablePlayback(true);
        slideOutDetails(m_detailsController);
    } else if (shown(m_bundleController)) {
        slideOutDetails(m_bundleController);
    }
}

void AppDelegatePhone::slideOutDetails(ui::Ref<DVExpansionStoreDetails>& slot)
{
    if (!slot || m_slidingOut.contains(slot.get())) return;
    // This own reference, copied into the completion, keeps the screen alive until the slide ends,
    // even if the slot is emptied. The slot is captured by reference, which works because callers
    // pass members of this delegate and the completion tests that it still exists.
    const ui::Ref<DVExpansionStoreDetails> details = slot;
    details->enablePlayback(false);
    m_slidingOut.insert(details.get());
    slide(details->viewRef(), slideOffRight(),
          [this, alive = std::weak_ptr<char>(m_alive), details, &slot](bool) {
              if (alive.expired()) return;
              details->viewRef()->removeFromSuperview();
              details->setDelegate(nullptr);
              // The set holds plain addresses, so the entry must go with the screen; otherwise a
              // later screen created at the same address would be taken for one already closing.
              m_slidingOut.erase(details.get());
              if (slot == details) slot.reset();
          });
}
