/*
 * Builds and runs a small modal screen that offers one audio clip and copies it on request. The
 * constructor registers the layout, build() creates the views and fills the outlets, and
 * viewDidLoad() wires up the buttons. refresh() alone chooses m_clip, and the name label and Paste
 * button are set from the result. paste() copies that clip, closes the screen and only then tells
 * the delegate, while cancel() just closes it.
 */
#include "Common/Views/SoundBrowserScreen/DVAudioClipboardPasteViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Consts/ConstStrings.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layouts.h"

void DVAudioClipboardPasteViewController::registerLayout()
{
    // Each constructor call comes through here, but a static local is initialised only once, so
    // the layout is added a single time however many screens are made.
    static const bool registered = [] {
        // These four names must stay in step with the ones build() passes to ctx.outlet().
        ui::layouts().add<DVAudioClipboardPasteViewController>(
            kLayoutName, &DVAudioClipboardPasteViewController::build,
            {"titleLabel", "nameLabel", "pasteButton", "cancelButton"});
        return true;
    }();
    (void)registered;
}

void DVAudioClipboardPasteViewController::build(ui::LayoutContext& ctx,
                                                DVAudioClipboardPasteViewController& owner)
{
    ui::View& root = ctx.root();
    root.setBackgroundColor(ui::Color::fromWhite(0.2, 1));
    const double width = root.bounds().size.width;
    auto& title =
        ctx.outlet("titleLabel", owner.m_titleLabel, ui::make<ui::Label>(ui::Rect{0, 20, width, 30}));
    title.setText("Paste Audio");
    title.setFont(ui::Font::named("HelveticaNeue-Bold", 18));
    title.setTextColor(ui::Color::white());
    title.setTextAlignment(ui::TextAlignment::Center);
    title.setAutoresizingMask(ui::kFlexibleWidth);
    root.addSubview(owner.m_titleLabel);

    auto& name =
        ctx.outlet("nameLabel", owner.m_nameLabel, ui::make<ui::Label>(ui::Rect{20, 70, width - 40, 44}));
    name.setFont(ui::Font::named("HelveticaNeue", 16));
    name.setTextColor(ui::Color::fromWhite(0.85, 1));
    name.setTextAlignment(ui::TextAlignment::Center);
    name.setAutoresizingMask(ui::kFlexibleWidth);
    root.addSubview(owner.m_nameLabel);

    const double button = 120;
    // The two buttons sit either side of the middle with a gap of 20: at a width of 320 Cancel
    // spans 30 to 150 and Paste 170 to 290.
    auto& cancel = ctx.outlet("cancelButton", owner.m_cancelButton,
                              ui::make<ui::Button>(ui::Rect{width / 2 - button - 10, 140, button, 40}));
    auto& paste = ctx.outlet("pasteButton", owner.m_pasteButton,
                             ui::make<ui::Button>(ui::Rect{width / 2 + 10, 140, button, 40}));
    for (auto* b : {&cancel, &paste}) {
        UIButtonDVAdditional::setResizeableImagesForAllStatesBackground(*b, "grey_btn_full");
        b->setTitleFont(ui::Font::named("HelveticaNeue", 16));
        b->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin);
    }
    cancel.setTitle(std::string("Cancel"), ui::kStateNormal);
    paste.setTitle(std::string("Paste"), ui::kStateNormal);
    root.addSubview(owner.m_cancelButton);
    root.addSubview(owner.m_pasteButton);
}

DVAudioClipboardPasteViewController::DVAudioClipboardPasteViewController()
    : DVAudioClipboardPasteViewController(ConstStrings::sharedString().tmpPath(), nullptr)
{}

DVAudioClipboardPasteViewController::DVAudioClipboardPasteViewController(
    std::string workingPath, DVAudioClipboardPasteDelegate* delegate, DVAudioClipboardReader reader)
    : ui::ViewController(kLayoutName), m_workingPath(std::move(workingPath)), m_delegate(delegate),
      m_reader(std::move(reader))
{
    registerLayout();
}

void DVAudioClipboardPasteViewController::viewDidLoad()
{
    // The outlets are dereferenced directly, so build() must have filled them by now.
    m_pasteButton->addTarget(ui::action(this, &DVAudioClipboardPasteViewController::paste),
                             ui::kTouchUpInside);
    m_cancelButton->addTarget(ui::action(this, &DVAudioClipboardPasteViewController::cancel),
                              ui::kTouchUpInside);
    refresh();
}

void DVAudioClipboardPasteViewController::viewWillAppear(bool)
{
    // Reads the clipboards again, so that a change made since the view was loaded is picked up.
    refresh();
}

void DVAudioClipboardPasteViewController::refresh()
{
    // The audio clipboard wins; the desktop clipboard's text is looked at only when the first
    // holds no clip.
    m_clip = m_reader.clip();
    if (!m_clip) {
        if (const auto text = ui::Clipboard::general().string())
            m_clip = DVAudioClipboardReader::clipForText(*text);
    }
    if (m_nameLabel) m_nameLabel->setText(m_clip ? m_clip->name : std::string(kEmptyText));
    if (m_pasteButton) m_pasteButton->setEnabled(m_clip.has_value());
}

void DVAudioClipboardPasteViewController::paste()
{
    // paste() is public, so it can be called without going through the button that refresh()
    // disables.
    if (!m_clip) return;
    const auto copy = DVAudioClipboardReader::copyInto(*m_clip, m_workingPath);
    if (!copy) {
        // A failed copy leaves the screen open and m_clip in place, so Paste can be tried again.
        if (m_nameLabel) m_nameLabel->setText("The clip could not be copied.");
        return;
    }
    // The completion block gets its own copies and a weak pointer: it does not depend on m_clip
    // staying the same, and it does not keep the screen alive. m_delegate is read when the block
    // runs, so a delegate cleared before then is not called.
    const DVAudioClipboardReader::Clip clip = *m_clip;
    const std::string path = *copy;
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    dismiss(true, [weak, path, clip] {
        auto self = std::static_pointer_cast<DVAudioClipboardPasteViewController>(weak.lock());
        if (self && self->m_delegate) self->m_delegate->didPasteAudioFile(path, clip.name, clip.metadata);
    });
}

void DVAudioClipboardPasteViewController::cancel()
{
    dismiss(true);
}
