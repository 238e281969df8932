/*
 * Builds five equal-width toggle buttons and turns taps on them into open and close calls on the
 * delegate. A tap passes through acts, which may refuse it, then through toggle, which picks the
 * call from the button's selected state and flips that state afterwards. Other code can set the
 * selection through the select and deselect methods, which change the buttons without calling the
 * delegate. Notifications feed the same code: an undo or redo sets whether note repeat is enabled,
 * and an added scene can tap pattern edit.
 */
#include "iphone/Views/DVBottomToolbarIPhoneViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"

// The session is kept by address and read from clicks and from the undo and redo handlers, so it
// must outlive the toolbar.
DVBottomToolbarIPhoneViewController::DVBottomToolbarIPhoneViewController(SessionMgr& session)
    : ui::ViewController(kLayoutName), m_session(&session)
{
    registerLayout();
}

// Made by the factory given to the layout registry. It has no session, so neither viewDidLoad's
// handlers nor the clicks that use m_session may run on it.
DVBottomToolbarIPhoneViewController::DVBottomToolbarIPhoneViewController(LayoutOnly)
    : ui::ViewController(kLayoutName), m_session(nullptr)
{}

DVBottomToolbarIPhoneViewController::~DVBottomToolbarIPhoneViewController()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The handlers capture a bare this; left registered, the next scene, undo or redo notification
    // would call into a destroyed toolbar.
    center.removeObserver(m_sceneAdded);
    center.removeObserver(m_undo);
    center.removeObserver(m_redo);
}

void DVBottomToolbarIPhoneViewController::registerLayout()
{
    static const bool registered = [] {
        // The five names match those build passes to ctx.outlet; a rename has to be made in both
        // places.
        ui::layouts().add<DVBottomToolbarIPhoneViewController>(
            kLayoutName, &DVBottomToolbarIPhoneViewController::build,
            {"m_btnNoteRepeat", "m_btnVelocity", "m_btnPatternEdit", "m_btnSampling", "m_btnBrowse"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVBottomToolbarIPhoneViewController>(
                    new DVBottomToolbarIPhoneViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

double DVBottomToolbarIPhoneViewController::height(const ui::DeviceProfile& profile)
{
    return profile.isShortPhone() ? kShortPhoneHeight : kHeight;
}

void DVBottomToolbarIPhoneViewController::build(ui::LayoutContext& ctx,
                                                DVBottomToolbarIPhoneViewController& owner)
{
    // The strip spans the screen; the root places it in its bottom strip.
    ui::View& strip = ctx.root();
    strip.setFrame({0, 0, ctx.profile().bounds().width(), height(ctx.profile())});
    strip.setBackgroundColor(ui::Color::from255(24, 24, 28));
    const auto make = [&](const char* outlet, ui::Ref<ui::Button>& slot, const char* label, const char* icon,
                          const char* tile, void (DVBottomToolbarIPhoneViewController::*click)()) {
        // ctx.outlet puts the new button in the owner's slot as well as returning it; addSubview
        // below and the frame loop at the end read the slot.
        ui::Button& b = ctx.outlet(outlet, slot, ui::make<ui::Button>());
        UIButtonDVAdditional::setResizeableImagesForAllStates(b, icon, tile);
        b.accessibilityLabel = label;
        b.addTarget(ui::action(&owner, click), ui::kTouchUpInside);
        b.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin |
                              ui::kFlexibleHeight);
        strip.addSubview(slot);
    };
    make("m_btnNoteRepeat", owner.m_noteRepeat, "Repeat", "iph_icon_notes", "iph_menu_down_left_btn",
         &DVBottomToolbarIPhoneViewController::clickNoteRepeat);
    make("m_btnVelocity", owner.m_velocity, "Velocity", "iph_icon_lplay", "iph_menu_down_middle_btn",
         &DVBottomToolbarIPhoneViewController::clickVelocity);
    make("m_btnPatternEdit", owner.m_patternEdit, "Edit", "iph_icon_arrow", "iph_menu_down_middle_btn",
         &DVBottomToolbarIPhoneViewController::clickPatternEdit);
    make("m_btnSampling", owner.m_sampling, "Sample", "iph_icon_wave", "iph_menu_down_middle_btn",
         &DVBottomToolbarIPhoneViewController::clickSampling);
    make("m_btnBrowse", owner.m_browse, "Browse", "iph_icon_search", "iph_menu_down_right_btn",
         &DVBottomToolbarIPhoneViewController::clickBrowse);
    const ui::Rect b = strip.bounds();
    ui::Button* buttons[] = {owner.m_noteRepeat.get(), owner.m_velocity.get(), owner.m_patternEdit.get(),
                             owner.m_sampling.get(), owner.m_browse.get()};
    // Multiplying by i before dividing keeps this in floating point, where i / 5 alone would be 0
    // for each index. A 320-point strip gives left edges 0, 64, 128, 192 and 256, each button 64
    // wide.
    for (int i = 0; i < 5; ++i) buttons[i]->setFrame({b.width() * i / 5, 0, b.width() / 5, b.height()});
}

void DVBottomToolbarIPhoneViewController::viewDidLoad()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_sceneAdded = center.addObserver(sessionnote::kSceneAddedEnd,
                                      [this](const foundation::Notification&) { sceneAddedNotification(); });
    // An undo or redo may have changed the selected group's mode.
    const auto follow = [this](const foundation::Notification&) {
        updateButtonsForGroupMode(m_session->GetGroupMode(m_session->GetSelectedGroup()));
    };
    m_undo = center.addObserver(sessionnote::kUndoPerformed, follow);
    m_redo = center.addObserver(sessionnote::kRedoPerformed, follow);
}

bool DVBottomToolbarIPhoneViewController::acts(const ui::Button& b)
{
    return b.isEnabled() && UIApplicationDVAdditional::isButtonActive(b);
}

void DVBottomToolbarIPhoneViewController::toggle(ui::Button& b, void (DVBottomToolbarIPhoneDelegate::*open)(),
                                                 void (DVBottomToolbarIPhoneDelegate::*close)())
{
    // Read before the delegate runs, because the delegate may clear the selection through
    // deselectAllButtons. When an open panel is tapped shut, wasSelected is true, close runs and
    // the button ends deselected; reading the state after the call would find it already cleared
    // and select it again.
    const bool wasSelected = b.isSelected();
    if (delegate != nullptr) (delegate->*(wasSelected ? close : open))();
    // The root deselected every button while it hid the previous panel; only then does this one toggle.
    b.setSelected(!wasSelected);
}

void DVBottomToolbarIPhoneViewController::clickNoteRepeat()
{
    if (!acts(*m_noteRepeat)) return;
    toggle(*m_noteRepeat, &DVBottomToolbarIPhoneDelegate::didOpenNoteRepeat,
           &DVBottomToolbarIPhoneDelegate::didCloseNoteRepeat);
}

void DVBottomToolbarIPhoneViewController::clickVelocity()
{
    // The velocity page takes a moment to build: the sequencer looks further ahead, even if the tap is
    // refused.
    m_session->StuffMidiBuffers(kMIDIBufferStuffEventLight);
    if (!acts(*m_velocity)) return;
    toggle(*m_velocity, &DVBottomToolbarIPhoneDelegate::didOpenVelocity,
           &DVBottomToolbarIPhoneDelegate::didCloseVelocity);
}

void DVBottomToolbarIPhoneViewController::clickPatternEdit()
{
    if (!acts(*m_patternEdit)) return;
    toggle(*m_patternEdit, &DVBottomToolbarIPhoneDelegate::didOpenPatternEdit,
           &DVBottomToolbarIPhoneDelegate::didClosePatternEdit);
}

void DVBottomToolbarIPhoneViewController::clickSampling()
{
    if (!acts(*m_sampling)) return;
    // Comes after the check, unlike in clickVelocity: a refused tap leaves the MIDI buffers as
    // they were.
    m_session->StuffMidiBuffers(kMIDIBufferStuffEventLight);
    toggle(*m_sampling, &DVBottomToolbarIPhoneDelegate::didOpenSampleEdit,
           &DVBottomToolbarIPhoneDelegate::didCloseSampleEdit);
}

void DVBottomToolbarIPhoneViewController::clickBrowse()
{
    if (!acts(*m_browse)) return;
    m_session->StuffMidiBuffers(kMIDIBufferStuffEventLight);
    toggle(*m_browse, &DVBottomToolbarIPhoneDelegate::didOpenSoundBrowser,
           &DVBottomToolbarIPhoneDelegate::didCloseSoundBrowser);
}

// Changes the buttons only and tells the delegate nothing, so it can be called from inside a
// delegate call without looping back. Before the view loads there are no buttons to clear.
void DVBottomToolbarIPhoneViewController::deselectAllButtons()
{
    if (!isViewLoaded()) return;
    for (ui::Button* b :
         {m_noteRepeat.get(), m_velocity.get(), m_patternEdit.get(), m_sampling.get(), m_browse.get()})
        b->setSelected(false);
}

void DVBottomToolbarIPhoneViewController::deselectPatternEdit()
{
    if (isViewLoaded()) m_patternEdit->setSelected(false);
}

// Browse ends as the one selected button, whatever was selected before; selectSampling, by
// contrast, leaves the others as they are.
void DVBottomToolbarIPhoneViewController::selectBrowserButton()
{
    deselectAllButtons();
    if (isViewLoaded()) m_browse->setSelected(true);
}

void DVBottomToolbarIPhoneViewController::selectSampling()
{
    if (isViewLoaded()) m_sampling->setSelected(true);
}

// Changes whether note repeat can be tapped, not whether it is selected. While it is disabled,
// acts turns its taps away.
void DVBottomToolbarIPhoneViewController::updateButtonsForGroupMode(int mode)
{
    if (isViewLoaded()) m_noteRepeat->setEnabled(mode != eGroupDataModeRecorder);
}

void DVBottomToolbarIPhoneViewController::sceneAddedNotification()
{
    foundation::UserDefaults& defaults = foundation::UserDefaults::standard();
    // The key's presence decides, not its value, so any stored value keeps pattern edit from
    // opening by itself again.
    if (!defaults.objectForKey(kSceneAddedEndKey).isNull()) return;
    clickPatternEdit();
    // Written even when the tap was refused: this happens at most once per installation.
    defaults.setBool(kSceneAddedEndKey, true);
}
