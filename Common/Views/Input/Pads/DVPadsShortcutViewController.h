#pragma once
// The popup a hard press on a held pad opens next to the pad: Step (edit the pad's steps), Mute (toggle the
// pad's mute) and Erase (delete the pad's notes in the selected pattern). It never takes touches itself:
// the pads page passes it the finger's position while it moves and where it lifts, and the popup asks its
// delegate to close it after any action. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

class DVPadsShortcutDelegate
{
public:
    virtual ~DVPadsShortcutDelegate() = default;
    virtual void dismissShortcut() = 0;
};

class DVPadsShortcutViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVPadsShortcutViewController";
    static constexpr double kWidth = 246;
    static constexpr double kHeight = 152;

    DVPadsShortcutViewController();

    // Registers the layout "DVPadsShortcutViewController" (done by the constructor).
    static void registerLayout();

    void viewDidLoad() override;

    int channel() const { return _channel; }
    // The channel (group x 18 + pad) the popup acts on: Mute shows its mute, Erase is enabled when the
    // selected pattern holds events of it.
    void setChannel(int channel);
    DVPadsShortcutDelegate* delegate() const { return _delegate; }
    void setDelegate(DVPadsShortcutDelegate* delegate) { _delegate = delegate; } // not owned

    // A point in the popup's coordinates: the item under it is highlighted, the others not.
    void showTouchAtPos(ui::Point point);
    // Runs the item under the point, enabled or not; between or beside the items nothing happens.
    void touchEndAtPos(ui::Point point);

    void pressStepEdit();
    void pressMute();
    void pressErase();

    ui::Button* stepButton() const { return _stepButton.get(); }
    ui::Button* muteButton() const { return _muteButton.get(); }
    ui::Button* eraseButton() const { return _eraseButton.get(); }

private:
    static void build(ui::LayoutContext& ctx, DVPadsShortcutViewController& owner);
    // Across the Step button's horizontal extent and inside the button's own vertical one, both strictly.
    bool pointOnButton(ui::Point point, const ui::Button& button) const;

    int _channel = 0;
    ui::Ref<ui::Button> _stepButton;
    ui::Ref<ui::Button> _muteButton;
    ui::Ref<ui::Button> _eraseButton;
    DVPadsShortcutDelegate* _delegate = nullptr;
};
