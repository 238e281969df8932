/*
 * Shows a form that names the open project and exports it as a zip. A click on Export checks the
 * name, puts up the progress overlay and runs the export on a background queue. That thread does
 * the disk, memory and zip steps in order and sends every end of the run back to the main queue,
 * where the overlay is closed and the delegate may be told. Cancelling is cooperative: the
 * overlay's button only raises requests, which the export thread picks up between steps. The form,
 * its overlay and its delegate are touched on the main thread, so the export thread must reach
 * them through the main queue.
 */
#include "Common/Views/Export/DVExportToStompdeckViewController.h"
#include "Common/AudioEngine/Session/SessionMgr.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/ProjectIO/Operations/ExportProject.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/Image.h"

namespace zipLayout {

constexpr double kInset = 20, kHeaderHeight = 46, kFieldHeight = 36, kWarningHeight = 22, kButtonHeight = 54,
                 kAlertSize = 20;

} // namespace zipLayout

DVExportToStompdeckViewController::DVExportToStompdeckViewController(DVAppShell& shell)
    : DVExportToStompdeckViewController(shell, Environment())
{}

// Used by the layout factory: it takes no shell and, unlike the constructor below, does not call
// registerLayout().
DVExportToStompdeckViewController::DVExportToStompdeckViewController(LayoutOnly)
    : ui::ViewController(kLayoutName)
{}

DVExportToStompdeckViewController::DVExportToStompdeckViewController(DVAppShell& shell, Environment env)
    : ui::ViewController(kLayoutName), m_shell(&shell), m_env(std::move(env))
{
    registerLayout();
}

// The field is null when the view was never loaded. Clearing its delegate keeps a field that is
// still referenced elsewhere from calling into a destroyed controller.
DVExportToStompdeckViewController::~DVExportToStompdeckViewController()
{
    if (m_trackNameField) m_trackNameField->setDelegate(nullptr);
    m_delegate = nullptr;
}

void DVExportToStompdeckViewController::registerLayout()
{
    // The static initialiser runs the lambda once per process, however many dialogs are
    // constructed, so the layout is added a single time.
    static const bool registered = [] {
        ui::layouts().add<DVExportToStompdeckViewController>(
            kLayoutName, &DVExportToStompdeckViewController::build,
            {"trackNameField", "cancelButton", "exportButton", "alertImage", "alertLabel"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVExportToStompdeckViewController>(
                    new DVExportToStompdeckViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

// Builds the view tree and fills the owner's outlets. The outlet names used here must match the
// list given in registerLayout(). Both branches below have to fill the cancel and export outlets,
// since the lines after them and the other methods use the export button without a null check.
void DVExportToStompdeckViewController::build(ui::LayoutContext& ctx,
                                              DVExportToStompdeckViewController& owner)
{
    const auto [sheet, m] = DVDialogSheet::build(ctx, ui::tabletAndPhones(kPadMetrics, kPhoneMetrics));
    // Also decides later whether a cancelled or failed export closes the form: see
    // cancelExportAnimation().
    owner.m_isPad = !sheet.fillsScreen;
    const ui::Size size = sheet.size;
    const double width = size.width;
    const ui::Ref<ui::View>& root = sheet.root;
    using namespace UIButtonDVAdditional;

    auto header = ui::make<ui::Label>(ui::Rect(0, 0, width, zipLayout::kHeaderHeight));
    header->setText("Export Project");
    header->setTextAlignment(ui::TextAlignment::Center);
    header->setTextColor(UIColorDVAdditional::textViewHeaderColor());
    header->setFont(ui::Font::named("HelveticaNeue", 18));
    header->setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(header);

    // Running top edge of the next row: the field starts at 46 + 4 = 50, the warning at 50 + 36 +
    // 6 = 92, and the full-screen Export button at 92 + 22 + 16 = 130.
    double y = zipLayout::kHeaderHeight + 4;
    const double inner = width - 2 * zipLayout::kInset;
    auto& field =
        ctx.outlet("trackNameField", owner.m_trackNameField,
                   ui::make<DVTextField>(ui::Rect(zipLayout::kInset, y, inner, zipLayout::kFieldHeight)));
    field.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_trackNameField);
    y += zipLayout::kFieldHeight + 6;
    auto& alert = ctx.outlet("alertImage", owner.m_alertImage,
                             ui::make<ui::ImageView>(ui::Rect(zipLayout::kInset, y + 1, zipLayout::kAlertSize,
                                                              zipLayout::kAlertSize)));
    alert.setImage(ui::Image::named(kAlertImage));
    root->addSubview(owner.m_alertImage);
    auto& warning = ctx.outlet(
        "alertLabel", owner.m_alertLabel,
        ui::make<ui::Label>(ui::Rect(zipLayout::kInset + zipLayout::kAlertSize + 6, y,
                                     inner - zipLayout::kAlertSize - 6, zipLayout::kWarningHeight)));
    warning.setText("The Project Name contains invalid characters");
    warning.setTextColor(UIColorDVAdditional::buttonGreyTextColor());
    // One line, whole: on the narrow phones' sheet the type steps down until the warning fits.
    for (double points = 13; points >= 10; --points) {
        // Tries 13, 12, 11 and 10 in turn and stops at the first that fits. If none does, the
        // label keeps size 10.
        warning.setFont(ui::Font::named("HelveticaNeue", points));
        if (ui::measureText(warning.text(), warning.textStyle()).width <= warning.bounds().width()) break;
    }
    warning.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_alertLabel);
    y += zipLayout::kWarningHeight + 16;

    // Full-screen sheets get a Back button in the header and Export under the warning. Other
    // sheets get Cancel and Export side by side along the bottom edge.
    if (sheet.fillsScreen) {
        auto& cancel = ctx.outlet("cancelButton", owner.m_cancelButton,
                                  ui::make<ui::Button>(ui::Rect(6, 0, 70, zipLayout::kHeaderHeight)));
        cancel.setTitle("Back", ui::kStateNormal);
        cancel.setTitleFont(ui::Font::named("HelveticaNeue", 14));
        cancel.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
        cancel.setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
        cancel.accessibilityLabel = "Back";
        cancel.addTarget(ui::action(&owner, &DVExportToStompdeckViewController::clickBack),
                         ui::kTouchUpInside);
        root->addSubview(owner.m_cancelButton);
        auto& share = ctx.outlet(
            "exportButton", owner.m_exportButton,
            ui::make<ui::Button>(ui::Rect(zipLayout::kInset, y, inner, zipLayout::kButtonHeight - 10)));
        setResizeableImagesForAllStatesBackground(share, kPhoneExportImage);
        share.setTitle("Export", ui::kStateNormal);
        share.setTitleFont(ui::Font::named("HelveticaNeue-Bold", 16));
        share.setTitleColor(ui::Color::white(), ui::kStateNormal);
        share.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateDisabled);
        share.setAutoresizingMask(ui::kFlexibleWidth);
        root->addSubview(owner.m_exportButton);
    } else {
        // The two buttons split the width and sit flush with the bottom: a sheet 400 wide and 200
        // high gives two buttons 200 wide, starting at 200 - 54 = 146.
        const double buttonsY = size.height - zipLayout::kButtonHeight;
        auto& cancel =
            ctx.outlet("cancelButton", owner.m_cancelButton,
                       ui::make<ui::Button>(ui::Rect(0, buttonsY, width / 2, zipLayout::kButtonHeight)));
        setDialogStyle(cancel, "DialogLeftBtn", "Cancel", 6, "Light");
        cancel.accessibilityLabel = "Cancel";
        cancel.addTarget(ui::action(&owner, &DVExportToStompdeckViewController::clickCancel),
                         ui::kTouchUpInside);
        root->addSubview(owner.m_cancelButton);
        auto& share = ctx.outlet(
            "exportButton", owner.m_exportButton,
            ui::make<ui::Button>(ui::Rect(width / 2, buttonsY, width / 2, zipLayout::kButtonHeight)));
        setDialogStyle(share, "DialogRightBtn", "Export", 2, "Bold");
        root->addSubview(owner.m_exportButton);
    }
    owner.m_exportButton->accessibilityLabel = "Export";
    owner.m_exportButton->addTarget(ui::action(&owner, &DVExportToStompdeckViewController::clickExport),
                                    ui::kTouchUpInside);
    owner.setView(root);
}

void DVExportToStompdeckViewController::viewDidLoad()
{
    m_trackNameField->setDelegate(this);
    m_trackNameField->setPlaceholder("Enter project name");
    m_trackNameField->setText(ProjectInfo::get().getProjectName());
    // Sets the button and the warning for the initial name directly, without relying on the field
    // to report a text set by code.
    updateExportButton();
}

void DVExportToStompdeckViewController::viewDidLayoutSubviews()
{
    m_trackNameField->prepareTextField();
}

// The exporter may be the shared one, so it can be busy with work this form did not start. Called
// from both the main thread and the export thread.
ExportProject& DVExportToStompdeckViewController::exporter() const
{
    return m_env.exporter ? *m_env.exporter : ExportProject::sharedExport();
}

bool DVExportToStompdeckViewController::isExportInProgress() const
{
    return m_progress.isShown();
}

// Derives the button and the warning from the field's current state, so it can be called at any
// time once the view is loaded. An invalid character disables Export and shows the warning; an
// empty name only disables Export.
void DVExportToStompdeckViewController::updateExportButton()
{
    const bool available = m_trackNameField->isTextAvailable();
    m_exportButton->setEnabled(available);
    // Only a refused value warns; a name that is merely too long or empty does not.
    const bool warn = !available && m_trackNameField->validationError() == DVTextField::RefusedValue;
    m_alertImage->setHidden(!warn);
    m_alertLabel->setHidden(!warn);
}

// The arguments are ignored because updateExportButton() reads the same facts from the field
// itself.
void DVExportToStompdeckViewController::textAvailable(DVTextField&, bool, int)
{
    updateExportButton();
}

// Return only ends editing, whether or not the name is valid; it does not start the export.
void DVExportToStompdeckViewController::shouldReturn(bool)
{
    view().endEditing(true);
}

void DVExportToStompdeckViewController::clickExport()
{
    if (!isViewLoaded() || isExportInProgress() || m_progress.overlay()) return;
    // Reset only after the guard above, so a second click during a run cannot wipe out a cancel
    // that is still pending.
    shouldCancelExport_ = false;
    const std::string name = m_trackNameField->text();
    if (name.empty() || !m_trackNameField->isTextAvailable()) return;
    // A zip already being written (from another dialog) is refused before the overlay shows: its
    // timer and overlay would otherwise wait for an end that never comes.
    if (exporter().isExporting()) return;
    shell().stopAllVoices();
    view().endEditing(true);
    m_progress.show(m_env.overlayParent, this);
    // The timer's callback holds the dialog weakly, so polling alone does not keep it alive.
    std::weak_ptr<ui::ViewController> weakTimer = weak_from_this();
    m_progress.poll(kProgressInterval, [weakTimer] {
        if (auto self = std::static_pointer_cast<DVExportToStompdeckViewController>(weakTimer.lock()))
            self->runLoop();
    });
    // The estimate reads the live project, which belongs to the main thread.
    const double estimate =
        m_env.projectSizeMB ? m_env.projectSizeMB() : ProjectIO::projectSizeWithAudioInMB(false, true);
    // The export thread holds the dialog until it has ended, and hands its hold back to the main thread:
    // a dialog closed meanwhile must not be torn down on the export thread.
    auto self = std::static_pointer_cast<DVExportToStompdeckViewController>(shared_from_this());
    // The lambda is mutable so that its hold can be moved out at the end. Name and estimate are
    // copied, so later edits in the field do not affect this run.
    foundation::dispatch::globalQueue().async([self, name, estimate]() mutable {
        self->exportToDocument(name, estimate);
        foundation::dispatch::mainQueue().async([hold = std::move(self)] {});
    });
}

// Timer tick. The text changes only once the exporter is really writing; during the space and
// memory checks the overlay keeps the text it had.
void DVExportToStompdeckViewController::runLoop()
{
    if (m_progress.overlay() && exporter().isExporting())
        m_progress.overlay()->setActivityText(kCompilingText);
}

// Runs the whole export and must be called off the main thread: it blocks on mainQueue().sync(),
// which would deadlock there. Each path out posts exactly one ending to the main queue:
// stopExportAnimation(), cancelExportAnimation() or failExportAnimation().
void DVExportToStompdeckViewController::exportToDocument(const std::string& name, double estimate)
{
    auto self = std::static_pointer_cast<DVExportToStompdeckViewController>(shared_from_this());
    const double required = double(kDiskSpaceFactor) * estimate;
    const double free =
        m_env.freeDiskSpaceMB ? m_env.freeDiskSpaceMB() : FileManagerHelper::getFreeDiskSpaceInMB();
    // Exactly enough space passes; only less than the required amount is refused, before anything
    // is written.
    if (free < required) {
        foundation::dispatch::mainQueue().async([self] {
            DVAlertView::initWithOneButton("OK", kNoSpaceMessage, "Error", nullptr, self->m_env.dialogs)
                ->show();
            self->cancelExportAnimation();
        });
        return;
    }
    // The memory clean-up runs on the main thread; this thread waits for its answer. A refusal is no
    // cancel by the user: it is told why nothing was exported.
    bool memoryFreed = true;
    std::string refusal;
    // Capturing locals by reference is sound here because sync() returns only after the block has
    // run.
    foundation::dispatch::mainQueue().sync([&] { memoryFreed = shell().freeMemoryMB(required, &refusal); });
    if (!memoryFreed) {
        // Unless the user has cancelled meanwhile: then it ends as the cancel they asked for.
        const bool cancelled = shouldCancelExport_;
        foundation::dispatch::mainQueue().async([self, refusal, cancelled] {
            if (cancelled)
                self->cancelExportAnimation();
            else
                self->failExportAnimation(refusal);
        });
        return;
    }
    ExportProject& zip = exporter();
    if (!zip.startZipExportWithName(name)) {
        foundation::dispatch::mainQueue().async(
            [self, why = zip.lastError()] { self->failExportAnimation(why); });
        return;
    }
    // Catches a cancel made during the checks above or while the zip was being started. From here
    // on, leaving early also has to cancel the started zip.
    if (shouldCancelExport_) {
        zip.cancel();
        foundation::dispatch::mainQueue().async([self] { self->cancelExportAnimation(); });
        return;
    }
    const bool added = zip.addProjectWithName(name);
    // Tested before the result of adding, so that an add cut short by the user's cancel ends
    // quietly instead of showing a failure alert.
    if (shouldCancelExport_) {
        zip.cancel();
        foundation::dispatch::mainQueue().async([self] { self->cancelExportAnimation(); });
        return;
    }
    if (!added) {
        // Copied before cancel(), so the message does not depend on what cancel() does to the
        // exporter's last error.
        const std::string why = zip.lastError();
        zip.cancel();
        foundation::dispatch::mainQueue().async([self, why] { self->failExportAnimation(why); });
        return;
    }
    if (!zip.finishZipExport()) {
        foundation::dispatch::mainQueue().async(
            [self, why = zip.lastError()] { self->failExportAnimation(why); });
        return;
    }
    const std::string path = zip.outputFilePath();
    const std::string leftOut = zip.leftOutMessage();
    // Waits until the overlay is closed and the delegate has been told, so the export thread
    // outlasts the hand-over of the result.
    foundation::dispatch::mainQueue().sync(
        [self, path, leftOut] { self->stopExportAnimation(path, leftOut); });
}

void DVExportToStompdeckViewController::closeExportOverlay()
{
    m_progress.close();
}

// The successful end, on the main thread. The overlay goes first, so the delegate is called with
// the form no longer in progress.
void DVExportToStompdeckViewController::stopExportAnimation(const std::string& zipPath,
                                                            const std::string& leftOut)
{
    closeExportOverlay();
    if (m_delegate) m_delegate->exportProjectComplete(zipPath, leftOut);
}

// Common end for cancelled, refused and failed runs, on the main thread.
void DVExportToStompdeckViewController::cancelExportAnimation()
{
    closeExportOverlay();
    // A Cancel pressed before the zip started (then refused for space or memory) leaves the exporter's
    // stop request pending; the export thread is done by now, so drop it.
    if (shouldCancelExport_ && !exporter().isExporting()) exporter().cancel();
    // On a full-screen sheet the delegate is not called, so the form stays open for another try.
    if (m_isPad && m_delegate) m_delegate->exportProjectShouldClose();
}

// An empty cause shows the general message alone. Otherwise the ending is the same as for a
// cancel, so on a tablet the form is also asked to close.
void DVExportToStompdeckViewController::failExportAnimation(const std::string& cause)
{
    // As the Save dialog does: the message, then the cause on a line of its own.
    const std::string message = cause.empty() ? std::string(kFailedMessage) : kFailedMessage + ("\n" + cause);
    DVAlertView::initWithOneButton("OK", message, "Error", nullptr, m_env.dialogs)->show();
    cancelExportAnimation();
}

// Only asks for the stop; the overlay stays up until the export thread notices and posts its
// ending. Polling stops first, because a later tick of runLoop() would replace the "Cancel" text
// with the compiling text.
void DVExportToStompdeckViewController::cancelButtonDidClick()
{
    m_progress.stopPolling();
    if (g_sessionMgr != nullptr) g_sessionMgr->CancelRender();
    exporter().shouldCancel();
    shouldCancelExport_ = true;
    if (DVProgressOverlayViewController* overlay = m_progress.overlay()) overlay->setActivityText("Cancel");
}

// Does nothing while an export runs or its overlay remains; a running export is stopped through
// the overlay's own button instead.
void DVExportToStompdeckViewController::clickCancel()
{
    if (isExportInProgress() || m_progress.overlay()) return;
    if (m_delegate) m_delegate->exportProjectShouldClose();
}

void DVExportToStompdeckViewController::clickBack()
{
    // The loaded test comes first so that view() is asked only for a view that already exists.
    if (!isViewLoaded() || view().isHidden()) return;
    clickCancel();
}
