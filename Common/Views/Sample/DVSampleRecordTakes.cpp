// The recorder's takes: the strip of recorded takes, previewing one, erasing, saving and editing it.
#include "Common/Views/Sample/DVSampleRecordViewController.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Sample/DVSampleTakeFiles.h"

// ---- the takes ----

void DVSampleRecordViewController::refreshWaveformStrip()
{
    // The strip is rebuilt from nothing so that its positions match the history's: a take whose
    // sample no longer loads is left out of the strip and, after the loop, dropped from the
    // history.
    m_waveformPreviewStrip->clearContent();
    MidiChannel* channel = dvsamplepanel::currentChannel();
    if (!channel) return;
    SamplingHistory& history = channel->getSamplingHistory();
    std::vector<int> missing;
    for (int i = 0; i < history.getSamplingCount(); ++i) {
        // A throw-away channel for the strip's picture: the group's sound is not touched.
        MidiChannel take;
        if (dvsamplepanel::loadTake(take,
                                    dvsamplepanel::sampleForRelativePath(history.getSamplingPathAtPos(i))))
            m_waveformPreviewStrip->addSamplePreview(&take, false);
        else
            missing.push_back(i);
        take.clearChannel(false);
    }
    // Deleting from the back keeps the remaining positions valid. With 1 and 3 missing, 3 goes
    // first and 1 still names the same take; the other way round, the take at 3 would have moved
    // to 2.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) history.deleteSamplingAtPos(*it);
    m_waveformPreviewStrip->selectSample(history.getSamplingPos());
    updateRecordButton();
}

void DVSampleRecordViewController::refresh()
{
    // No forced redraw is needed here, because updateAfterRecording hands the waveform its data
    // again at the end.
    updateColorsAndForceRedraw(false);
    refreshWaveformStrip();
    updateAfterRecording();
}

void DVSampleRecordViewController::sampleIndexDidChange(int index)
{
    // An index of -1 means that no take is selected: Save and Erase go off and loadSampleAtIndex
    // returns at once.
    updateButtons(index);
    loadSampleAtIndex(index);
}

void DVSampleRecordViewController::loadSampleAtIndex(int index)
{
    MidiChannel* channel = dvsamplepanel::currentChannel();
    if (index == -1 || !channel) return;
    SamplingHistory& history = channel->getSamplingHistory();
    // The take at the current position is already the channel's sound, so only the picture is
    // renewed and the channel is neither cleared nor loaded again.
    if (index == history.getSamplingPos()) {
        m_waveformView->setDataFromChannel(channel);
        return;
    }
    if (index >= history.getSamplingCount()) return;
    // Clearing comes before the load, so if the library has no sample for the path the channel
    // stays empty instead of keeping the previous take's sound.
    dvsamplepanel::clearKeepingNote(*channel, true);
    history.setSamplingPos(index);
    const std::string relPath = history.getSamplingPathAtPos(index);
    CDSample* sample = dvsamplepanel::sampleForRelativePath(relPath);
    dvsamplepanel::loadSample(*channel, sample);
    updateAfterRecording();
    if (sample) channel->setSample(sample);
}

void DVSampleRecordViewController::sampleDidPress(int index)
{
    // A running recording is ended and the take loaded before the note is read, so that the press
    // plays the chosen take. Note and channel are stored for sampleDidLeave.
    stopRecording();
    loadSampleAtIndex(index);
    MidiChannel* channel = dvsamplepanel::currentChannel();
    if (!channel || !g_sessionMgr) return;
    m_previewNote = channel->getNote();
    m_absChannel = dvsamplepanel::currentChannelIndex();
    g_sessionMgr->GetSequencer()->setEvent(Sequencer::kSetEventPress, m_absChannel, m_previewNote,
                                           channel->getVelocity(), -1, false);
    channel->clearNoteCounter();
    foundation::NotificationCenter::defaultCenter().post(padsnote::kPreviewStripDidStartPlay);
}

void DVSampleRecordViewController::sampleDidLeave()
{
    // Uses the stored pair rather than the current channel, which may have changed while the take
    // was held.
    if (g_sessionMgr)
        g_sessionMgr->GetSequencer()->setEvent(Sequencer::kSetEventRelease, m_absChannel, m_previewNote, 0,
                                               -1, false);
}

void DVSampleRecordViewController::clickPlay()
{
    m_playNote.press();
}

void DVSampleRecordViewController::leavePlay()
{
    m_playNote.release();
}

bool DVSampleRecordViewController::isUserActionAllowed(const ui::Button& button) const
{
    // A selected button is refused as well as a disabled one.
    if (isLocked() || !button.isEnabled() || button.isSelected()) return false;
    if (DVDialogManager* dialogs = DVDialogManager::shared(); dialogs && dialogs->isSomeDialogVisible())
        return false;
    // On a tablet the action also needs the performance screen to be the current one; other
    // devices skip this test.
    if (UIDevicePlatform::isPad() && appShell().currentScreen() != DVScreenPerformance) return false;
    return true;
}

void DVSampleRecordViewController::clickErase()
{
    if (!isUserActionAllowed(*m_deleteButton)) return;
    appShell().stopRecording();
    MidiChannel* channel = dvsamplepanel::currentChannel();
    SamplingHistory* history = channel ? &channel->getSamplingHistory() : nullptr;
    // Without a channel the position is -1 too, so both cases skip the erasing and only bring the
    // panel up to date.
    const int p = history ? history->getSamplingPos() : -1;
    if (p >= 0) {
        // The history may come from a project file: only a recording of ours is ever deleted.
        dvsampletakes::eraseUnsavedTake(history->getSamplingPathAtPos(p));
        // Follows eraseUnsavedTake because the path is read from this very entry.
        history->deleteSamplingAtPos(p);
        int pos = p;
        // The selection stays at the same position, which now holds the next take, or moves to the
        // new last one. Erasing position 2 of three leaves a count of 2 and selects 1; erasing the
        // only take gives 0 - 1 = -1, and nothing is loaded.
        if (pos >= history->getSamplingCount()) pos = history->getSamplingCount() - 1;
        history->setSamplingPos(pos);
        m_waveformView->clear();
        dvsamplepanel::clearKeepingNote(*channel, true);
        if (pos != -1) {
            dvsamplepanel::loadSample(
                *channel, dvsamplepanel::sampleForRelativePath(history->getSamplingPathAtPos(pos)));
            history->setSamplingPos(pos);
        }
        m_waveformPreviewStrip->removeSamplePreviewAtPos(p, true);
        updateRecordButton();
    }
    updateAfterRecording();
    stopRecording();
}

void DVSampleRecordViewController::clickSave()
{
    const std::uint64_t free = m_freeSpace ? m_freeSpace() : FileManagerHelper::getFreeDiskSpaceInBytes();
    // Exactly the minimum still counts as too little.
    if (free <= kMinFreeBytesForSave) {
        DVAlertView::initWithOneButton("OK", kDiskFullMessage, kDiskFullTitle, nullptr)->show();
        return;
    }
    if (!isUserActionAllowed(*m_saveButton)) return;
    appShell().stopRecording();
    // An earlier dialog is closed first, so that at most one has this panel as its delegate.
    closeSaveDialog();
    m_saveSampleDialog = std::make_shared<DVSaveSampleDialog>();
    m_saveSampleDialog->setDelegate(this);
    m_saveSampleDialog->setSaveFileName(m_soundNameLabel->text());
    m_saveSampleDialog->show();
    stopRecording();
}

void DVSampleRecordViewController::closeSaveDialog()
{
    if (!m_saveSampleDialog) return;
    // The delegate is cut before closing, so that close cannot call back into the panel.
    m_saveSampleDialog->setDelegate(nullptr);
    m_saveSampleDialog->close();
    m_saveSampleDialog.reset();
}

void DVSampleRecordViewController::didSaveSampleAtPos(std::int32_t pos)
{
    // A saved take leaves the strip of unsaved ones, and with it goes the selection, hence the -1
    // below.
    m_waveformPreviewStrip->removeSamplePreviewAtPos(pos, false);
    updateButtons(-1);
    updateRecordButton();
    if (MidiChannel* channel = dvsamplepanel::currentChannel()) setSampleTitle(channel->getName());
    foundation::NotificationCenter::defaultCenter().post(samplerecordnote::kRecordedSampleSaved);
    Analytics::passCheckpoint(kALSAMPLESaved);
}

void DVSampleRecordViewController::clickEdit()
{
    if (!m_editButton->isEnabled()) return;
    MidiChannel* channel = dvsamplepanel::currentChannel();
    // Remembered before anything else, since stopRecording below may store a new take and move the
    // history's position. didFinishEditFile needs the take that was opened for editing.
    m_editedSamplingPos = channel ? channel->getSamplingHistory().getSamplingPos() : -1;
    if (m_delegate) m_delegate->shouldShowSampleEditingBySampleRecord();
    stopRecording();
}

void DVSampleRecordViewController::didFinishEditFile(const std::optional<std::string>& name)
{
    MidiChannel* channel = dvsamplepanel::currentChannel();
    // Without a name the take stays in the strip and only its start, end and rate are copied from
    // the channel into the history. With a name it leaves the strip, as it does after a save.
    if (!name) {
        updateAfterRecording();
        // The first zone is enough, because updateAfterRecording enables Edit only for a channel
        // with exactly one zone.
        if (channel && m_editedSamplingPos >= 0 && !channel->getAUSampleData().empty()) {
            const AudioEngine::tSampleData& zone = channel->getAUSampleData().front();
            channel->getSamplingHistory().setSamplingStartStopPos(
                m_editedSamplingPos, static_cast<int>(zone.sampleStart), static_cast<int>(zone.sampleEnd),
                zone.sampleRate);
        }
        m_waveformView->refresh();
        return;
    }
    if (m_editedSamplingPos >= 0) {
        m_waveformPreviewStrip->removeSamplePreviewAtPos(m_editedSamplingPos, false);
        updateButtons(-1);
        if (channel) setSampleTitle(channel->getName());
    }
    updateAfterRecording();
}
