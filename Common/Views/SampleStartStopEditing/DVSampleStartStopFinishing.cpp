// The sample editor's endings: applying the selection as a new sample, leaving without it, and the errors
// and system questions on the way.
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDAsset.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/iTunesImporter/DViTunesSongData.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Views/Controls/TextField/DVTextField.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextUtils.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <numbers>

namespace {

// Compares resolved paths by component rather than by text prefix, so for the folder /tmp the file
// /tmp/a.wav gives "a.wav" and counts as inside, while /tmp2/a.wav gives "../tmp2/a.wav" and does
// not. The folder itself, which gives ".", is not inside either.
bool isInside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code ec;
    const auto f = std::filesystem::weakly_canonical(file, ec);
    const auto d = std::filesystem::weakly_canonical(folder, ec);
    if (ec || d.empty()) return false;
    const auto rel = f.lexically_relative(d);
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

} // namespace

// ---- finishing ----

void DVSampleStartStopEditingViewController::applyButtonPressed()
{
    if (view().isHidden()) return;
    stop();
    if (m_channel) {
        m_channel->changeStartStopPositionByTime(static_cast<float>(m_startTime),
                                                 static_cast<float>(m_endTime));
        if (g_sessionMgr) {
            g_sessionMgr->SetCurrentProjectEdited(true);
            g_sessionMgr->SetCurrentGroupChanged(GroupDirtyLevelSampleSettings);
        }
        ProjectInfo& project = ProjectInfo::get();
        if (GroupInfo* group = project.getGroup(project.getCurrentGroup())) group->setOriginal(false);
        // No name is passed because the channel keeps its file and only its start and stop have
        // moved.
        closeViewWithNewPath(std::nullopt, false);
        return;
    }
    // Drops a dialog left from an earlier press, so that two of them never report to this
    // controller.
    closeSaveDialog();
    m_saveCroppedSample = DVSaveCroppedSampleDialog::make();
    if (!m_saveCroppedSample) return;
    m_saveCroppedSample->setDelegate(this);
    // The dialog takes the bounds in frames but the length in milliseconds: 0.5 s to 1.5 s at
    // 44100 Hz becomes frames 22050 and 66150, and 1000 ms.
    const double rate = rateForFrames();
    m_saveCroppedSample->setData(static_cast<std::int64_t>(m_startTime * rate),
                                 static_cast<std::int64_t>(m_endTime * rate),
                                 (m_endTime - m_startTime) * 1000.0);
    m_saveCroppedSample->setSaveFileName(
        DVTextField::cleanedGeneralName(foundation::trimmed(m_sampleNameLabel->text())));
    m_saveCroppedSample->setSourcePath(samplePath().value_or(std::string()));
    m_saveCroppedSample->show();
}

// While the waveform is still loading, this only asks it to abort, and the closing is left to
// waveDidAbort. Once loaded, the editor closes directly.
void DVSampleStartStopEditingViewController::backButtonPressed()
{
    if (view().isHidden()) return;
    if (m_isLoaded)
        closeViewWithNewPath(std::nullopt, false);
    else
        m_waveformView->abort();
}

void DVSampleStartStopEditingViewController::didSaveCroppedSample(const std::string& name)
{
    stop();
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kSampleDidLoadNotification, nullptr,
                                                         foundation::Value(currentChannelIndex()));
    // With a file path set the editor closes after the save. Without one it is told to reopen, so
    // it stays up and another part can be cropped from the same source.
    closeViewWithNewPath(name, !m_audioFilePath.has_value());
}

void DVSampleStartStopEditingViewController::didFailWithError(const std::string& error)
{
    showErrorMessage(error);
}

// The common exit. It stops the preview, stores the selection for a song, deletes the temporary
// input, tells the delegate, and only then takes the view down. With reopen set, the input file,
// the pasted sample and the view are all kept.
void DVSampleStartStopEditingViewController::closeViewWithNewPath(const std::optional<std::string>& name,
                                                                  bool reopen)
{
    const auto keepAlive = m_selfHold; // the delegate may let go of the last other reference
    stop();
    // The selection is stored per song under its persistent id, as a start and a length and not as
    // two times: 2 s to 5 s is stored as 2 and 3. setEditPosition takes the same pair.
    if (m_song && m_waveformView) {
        const std::string id = std::to_string(m_song->mediaItem().persistentId);
        m_waveformView->saveEditingPosition(WaveformView::cachePathForSong(id, "wcd"), m_startTime,
                                            m_endTime - m_startTime);
    }
    if (m_audioFilePath && !reopen) {
        // Only the paste step's own copy is ours to delete; a file elsewhere belongs to the user.
        if (isInside(*m_audioFilePath, ConstStrings::sharedString().tmpPath())) {
            // With an error code the removal does not throw, so a file that cannot be deleted does
            // not stop the closing.
            std::error_code ec;
            std::filesystem::remove(*m_audioFilePath, ec);
        }
    }
    if (m_delegate) {
        m_delegate->didFinishEditFile(name);
        if (m_song) Analytics::passCheckpoint("SOUNDBROWSER iTunes Import");
    }
    if (!reopen) {
        m_pastedSample.release();
        DVDialogManager* manager = DVDialogManager::shared();
        // The dialog manager hides the view on devices other than phones, and on a phone without a
        // root view. Otherwise, or when there is no manager, the view is detached from its
        // superview.
        if (manager && (!UIDevicePlatform::isPhone() || !UIApplicationDVAdditional::rootView()))
            manager->hideDialog(viewRef());
        else
            view().removeFromSuperview();
        m_selfHold.reset();
    }
}

void DVSampleStartStopEditingViewController::close()
{
    closeViewWithNewPath(std::nullopt, false);
    closeSaveDialog();
}

// The member is emptied before the dialog closes, so a nested call finds nothing to close, and the
// delegate is cleared first so that closing cannot call back into this controller.
void DVSampleStartStopEditingViewController::closeSaveDialog()
{
    if (!m_saveCroppedSample) return;
    auto dialog = std::move(m_saveCroppedSample);
    dialog->setDelegate(nullptr);
    dialog->close();
}

// Cuts the ties through which something could still call this controller: the preview timer, the
// background observer, the waveform's delegate and the save dialog's delegate.
void DVSampleStartStopEditingViewController::releaseUI()
{
    stop();
    if (m_backgroundObserver)
        foundation::NotificationCenter::defaultCenter().removeObserver(m_backgroundObserver);
    // Zero stands for no observer, so a second call does not remove it again.
    m_backgroundObserver = 0;
    if (m_waveformView) {
        m_waveformView->setDelegate(nullptr);
        if (m_waveformView->isViewLoaded()) m_waveformView->view().removeFromSuperview();
        m_waveformView.reset();
    }
    closeSaveDialog();
    m_pastedSample.release();
}

// ---- errors and the system ----

void DVSampleStartStopEditingViewController::waveDidAbort()
{
    closeViewWithNewPath(std::nullopt, false);
}

void DVSampleStartStopEditingViewController::waveDidFailWithError(const std::string& error)
{
    // Set before the alert appears, since alertViewDidOk reads it to decide whether OK also closes
    // the editor. didFailWithError leaves it alone, so after a failed save the editor can stay
    // open.
    m_viewShouldClose = true;
    showErrorMessage(error);
}

void DVSampleStartStopEditingViewController::showErrorMessage(const std::string& text)
{
    DVAlertView::initWithOneButton("OK", text, kErrorTitle, this)->show();
}

void DVSampleStartStopEditingViewController::alertViewDidOk(DVAlertView&)
{
    if (m_viewShouldClose) close();
}

// Looks for the source in a fixed order: an explicit file, then the song's cached wav, then the
// asset behind the channel's first zone. The result is empty when none applies; the file's
// existence is not checked here.
std::optional<std::string> DVSampleStartStopEditingViewController::samplePath() const
{
    if (m_audioFilePath) return m_audioFilePath;
    if (m_song)
        return WaveformView::cachePathForSong(std::to_string(m_song->mediaItem().persistentId), "wav");
    if (m_channel && m_channel->getZoneCount() > 0) {
        const std::string& uri = m_channel->getZone(0)->getObjectURI();
        if (uri.empty()) return std::nullopt;
        CoreDataManager& manager = CoreDataManager::sharedInstance();
        auto context = manager.getManagedContext();
        if (!context) return std::nullopt;
        // An object that is missing or not a CDAsset casts to null and falls through to the empty
        // result.
        if (auto* asset = dynamic_cast<CDAsset*>(manager.getCDObjectForURL(uri, *context)))
            return asset->absolutePath();
    }
    return std::nullopt;
}

unsigned DVSampleStartStopEditingViewController::supportedInterfaceOrientations() const
{
    if (!UIDevicePlatform::isPhone()) return ui::kOrientationAll;
    return UIApplicationDVAdditional::isPresentingViewController() ? ui::kOrientationPortrait
                                                                   : ui::kOrientationLandscapeLeft;
}

// Flattens group and channel into one number, so channel 3 of group 2 is 2 * kChannelCount + 3.
// Outside pads mode the group's keys slot is used whatever channel is current. Without group info
// the result is 0.
int DVSampleStartStopEditingViewController::currentChannelIndex()
{
    ProjectInfo& project = ProjectInfo::get();
    const int group = project.getCurrentGroup();
    GroupInfo* info = project.getGroup(group);
    if (!info) return 0;
    const int channel =
        info->getChannelGroupMode() != eGroupDataModePads ? GroupInfo::kKeysIndex : info->getCurrentChannel();
    return group * GroupInfo::kChannelCount + channel;
}
