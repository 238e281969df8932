/*
 * Builds a single page by hand: a title, a status line, three buttons, a slider, a text field and
 * a web view, stacked from top to bottom. The buttons and the slider report into the status line
 * through callbacks, so a person can see that input arrives. The web view takes the help page from
 * the resources, or a built-in text when that file is not found. Callers get the page as a plain
 * view controller and never see its class.
 */
#include "tests/app/ControlsGallery.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"

#include <filesystem>

namespace app {

namespace {

// Has no images or links, so it shows in full even when the resources folder is empty.
constexpr const char* kFallbackHelp =
    "<html><head><title>Help</title></head><body><h1>Drumvale</h1>"
    "<p>The screens are on their way. Until they arrive this window shows the controls of the interface "
    "layer: click the buttons, drag the slider, type into the field and scroll this page.</p>"
    "<ul><li>Space plays and stops the working copy.</li><li>Ctrl+click pins a second finger; Alt+drag "
    "pinches.</li><li>The mouse wheel sets the pressure when pressure is on.</li></ul></body></html>";

class Gallery : public ui::ViewController
{
public:
    void viewDidLoad() override
    {
        ui::View& root = view();
        const ui::Rect b = root.bounds();
        root.setBackgroundColor(ui::Color::from255(38, 40, 46));
        // Leaves a margin of 20 points on each side. The frames are worked out once, from the
        // bounds at load time.
        const double w = b.width() - 40;

        auto title = ui::make<ui::Label>(ui::Rect{20, 20, w, 36});
        title->setFont(ui::Font::named("HelveticaNeue-Bold", 21));
        title->setTextColor(ui::Color::white());
        title->setText("DRUMVALE", 2.1);
        root.addSubview(title);

        // Made before the buttons and the slider, whose callbacks write to it.
        m_status = ui::make<ui::Label>(ui::Rect{20, 60, w, 24});
        m_status->setTextColor(ui::Color::fromWhite(0.8));
        m_status->setText("Click a button");
        root.addSubview(m_status);

        const char* names[] = {"Play", "Record", "Mixer"};
        // Three buttons and two gaps of 10 fill the width up to 140 points each: a 320-point page
        // gives w = 280 and buttons of about 86.7, the last ending at 300.
        const double bw = std::min(140.0, (w - 20) / 3);
        for (int i = 0; i < 3; ++i) {
            auto button = ui::make<ui::Button>(ui::Rect{20 + i * (bw + 10), 95, bw, 44});
            button->setBackgroundColor(ui::Color::from255(70, 74, 84));
            button->layer().cornerRadius = 8;
            button->setTitle(std::string(names[i]), ui::kStateNormal);
            button->setTitleColor(ui::Color::white(), ui::kStateNormal);
            button->accessibilityLabel = names[i];
            std::string name = names[i];
            // The callback owns its copy of the name but holds a bare pointer to the controller,
            // so it must not run after the controller is gone.
            button->addTarget(
                [this, name](ui::Control&, const ui::Event*) { m_status->setText(name + " clicked"); },
                ui::kTouchUpInside);
            root.addSubview(button);
        }

        auto slider = ui::make<ui::Slider>(ui::Rect{20, 150, std::min(w, 400.0), 30});
        slider->setValue(0.5);
        slider->addTarget(
            [this](ui::Control& c, const ui::Event*) {
                // The cast to int cuts rather than rounds: 0.5 shows 50 %, 0.999 shows 99 %.
                m_status->setText("Slider " + std::to_string(int(static_cast<ui::Slider&>(c).value() * 100)) +
                                  " %");
            },
            ui::kValueChanged);
        root.addSubview(slider);

        auto field = ui::make<ui::TextField>(ui::Rect{20, 190, std::min(w, 400.0), 36});
        field->setBackgroundColor(ui::Color::white());
        field->setPlaceholder("Type a project name");
        root.addSubview(field);

        // Starts at 240 and leaves 20 points free at the bottom, hence 260 off the height.
        auto web = ui::make<ui::WebView>(ui::Rect{20, 240, w, b.height() - 260});
        root.addSubview(web);
        const std::string help = foundation::resourcesPath() + "/help/index.html";
        // With an error code the check does not throw; a path that cannot be read counts as absent
        // and leads to the built-in text.
        std::error_code ec;
        if (std::filesystem::exists(help, ec))
            web->loadURL(foundation::fileUrlFromPath(help));
        else
            web->loadHTMLString(kFallbackHelp,
                                foundation::fileUrlFromPath(foundation::resourcesPath() + "/"));
    }

private:
    ui::Ref<ui::Label> m_status;
};

} // namespace

ui::Ref<ui::ViewController> makeControlsGallery()
{
    return ui::make<Gallery>();
}

} // namespace app
