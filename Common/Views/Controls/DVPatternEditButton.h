#pragma once
// A row button of the pattern edit menu and of a few panels: a background that lights while pressed, an
// optional icon (with selected and disabled looks), a title and a suffix, an optional arrow and an overlay.
// A press that ends inside an enabled row is reported to the delegate with the row's tag; a selected row
// stays lit. Its contents come from the layout "DVPatternEditButton". Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace ui {
struct DeviceProfile;
}

class DVPatternEditButtonDelegate
{
public:
    virtual ~DVPatternEditButtonDelegate() = default;
    virtual void patternEditButtonTouchEnd(int tag) = 0;
};

class DVPatternEditButton : public ui::View
{
public:
    static constexpr const char* kLayoutName = "DVPatternEditButton";

    explicit DVPatternEditButton(ui::Rect frame = {});
    // A button with its contents loaded and its events wired, as a host's layout makes one for the device
    // of `profile`.
    static ui::Ref<DVPatternEditButton> create(const ui::DeviceProfile& profile, ui::Rect frame,
                                               double leftOffset = 0);
    // The letter spacing of the menus' small type on the device of `profile` (phones space it a little;
    // 0: none). The pattern edit menu's rows take it too.
    static double textKern(const ui::DeviceProfile& profile);
    static void registerLayout();

    // Loads the contents, wires the events and captures the title's place. Once.
    void awakeFromNib();

    // `icon` empty: no icon, the title starts at x 14.
    void configure(const std::string& title, const std::optional<std::string>& icon,
                   const std::string& background, bool arrow);
    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    const std::string& sufix() const { return m_sufix; }
    void setSufix(const std::string& sufix);
    bool arrow() const { return m_arrow; }
    void setArrow(bool arrow);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool overlay() const { return m_overlay; }
    void setOverlay(bool overlay);
    void refresh();
    void extendIconWidthTo(double width);

    float leftOffset() const { return m_leftOffset; }
    void setLeftOffset(float offset) { m_leftOffset = offset; }
    void setDelegate(DVPatternEditButtonDelegate* delegate) { m_delegate = delegate; }

    ui::ImageView& bkgImage() const { return *m_bkgImage; }
    ui::ImageView& icon() const { return *m_icon; }
    ui::ImageView& arrowImage() const { return *m_arrowImage; }
    ui::ImageView& overlayImage() const { return *m_overlayImage; }
    ui::Label& titleLabel() const { return *m_titleLabel; }
    ui::Label& sufixLabel() const { return *m_sufixLabel; }
    ui::Button& bkgButton() const { return *m_bkgButton; }
    ui::View* containerView() const { return m_containerView; }

private:
    void buttonTouchDown();
    void buttonCancel();
    void buttonPressed();
    void showText(ui::Label& label, const std::string& text);
    void buildContents();
    void fitTitle();

    bool m_arrow = false, m_enabled = false, m_overlay = false, m_selected = false, m_awake = false;
    double m_titleOriginalX = 0, m_titleOriginalWidth = 0;
    float m_leftOffset = 0;
    double m_textKern = 0;
    ui::Ref<ui::ImageView> m_overlayImage, m_bkgImage, m_icon, m_arrowImage;
    ui::Ref<ui::Label> m_titleLabel, m_sufixLabel;
    std::string m_iconImagePath, m_sufix, m_title;
    DVPatternEditButtonDelegate* m_delegate = nullptr;
    ui::Ref<ui::Button> m_bkgButton;
    ui::View* m_containerView = nullptr;
};
