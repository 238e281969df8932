/*
 * Builds a popup of three stacked buttons and turns finger positions into their actions. The
 * constructor registers the layout, build fills the outlets when the view loads, and setChannel
 * loads the view if need be before it sets the buttons' states. showTouchAtPos and touchEndAtPos
 * share pointOnButton, so the item that lights up under a point is the one that runs there. Each
 * action does its work first and then has the delegate close the popup.
 */
#include "Common/Views/Input/Pads/DVPadsShortcutViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/Analytics/Analytics.h"

namespace {

constexpr int kShortcutChannelsPerGroup = 18;
constexpr double kShortcutRowHeight = 50;
constexpr double kShortcutRowGap = 1;

// Drops the group part of the number and looks in the selected group: channel 37 is place 1 there,
// since 37 % 18 = 1. The result is null without a session or group, or for a negative number.
MidiChannel* shortcutChannel(int channel)
{
    if (g_sessionMgr == nullptr || channel < 0) return nullptr;
    GroupInfo* group = ProjectInfo::get().getGroup(g_sessionMgr->GetSelectedGroup());
    return group != nullptr ? group->getMidiChannel(channel % kShortcutChannelsPerGroup) : nullptr;
}

} // namespace

DVPadsShortcutViewController::DVPadsShortcutViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

void DVPadsShortcutViewController::registerLayout()
{
    // The initializer of a static local runs once, so further popups do not register the layout
    // again. The outlet names listed here are the ones build passes to ctx.outlet.
    static const bool registered = [] {
        ui::layouts().add<DVPadsShortcutViewController>(kLayoutName, &DVPadsShortcutViewController::build,
                                                        {"stepButton", "muteButton", "eraseButton"});
        return true;
    }();
    (void)registered;
}

void DVPadsShortcutViewController::build(ui::LayoutContext& ctx, DVPadsShortcutViewController& owner)
{
    ui::View& root = ctx.root();
    root.setFrame({0, 0, kWidth, kHeight});
    root.setAutoresizingMask(0);
    root.setBackgroundColor(ui::Color::clear());
    struct Row
    {
        const char* outlet;
        const char* label;
        ui::Ref<ui::Button>* slot;
    };
    const Row rows[] = {{"stepButton", "Step", &owner._stepButton},
                        {"muteButton", "Mute", &owner._muteButton},
                        {"eraseButton", "Erase", &owner._eraseButton}};
    double y = 0;
    for (const Row& row : rows) {
        auto& button = ctx.outlet(row.outlet, *row.slot,
                                  ui::make<ui::Button>(ui::Rect(0, y, kWidth, kShortcutRowHeight)));
        button.accessibilityLabel = row.label;
        // The page follows the finger; the buttons only show where it is.
        button.setUserInteractionEnabled(false);
        root.addSubview(*row.slot);
        // The rows start at 0, 51 and 102, and the last ends at 152, which is kHeight.
        y += kShortcutRowHeight + kShortcutRowGap;
    }
}

void DVPadsShortcutViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    UIButtonDVAdditional::setImagesForAllStates(*_stepButton, "PadPopupStep");
    UIButtonDVAdditional::setImagesForAllStates(*_muteButton, "PadPopupMute");
    UIButtonDVAdditional::setImagesForAllStates(*_eraseButton, "PadPopupErase");
}

void DVPadsShortcutViewController::setChannel(int channel)
{
    _channel = channel;
    // The outlets are empty until the layout is built, and the lines below use them.
    if (!isViewLoaded()) view();
    const MidiChannel* c = shortcutChannel(channel);
    _muteButton->setSelected(c != nullptr && c->getMute());
    _eraseButton->setEnabled(g_sessionMgr != nullptr &&
                             g_sessionMgr->AreTherePatternEventsOnChannel(channel));
}

bool DVPadsShortcutViewController::pointOnButton(ui::Point point, const ui::Button& button) const
{
    // All rows take their horizontal extent from Step. The strict comparisons leave the gap from y
    // 50 to 51 to no button, so at most one matches.
    const ui::Rect& across = _stepButton->frame();
    const ui::Rect& frame = button.frame();
    return point.x > across.minX() && point.x < across.maxX() && point.y > frame.minY() &&
           point.y < frame.maxY();
}

void DVPadsShortcutViewController::showTouchAtPos(ui::Point point)
{
    for (ui::Button* button : {_stepButton.get(), _muteButton.get(), _eraseButton.get()})
        button->setHighlighted(pointOnButton(point, *button));
}

void DVPadsShortcutViewController::touchEndAtPos(ui::Point point)
{
    if (pointOnButton(point, *_stepButton))
        pressStepEdit();
    else if (pointOnButton(point, *_muteButton))
        pressMute();
    else if (pointOnButton(point, *_eraseButton))
        pressErase();
}

void DVPadsShortcutViewController::pressStepEdit()
{
    // Step mode edits the selected pattern, so one has to be chosen before the mode goes on.
    if (g_sessionMgr != nullptr && g_sessionMgr->m_selectedPattern.m_nPattern < 0)
        g_sessionMgr->SelectNewPatternForRecording();
    DVPatternEditState::shared().setStepMode(true);
    if (_delegate != nullptr) _delegate->dismissShortcut();
    Analytics::passCheckpoint(kALPADSHORTCUTStepEdit, kALPADSHORTCUT_UserPath, "3DTouch");
}

void DVPadsShortcutViewController::pressMute()
{
    MidiChannel* c = shortcutChannel(_channel);
    // Holds the new state, not the old one, so muting reaches the checkpoint below and unmuting
    // does not. Without a channel it is false and nothing is toggled.
    const bool muted = c != nullptr && !c->getMute();
    if (c != nullptr) c->setMute(muted);
    if (_delegate != nullptr) _delegate->dismissShortcut();
    if (muted) Analytics::passCheckpoint(kALPADSHORTCUTMute, kALPADSHORTCUT_UserPath, "3DTouch");
}

void DVPadsShortcutViewController::pressErase()
{
    // The facade records no undo point when the pad has nothing to erase.
    if (g_sessionMgr != nullptr) g_sessionMgr->EraseAllNotesOnChannel(_channel);
    if (_delegate != nullptr) _delegate->dismissShortcut();
    Analytics::passCheckpoint(kALPADSHORTCUTErase, kALPADSHORTCUT_UserPath, "3DTouch");
}
