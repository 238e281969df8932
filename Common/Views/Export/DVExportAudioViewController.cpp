/*
 * Shows the audio export form, renders a mixdown with the chosen options and passes the result to
 * a delegate. build lays out the outlets, viewDidLoad fills them from the stored choices, and the
 * click handlers keep the paired buttons in step. The buttons and the switch themselves hold the
 * choices; clickExport saves them, offers the delegate its kept render, and otherwise shows the
 * progress overlay and lets startExport configure and start the render. The outlets exist only
 * once the view is loaded, so the destructor, clickExport and clickBack check isViewLoaded first.
 */
#include "Common/Views/Export/DVExportAudioViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/ProjectIO/Mixdown/DVRenderProject.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"

namespace {

constexpr double kInset = 20, kHeaderHeight = 46, kFieldHeight = 36, kWarningHeight = 22, kOptionHeight = 44,
                 kCheckSize = 22, kSwitchWidth = 51, kSwitchHeight = 31, kRowGap = 12, kButtonHeight = 54;

// Reads the stored choices: exactly three flags, else the defaults (current scene, loopable, WAV).
std::array<bool, 3> storedSwitches()
{
    const auto stored =
        foundation::UserDefaults::standard().arrayForKey(DVExportAudioViewController::kSwitchesKey);
    // An array of another length is dropped whole, since its entries could not be matched to the
    // three choices: two stored flags give the same result as none.
    if (!stored || stored->size() != 3) return {true, true, true};
    // The order is scope, loopable, format, the same as storeSwitches writes. {false, true, false}
    // reads back as whole song, loopable, M4A.
    return {(*stored)[0].boolOr(true), (*stored)[1].boolOr(true), (*stored)[2].boolOr(true)};
}

} // namespace

DVExportAudioViewController::DVExportAudioViewController(DVAppShell& shell)
    : DVExportAudioViewController(shell, Environment())
{}

// Makes a controller without a shell: m_shell stays null, and shell() hands that null to
// requireAppShell. The layout is already registered when this runs, because the factory in
// registerLayout is what calls it.
DVExportAudioViewController::DVExportAudioViewController(LayoutOnly) : ui::ViewController(kLayoutName) {}

DVExportAudioViewController::DVExportAudioViewController(DVAppShell& shell, Environment env)
    : ui::ViewController(kLayoutName), m_shell(&shell), m_env(std::move(env))
{
    registerLayout();
}

DVExportAudioViewController::~DVExportAudioViewController()
{
    // Without a loaded view the outlets are null, and there is no choice of the user's to save
    // over the stored one.
    if (isViewLoaded()) storeSwitches();
    if (m_trackName) m_trackName->setDelegate(nullptr);
    m_delegate = nullptr;
}

void DVExportAudioViewController::registerLayout()
{
    // The static's initialiser runs once, on the first construction, so later dialogs do not add
    // the layout again. The name list leaves out scrollView and ipadCancelButton, which build
    // creates on just one of the two forms.
    static const bool registered = [] {
        ui::layouts().add<DVExportAudioViewController>(
            kLayoutName, &DVExportAudioViewController::build,
            {"trackName", "alertLabel", "currentSceneButton", "allSceneButton", "currentSceneCheck",
             "allSceneCheck", "loopableSwitch", "waveButton", "m4aButton", "waveCheck", "m4aCheck",
             "exportButton"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVExportAudioViewController>(new DVExportAudioViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

// Places the controls top to bottom with a running y; the ctx.outlet calls fill the owner's
// members, which are then added as subviews. For a box 420 wide, inner is 420 - 2 * 20 = 380; the
// field starts at y 50, the warning at 90, the scope pair at 118, the switch at 218 and the format
// pair at 261.
void DVExportAudioViewController::build(ui::LayoutContext& ctx, DVExportAudioViewController& owner)
{
    const auto [sheet, m] = DVDialogSheet::build(ctx, ui::tabletAndPhones(kPadMetrics, kPhoneMetrics));
    const ui::Size size = sheet.size;
    const double width = size.width;
    const ui::Ref<ui::View>& root = sheet.root;

    // On a phone everything scrolls, the Share button with it.
    ui::View* content = root.get();
    // From here on, content is the scroll view on a phone and the root itself on a tablet, so the
    // code below adds its controls the same way for both.
    if (sheet.fillsScreen) {
        auto& scroll = ctx.outlet("scrollView", owner.m_scrollView,
                                  ui::make<ui::ScrollView>(ui::Rect(0, 0, width, size.height)));
        scroll.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
        root->addSubview(owner.m_scrollView);
        content = &scroll;
    }
    using namespace UIButtonDVAdditional;

    auto header = ui::make<ui::Label>(ui::Rect(0, 0, width, kHeaderHeight));
    header->setText("Export Audio");
    header->setTextAlignment(ui::TextAlignment::Center);
    header->setTextColor(UIColorDVAdditional::textViewHeaderColor());
    header->setFont(ui::Font::named("HelveticaNeue", 18));
    header->setAutoresizingMask(ui::kFlexibleWidth);
    content->addSubview(header);
    if (sheet.fillsScreen) {
        auto back = ui::make<ui::Button>(ui::Rect(6, 0, 70, kHeaderHeight));
        back->setTitle("Back", ui::kStateNormal);
        back->setTitleFont(ui::Font::named("HelveticaNeue", 14));
        back->setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
        back->setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
        back->accessibilityLabel = "Back";
        back->addTarget(ui::action(&owner, &DVExportAudioViewController::clickBack), ui::kTouchUpInside);
        content->addSubview(back);
    }

    double y = kHeaderHeight + 4;
    const double inner = width - 2 * kInset;
    auto& field = ctx.outlet("trackName", owner.m_trackName,
                             ui::make<DVTextField>(ui::Rect(kInset, y, inner, kFieldHeight)));
    field.setAutoresizingMask(ui::kFlexibleWidth);
    content->addSubview(owner.m_trackName);
    y += kFieldHeight + 4;
    // The warning's row is reserved even while the label is hidden, so the options do not jump
    // when updateExportButton shows it.
    auto& warning = ctx.outlet("alertLabel", owner.m_alertLabel,
                               ui::make<ui::Label>(ui::Rect(kInset, y, inner, kWarningHeight)));
    warning.setText("The Track Name contains invalid characters");
    warning.setTextColor(UIColorDVAdditional::buttonGreyTextColor());
    warning.setFont(ui::Font::named("HelveticaNeue", 13));
    warning.setAutoresizingMask(ui::kFlexibleWidth);
    content->addSubview(owner.m_alertLabel);
    y += kWarningHeight + 6;

    // An option pair: two stacked buttons, each with its check mark at the right.
    auto option = [&](const char* outletName, ui::Ref<ui::Button>& button, const char* checkName,
                      ui::Ref<ui::ImageView>& check, const char* title, const char* background,
                      void (DVExportAudioViewController::*click)()) {
        auto& b =
            ctx.outlet(outletName, button, ui::make<ui::Button>(ui::Rect(kInset, y, inner, kOptionHeight)));
        setResizeableImagesForAllStatesBackground(b, background);
        b.setTitle(title, ui::kStateNormal);
        b.setTitleFont(ui::Font::named("HelveticaNeue", 15));
        b.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
        b.setTitleColor(ui::Color::white(), ui::kStateSelected);
        b.accessibilityLabel = title;
        b.setAutoresizingMask(ui::kFlexibleWidth);
        b.addTarget(ui::action(&owner, click), ui::kTouchUpInside);
        content->addSubview(button);
        // The check is a sibling laid over the button's right end. With inner 380 it sits at x 20
        // + 380 - 22 - 12 = 366, and (44 - 22) / 2 = 11 points below the button's top.
        auto& c = ctx.outlet(
            checkName, check,
            ui::make<ui::ImageView>(ui::Rect(kInset + inner - kCheckSize - 12,
                                             y + (kOptionHeight - kCheckSize) / 2, kCheckSize, kCheckSize)));
        c.setImage(ui::Image::named(kCheckImage));
        c.setAutoresizingMask(ui::kFlexibleLeftMargin);
        content->addSubview(check);
        y += kOptionHeight;
    };
    option("currentSceneButton", owner.m_currentSceneButton, "currentSceneCheck", owner.m_currentSceneCheck,
           "Current Scene", kOptionTopImage, &DVExportAudioViewController::clickCurrentScene);
    option("allSceneButton", owner.m_allSceneButton, "allSceneCheck", owner.m_allSceneCheck, "Whole Song",
           kOptionBottomImage, &DVExportAudioViewController::clickAllScene);
    y += kRowGap;

    auto loopLabel = ui::make<ui::Label>(ui::Rect(kInset, y, inner - kSwitchWidth, kSwitchHeight));
    loopLabel->setText("Loopable");
    loopLabel->setTextColor(UIColorDVAdditional::buttonGreyTextColor());
    loopLabel->setFont(ui::Font::named("HelveticaNeue", 15));
    loopLabel->setAutoresizingMask(ui::kFlexibleWidth);
    content->addSubview(loopLabel);
    auto& loop = ctx.outlet(
        "loopableSwitch", owner.m_loopableSwitch,
        ui::make<DVAnimatedSwitch>(ui::Rect(kInset + inner - kSwitchWidth, y, kSwitchWidth, kSwitchHeight)));
    loop.accessibilityLabel = "Loopable";
    loop.setAutoresizingMask(ui::kFlexibleLeftMargin);
    loop.addTarget(ui::action(&owner, &DVExportAudioViewController::changeAudio), ui::kValueChanged);
    content->addSubview(owner.m_loopableSwitch);
    y += kSwitchHeight + kRowGap;

    option("waveButton", owner.m_waveButton, "waveCheck", owner.m_waveCheck, "WAV", kOptionTopImage,
           &DVExportAudioViewController::clickWave);
    option("m4aButton", owner.m_m4aButton, "m4aCheck", owner.m_m4aCheck, "M4A", kOptionBottomImage,
           &DVExportAudioViewController::clickM4a);

    buildButtons(ctx, owner, *root, *content, sheet.fillsScreen, size, y);
    owner.setView(root);
}

// Share (and the tablet's Cancel): under the options on a phone's scrolling form, along the bottom of the
// tablet's popover. y is where the options end.
void DVExportAudioViewController::buildButtons(ui::LayoutContext& ctx, DVExportAudioViewController& owner,
                                               ui::View& root, ui::View& content, bool fillsScreen,
                                               ui::Size size, double y)
{
    using namespace UIButtonDVAdditional;
    const double width = size.width;
    const double inner = width - 2 * kInset;
    if (fillsScreen) {
        // The options end at 349, so Share starts at 349 + 16 = 365, is 54 - 10 = 44 high and ends
        // at 409.
        y += 16;
        auto& share = ctx.outlet("exportButton", owner.m_exportButton,
                                 ui::make<ui::Button>(ui::Rect(kInset, y, inner, kButtonHeight - 10)));
        setResizeableImagesForAllStatesBackground(share, kPhoneShareImage);
        share.setTitle("Share", ui::kStateNormal);
        share.setTitleFont(ui::Font::named("HelveticaNeue-Bold", 16));
        share.setTitleColor(ui::Color::white(), ui::kStateNormal);
        share.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateDisabled);
        share.setAutoresizingMask(ui::kFlexibleWidth);
        content.addSubview(owner.m_exportButton);
    } else {
        const double buttonsY = size.height - kButtonHeight;
        auto& cancel = ctx.outlet("ipadCancelButton", owner.m_ipadCancelButton,
                                  ui::make<ui::Button>(ui::Rect(0, buttonsY, width / 2, kButtonHeight)));
        setDialogStyle(cancel, "DialogLeftBtn", "Cancel", 6, "Light");
        cancel.accessibilityLabel = "Cancel";
        cancel.addTarget(ui::action(&owner, &DVExportAudioViewController::clickBack), ui::kTouchUpInside);
        root.addSubview(owner.m_ipadCancelButton);
        auto& share =
            ctx.outlet("exportButton", owner.m_exportButton,
                       ui::make<ui::Button>(ui::Rect(width / 2, buttonsY, width / 2, kButtonHeight)));
        setDialogStyle(share, "DialogRightBtn", "Share", 2, "Bold");
        root.addSubview(owner.m_exportButton);
    }
    owner.m_exportButton->accessibilityLabel = "Share";
    owner.m_exportButton->addTarget(ui::action(&owner, &DVExportAudioViewController::clickExport),
                                    ui::kTouchUpInside);
}

// Restores the stored choices into the controls, then the project's name into the field.
// updateExportButton comes last because it judges the text that was just set.
void DVExportAudioViewController::viewDidLoad()
{
    const std::array<bool, 3> switches = storedSwitches();
    selectScope(switches[0]);
    m_loopableSwitch->setOn(switches[1]);
    selectFormat(switches[2]);
    m_trackName->setDelegate(this);
    m_trackName->setPlaceholder("Track Name");
    m_trackName->setText(ProjectInfo::get().getProjectName());
    updateExportButton();
}

void DVExportAudioViewController::viewDidLayoutSubviews()
{
    m_trackName->prepareTextField();
    if (!m_scrollView) return;
    // Share is the lowest control on the phone form, so its bottom edge plus a margin of 8 gives
    // the content height: 409 + 8 = 417. A view 480 high then does not scroll, one 400 high does.
    const double height = m_exportButton->frame().maxY() + 8;
    m_scrollView->setContentSize({m_scrollView->bounds().size.width, height});
    m_scrollView->setScrollEnabled(height > m_scrollView->bounds().size.height);
}

// Keeps the pair exclusive: exactly one button is selected and exactly its check is visible.
// storeSwitches and the export read just m_currentSceneButton and take whole song as its opposite.
void DVExportAudioViewController::selectScope(bool currentScene)
{
    m_currentSceneButton->setSelected(currentScene);
    m_allSceneButton->setSelected(!currentScene);
    m_currentSceneCheck->setHidden(!currentScene);
    m_allSceneCheck->setHidden(currentScene);
}

// Both buttons have to change together, since storeSwitches reads the WAV button while the export
// reads the M4A button.
void DVExportAudioViewController::selectFormat(bool wave)
{
    m_waveButton->setSelected(wave);
    m_m4aButton->setSelected(!wave);
    m_waveCheck->setHidden(!wave);
    m_m4aCheck->setHidden(wave);
}

void DVExportAudioViewController::storeSwitches()
{
    foundation::UserDefaults::standard().setArray(
        kSwitchesKey, foundation::Array{m_currentSceneButton->isSelected(), m_loopableSwitch->isOn(),
                                        m_waveButton->isSelected()});
}

// Share follows the field's own verdict. The warning shows only for a name that is present and
// refused; an empty field hides it, as there are no characters to complain about.
void DVExportAudioViewController::updateExportButton()
{
    const bool available = m_trackName->isTextAvailable();
    m_exportButton->setEnabled(available);
    m_alertLabel->setHidden(available || m_trackName->text().empty());
}

void DVExportAudioViewController::textAvailable(DVTextField&, bool, int)
{
    updateExportButton();
}

void DVExportAudioViewController::shouldReturn(bool)
{
    view().endEditing(true);
}

void DVExportAudioViewController::clickExport()
{
    if (!isViewLoaded() || !m_trackName->isTextAvailable()) return;
    // One render at a time: a second Share while one runs would leave its overlay up for good.
    if (m_progress.overlay() || (_bouncer && _bouncer->isRendering())) return;
    view().endEditing(false);
    shell().stopAllVoices();
    storeSwitches();
    // The render of a share that ended here, with these same choices, is shared again as it is.
    if (m_delegate &&
        m_delegate->exportAudioShareKeptRender(m_trackName->text(), m_currentSceneButton->isSelected(),
                                               m_loopableSwitch->isOn(), m_m4aButton->isSelected()))
        return;
    // Passing this as the delegate routes the overlay's Cancel to cancelButtonDidClick. The
    // overlay is up before startExport, so each early exit there has to close it.
    m_progress.show(m_env.overlayParent, this).setActivityText("Rendering Audio");
    startExport();
}

void DVExportAudioViewController::startExport()
{
    // One render object is created on the first export and reused, so the options below are set
    // anew for each run, while the poll interval is set just once.
    if (!_bouncer) {
        _bouncer = DVRenderProject::create(m_env.session);
        if (m_env.renderPollSeconds > 0) _bouncer->setPollInterval(m_env.renderPollSeconds);
    }
    const std::string name = m_trackName->text();
    const bool currentScene = m_currentSceneButton->isSelected();
    const bool loopable = m_loopableSwitch->isOn();
    const bool compressed = m_m4aButton->isSelected();
    _bouncer->setProposedName(name);
    _bouncer->setCurrentScene(currentScene);
    // A loopable export leaves out the tail, so that the end can run straight into the start;
    // otherwise the tail is included.
    _bouncer->setIncludeTail(!loopable);
    _bouncer->setCompressed(compressed);
    // The completion hands the intermediate WAV of an M4A export to the delegate, so the render
    // must not discard it.
    _bouncer->setKeepIntermediate(true);
    // The space is checked after the options are set, so the estimate is asked of a render
    // configured for this run. On a shortage the delegate is not told and the form stays open.
    if (!checkDiskSpace()) {
        DVAlertView::initWithOneButton("OK", kNoSpaceMessage, "Error", nullptr, m_env.dialogs)->show();
        closeExportOverlay();
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The render keeps its completion: holding the render in it would keep both alive for good.
    std::weak_ptr<DVRenderProject> weakRender = _bouncer;
    const bool started =
        _bouncer->start([weak, weakRender, name, currentScene, loopable, compressed](bool success) {
            // The locked pointers keep the dialog and the render alive through the delegate call,
            // even if the delegate lets go of the dialog, so closeExportOverlay can still run
            // after it. If either is already gone, nothing is reported.
            auto self = std::static_pointer_cast<DVExportAudioViewController>(weak.lock());
            auto render = weakRender.lock();
            if (!self || !render) return;
            if (self->m_delegate) {
                std::optional<std::string> wav;
                if (compressed) wav = render->intermediateFilePath();
                self->m_delegate->exportAudioRenderComplete(render->outputFilePath(), wav, name, currentScene,
                                                            loopable, !success);
            }
            self->closeExportOverlay();
        });
    if (!started) {
        // A name the render refuses: nothing was written; the workflow hears a failed export.
        closeExportOverlay();
        if (m_delegate)
            m_delegate->exportAudioRenderComplete({}, std::nullopt, name, currentScene, loopable, true);
    }
}

// Expects _bouncer to exist, which startExport ensures. Free space equal to the requirement is
// enough.
bool DVExportAudioViewController::checkDiskSpace()
{
    const double estimate = _bouncer->estimatedSizeInMB();
    const double free =
        m_env.freeDiskSpaceMB ? m_env.freeDiskSpaceMB() : FileManagerHelper::getFreeDiskSpaceInMB();
    // The factor is a float widened to double, about 1.10000002, so for an estimate of 100 MB
    // exactly 110 MB free is just too little, while 111 MB passes.
    return free >= double(kDiskSpaceFactor) * estimate;
}

void DVExportAudioViewController::closeExportOverlay()
{
    m_progress.close();
}

// Asks the render to stop and changes the overlay's text; closing the overlay is left to the
// completion in startExport.
void DVExportAudioViewController::cancelButtonDidClick()
{
    if (DVProgressOverlayViewController* overlay = m_progress.overlay()) overlay->setActivityText("Cancel");
    if (_bouncer) _bouncer->cancel();
}

void DVExportAudioViewController::clickBack()
{
    if (!isViewLoaded() || view().isHidden() || isExportInProgress()) return;
    if (m_delegate) m_delegate->exportAudioBackPressed();
}
