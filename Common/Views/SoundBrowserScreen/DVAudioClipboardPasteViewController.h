#pragma once
// The audio paste screen: offers the audio clipboard's clip and a WAV file the desktop clipboard's text
// names, and on Paste copies the chosen file into the working folder and reports it to its delegate. Shown
// modally (a form sheet on the tablet, full screen on a phone); Cancel or a paste closes it. Main thread.

#include "Common/Views/SoundBrowserScreen/DVAudioClipboardReader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <optional>
#include <string>

class DVAudioClipboardPasteDelegate
{
public:
    virtual ~DVAudioClipboardPasteDelegate() = default;
    // The pasted copy's path, the clip's name and the copying side's metadata.
    virtual void didPasteAudioFile(const std::string& path, const std::string& name,
                                   const foundation::Dictionary& metadata) = 0;
};

class DVAudioClipboardPasteViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVAudioClipboardPasteViewController";
    static constexpr const char* kEmptyText = "The audio clipboard is empty.";

    static void registerLayout();

    // The application's temporary folder and clipboard, no delegate yet.
    DVAudioClipboardPasteViewController();
    DVAudioClipboardPasteViewController(std::string workingPath, DVAudioClipboardPasteDelegate* delegate,
                                        DVAudioClipboardReader reader = DVAudioClipboardReader());

    // The clip on offer: the clipboard folder's, else the one the desktop clipboard's text names.
    const std::optional<DVAudioClipboardReader::Clip>& clip() const { return m_clip; }
    ui::Button* pasteButton() const { return m_pasteButton.get(); }
    ui::Label* nameLabel() const { return m_nameLabel.get(); }

    // The browser clears itself when it goes first.
    void setDelegate(DVAudioClipboardPasteDelegate* delegate) { m_delegate = delegate; }

    void paste();
    void cancel();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    static void build(ui::LayoutContext& ctx, DVAudioClipboardPasteViewController& owner);
    void refresh();

    std::string m_workingPath;
    DVAudioClipboardPasteDelegate* m_delegate;
    DVAudioClipboardReader m_reader;
    std::optional<DVAudioClipboardReader::Clip> m_clip;
    ui::Ref<ui::Label> m_titleLabel, m_nameLabel;
    ui::Ref<ui::Button> m_pasteButton, m_cancelButton;
};
