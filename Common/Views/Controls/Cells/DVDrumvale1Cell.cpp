#include "Common/Views/Controls/Cells/DVDrumvale1Cell.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"

namespace {

constexpr double kButtonWidth = 90;
constexpr double kButtonHeight = 32;
constexpr double kMargin = 15;

} // namespace

DVDrumvale1Cell::DVDrumvale1Cell(std::string reuseIdentifier, ui::Rect frame)
    : ui::TableViewCell(std::move(reuseIdentifier), frame), m_openButton(ui::make<ui::Button>()),
      m_openButtonLabel(ui::make<ui::Label>()), m_messageLabel(ui::make<ui::Label>())
{
    setBackgroundColor(ui::Color::clear());
    m_messageLabel->setFont(ui::Font::named("HelveticaNeue", 14));
    m_messageLabel->setTextColor(UIColorDVAdditional::textEnabledColor());
    m_messageLabel->setNumberOfLines(0);
    m_openButtonLabel->setFont(ui::Font::named("HelveticaNeue-Bold", 14));
    m_openButtonLabel->setTextColor(UIColorDVAdditional::textEnabledColor());
    m_openButtonLabel->setTextAlignment(ui::TextAlignment::Center);
    m_openButtonLabel->setUserInteractionEnabled(false);
    m_openButton->layer().cornerRadius = 4;
    m_openButton->layer().borderWidth = 1;
    m_openButton->layer().borderColor = UIColorDVAdditional::textEnabledColor();
    m_openButton->layerChanged();
    // Wired in the constructor, before the cell is shared: the button is the cell's own subview and goes
    // with it, so a plain pointer to the cell stays valid for as long as the button can be pressed.
    m_openButton->addTarget([this](ui::Control&, const ui::Event*) { buttonPressed(); }, ui::kTouchUpInside);
    contentView().addSubview(m_messageLabel);
    contentView().addSubview(m_openButton);
    m_openButton->addSubview(m_openButtonLabel);
}

void DVDrumvale1Cell::setMessage(const std::string& message)
{
    m_messageLabel->setText(message);
}

void DVDrumvale1Cell::setButtonText(const std::string& text)
{
    m_openButtonLabel->setText(text);
    m_openButton->accessibilityLabel = text;
}

void DVDrumvale1Cell::buttonPressed()
{
    const bool migrateInstalled = m_actions.migrateVersionInstalled
                                      ? m_actions.migrateVersionInstalled()
                                      : UIApplicationDVAdditional::isDrumvaleMigrateInstalled();
    // The first-generation program's URL schemes answer no on this platform, so a user without the
    // hand-over version (with an older one or none) is sent to the store page, whose address is a setting.
    if (!migrateInstalled) {
        if (m_actions.openStorePage)
            m_actions.openStorePage();
        else
            UIApplicationDVAdditional::launchAppStoreForDrumvale1();
        return;
    }
    const bool migrated =
        m_actions.userDataMigrated ? m_actions.userDataMigrated() : ProjectIO::hasMigratedUserData();
    if (migrated) return;
    if (m_actions.openForMigration)
        m_actions.openForMigration();
    else
        UIApplicationDVAdditional::openDrumvale1ForMigration();
}

void DVDrumvale1Cell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Size size = bounds().size;
    const double buttonX = size.width - kMargin - kButtonWidth;
    m_openButton->setFrame({buttonX, (size.height - kButtonHeight) / 2, kButtonWidth, kButtonHeight});
    m_openButtonLabel->setFrame({0, 0, kButtonWidth, kButtonHeight});
    m_messageLabel->setFrame({kMargin, 0, std::max(0.0, buttonX - 2 * kMargin), size.height});
}
