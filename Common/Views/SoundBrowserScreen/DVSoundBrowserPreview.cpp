// The sound browser's sounding side: the preview of a loaded sample, following the pad being played, the
// music-folder preview and import, and the audio paste.
#include "Common/AudioEngine/ChannelClasses/ChannelPreviewGain.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/SoundBrowser/DVBrowserDataFactory.h"
#include "Common/Core/iTunesImporter/DViTunesSongData.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserChoice.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/LocalFilePlayer.h"
#include "platform/ui/Window.h"

#include <cassert>
#include <filesystem>

namespace {

std::string pathOfUrl(const std::string& url)
{
    constexpr std::string_view kFile = "file://";
    return url.rfind(kFile, 0) == 0 ? url.substr(kFile.size()) : url;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Channel preview

void DVSoundBrowserViewController::playSound(MidiChannel* channel)
{
    if (!channel) return;
    // A preview still sounding is ended first: stopSound() sends its note-off and puts
    // m_previewNote back to -1, which the assert below relies on.
    if (m_soundTimer != foundation::kInvalidTimerId) stopSound();
    assert(m_previewNote == -1 && "preview already going down");
    // Kept in members so that the note-off in stopSound() matches this note-on even if the
    // channel's settings change in between.
    m_channelNumber = channel->getChannelNumber();
    m_previewNote = channel->getNote();
    m_previewVelocity = channel->getVelocity();
    m_env.sendNote(true, m_channelNumber, m_previewNote, m_previewVelocity);
    // The length is counted in frames at 44.1 kHz, so 22050 frames end the note after 0.5 seconds.
    const float seconds = static_cast<float>(channel->getRealLength()) / 44100.0f;
    std::weak_ptr<bool> alive = m_alive;
    m_soundTimer = foundation::RunLoop::main().scheduleTimer(
        seconds, false,
        [alive, this] {
            // m_soundTimer must still be set here, because stopSound() takes an invalid id to mean
            // nothing is playing and would return without sending the note-off. The weak pointer
            // keeps the callback from using this once m_alive has been released.
            if (alive.lock()) stopSound();
        },
        foundation::TimerMode::Common);
    foundation::NotificationCenter::defaultCenter().post(soundbrowsernote::kDidStartPlay);
}

void DVSoundBrowserViewController::stopSound()
{
    // The timer id doubles as the playing flag, so a call with no preview running, or a second
    // call, does nothing.
    if (m_soundTimer == foundation::kInvalidTimerId) return;
    assert(m_previewNote != -1 && "preview NOT going down");
    foundation::RunLoop::main().invalidateTimer(m_soundTimer);
    m_soundTimer = foundation::kInvalidTimerId;
    m_env.sendNote(false, m_channelNumber, m_previewNote, m_previewVelocity);
    m_previewNote = -1;
}

void DVSoundBrowserViewController::restoreAudioSessionSettings()
{
    // The engine runs at 44.1 kHz throughout; only the preview is left to end.
    stopSound();
}

// ---------------------------------------------------------------------------------------------------------
// Pad follow

void DVSoundBrowserViewController::processNoteWasPressed(const foundation::Notification&)
{
    if (isLoading() || !viewIsShown()) return;
    GroupInfo* g = group();
    if (!g) return;
    switch (g->getChannelGroupMode()) {
    case eGroupDataModeKeys:
        showCurrentInstrument();
        return;
    case eGroupDataModeRecorder:
        return;
    default:
        break;
    }
    MidiChannel* channel = g->getMidiChannel(-1);
    if (channel && channel->getLoadState() != MidiChannel::kEmpty) {
        // Without a kit there is only the pad's own sample to follow, so the category moves to
        // samples at once, ahead of the delayed list update.
        if (g->getKitURI().empty()) setActiveSoundCategory(DVBrowserItemCategorySample);
        if (m_isActiveNavigationAnimation) return;
        auto& loop = foundation::RunLoop::main();
        // Dropping the waiting call and starting the delay again means a quick run of pads causes
        // one list update, made for whichever channel is current when the delay ends.
        loop.cancelPerform(m_padFollowTimer);
        std::weak_ptr<bool> alive = m_alive;
        m_padFollowTimer = loop.performAfterDelay(
            kPadFollowDelay,
            [alive, this] {
                if (!alive.lock()) return;
                m_padFollowTimer = foundation::kInvalidTimerId;
                showCurrentChannelNavigation();
            },
            foundation::TimerMode::Common);
    } else if (m_activeSoundCategory == DVBrowserItemCategorySample) {
        showFactorySamples();
    }
}

void DVSoundBrowserViewController::processEmptyNoteWasPressed(const foundation::Notification&)
{
    if (isLoading() || !isViewLoaded() || !view().superview()) return;
    GroupInfo* g = group();
    if (!g || g->getChannelGroupMode() != eGroupDataModePads || m_isActiveNavigationAnimation) return;
    // Kits give way to the factory samples for an empty pad, whereas a samples list stays where it
    // is and only loses its checked row.
    if (m_activeSoundCategory == DVBrowserItemCategoryKit) {
        showFactorySamples();
        return;
    }
    setActiveSoundCategory(DVBrowserItemCategorySample);
    // With the followed URI forgotten, the next loaded pad counts as a change even if it holds the
    // same sample as before; otherwise showCurrentChannelNavigation() would return early.
    m_previousChannelObjURL.reset();
    if (DVPlainTableViewController* top = topTable()) top->uncheckCurrentRow();
}

void DVSoundBrowserViewController::showFactorySamples()
{
    setActiveSoundCategory(DVBrowserItemCategorySample);
    setActiveSoundType(DVBrowserItemTypeFactory);
    updateData();
}

// Moves the list to the current channel's sample or the group's kit. m_previousChannelObjURL
// remembers what was followed last, so the same sound again does not rebuild the list.
// m_browserStateDirty, set by chooseSource() and chooseCategory(), forces the move even then.
void DVSoundBrowserViewController::showCurrentChannelNavigation()
{
    if (isLoading()) return;
    GroupInfo* g = group();
    if (!g) return;
    if (m_activeSoundCategory == DVBrowserItemCategorySample) {
        MidiChannel* channel = g->getMidiChannel(-1);
        const std::string uri = channel ? channel->getSampleURI() : std::string();
        if ((uri.empty() || uri == m_previousChannelObjURL) && !m_browserStateDirty) return;
        m_previousChannelObjURL = uri;
        m_browserStateDirty = false;
        if (!uri.empty() && m_env.isUserObject(uri)) {
            // An unsaved user sample is in no list, so the factory samples are shown instead. Its
            // URI was stored above, so pressing the same pad again does not repeat this.
            if (!m_env.isSavedUserSample(uri)) {
                showFactorySamples();
                return;
            }
            setActiveSoundType(DVBrowserItemTypeUserLibrary);
        } else {
            setActiveSoundType(DVBrowserItemTypeFactory);
        }
    } else if (m_activeSoundCategory == DVBrowserItemCategoryKit) {
        const std::string& uri = g->getKitURI();
        if ((uri.empty() || uri == m_previousChannelObjURL) && !m_browserStateDirty) return;
        m_previousChannelObjURL = uri;
        m_browserStateDirty = false;
        setActiveSoundType(DVBrowserDataFactory::isUserKit(g) ? DVBrowserItemTypeUserLibrary
                                                              : DVBrowserItemTypeFactory);
    }
    resetEditingMode();
    updateData();
}

void DVSoundBrowserViewController::showCurrentInstrument()
{
    GroupInfo* g = group();
    MidiChannel* channel = g ? g->getMidiChannel(-1) : nullptr;
    if (!channel) return;
    const std::string& instrument = channel->getInstrumentURI();
    const std::string& sample = channel->getSampleURI();
    // Set before the early return below, so the category is right even when the followed URI has
    // not changed. With neither URI it is instruments, and uri stays unset, which equals a cleared
    // m_previousChannelObjURL.
    setActiveSoundCategory(soundbrowser::keysCategory(!instrument.empty(), !sample.empty()));
    std::optional<std::string> uri;
    if (!instrument.empty()) {
        uri = instrument;
    } else if (!sample.empty()) {
        uri = sample;
    }
    if (uri == m_previousChannelObjURL && !m_browserStateDirty) return;
    m_previousChannelObjURL = uri;
    m_browserStateDirty = false;
    setActiveSoundType(uri && m_env.isUserObject(*uri) ? DVBrowserItemTypeUserLibrary
                                                       : DVBrowserItemTypeFactory);
    resetEditingMode();
    updateData();
}

// ---------------------------------------------------------------------------------------------------------
// Music folder

float DVSoundBrowserViewController::previewGain() const
{
    GroupInfo* g = group();
    return g ? channelPreviewGain(g->getMidiChannel(-1), g) : 1.0f;
}

void DVSoundBrowserViewController::startPlayer()
{
    if (!m_playingSong) return;
    const auto url = m_playingSong->itemUrl();
    if (!url) return;
    m_selectedSongUrl = *url;
    m_selectedSongName = m_playingSong->title();
    auto& loop = foundation::RunLoop::main();
    // The previous song's end timer has to go first, or it would stop the new song partway
    // through.
    loop.invalidateTimer(m_songEndTimer);
    m_songEndTimer = foundation::kInvalidTimerId;
    if (m_soundPlayer) {
        m_soundPlayer->stop();
    } else {
        m_soundPlayer = m_env.makePlayer();
    }
    if (!m_soundPlayer || !m_soundPlayer->open(pathOfUrl(m_selectedSongUrl))) {
        m_soundPlayer.reset();
        return;
    }
    m_soundPlayer->setVolume(previewGain());
    // Comes after open() has succeeded, so a song that cannot be opened leaves a running recording
    // alone.
    if (!m_isPhone) requireAppShell(m_shell, "the sound browser").stopRecording();
    m_soundPlayer->play();
    m_isPlaying = true;
    // The end of the song, as the player's clock will reach it.
    std::weak_ptr<bool> alive = m_alive;
    m_songEndTimer = loop.scheduleTimer(
        m_soundPlayer->duration(), false,
        [alive, this] {
            if (!alive.lock()) return;
            // The timer has fired, so its id is cleared first; stopPlayer() still does its work
            // because it tests m_isPlaying and not the id.
            m_songEndTimer = foundation::kInvalidTimerId;
            stopPlayer();
        },
        foundation::TimerMode::Common);
}

void DVSoundBrowserViewController::stopPlayer()
{
    // With nothing playing this returns before m_playingSong is cleared, so a caller that needs
    // the song gone must reset it too.
    if (!m_isPlaying) return;
    if (DVPlainTableViewController* top = topTable()) top->deselectPlayingRow();
    foundation::RunLoop::main().invalidateTimer(m_songEndTimer);
    m_songEndTimer = foundation::kInvalidTimerId;
    if (m_soundPlayer) m_soundPlayer->stop();
    m_soundPlayer.reset();
    m_isPlaying = false;
    m_playingSong.reset();
}

void DVSoundBrowserViewController::cleariTunesData()
{
    m_playingSong.reset();
    // Undoes the disabling that chooseSource() does for the media library; setActiveSoundType()
    // calls this on leaving that source.
    if (m_kitsButton) m_kitsButton->setEnabled(true);
}

// Clears the table's selection and the song but does not touch the player, so a playing song must
// be stopped first, as the import handler does. A null table is accepted.
void DVSoundBrowserViewController::forgetSong(DVPlainTableViewController* table)
{
    if (table) {
        table->deselectCurrentRow();
        table->setActivatedRightButton(false);
    }
    m_playingSong.reset();
}

bool DVSoundBrowserViewController::isFreeSpaceAvailibleForImportData() const
{
    // No song counts as 0 seconds, which is a bare 44-byte header and needs more than 132 free
    // bytes.
    const double seconds = m_songToSave ? m_songToSave->duration() : 0.0;
    return soundbrowser::isFreeSpaceAvailableForImport(seconds, m_env.freeBytes());
}

bool DVSoundBrowserViewController::checkIfItemExistsInLibrary(const DViTunesSongData& song) const
{
    return m_env.songExists(song);
}

void DVSoundBrowserViewController::importButtonPressedInTableController(DVPlainTableViewController& table)
{
    // m_songToSave is tested first because the later checks dereference it. A missing song, one
    // without a URL and one that m_env does not find all end in the same alert.
    if (!m_songToSave || !m_songToSave->itemUrl() || !checkIfItemExistsInLibrary(*m_songToSave)) {
        // A song that cannot be imported does not play on unrecorded.
        stopPlayer();
        forgetSong(&table);
        m_env.alert(kProtectedTitle, kProtectedMessage);
        return;
    }
    if (!isFreeSpaceAvailibleForImportData()) {
        m_env.alert(kNoSpaceTitle, kNoSpaceMessage);
        return;
    }
    if (table.selectedRightButton()) return;
    stopPlayer();
    // Needed because stopPlayer() keeps the song when nothing is playing.
    m_playingSong.reset();
    if (m_env.openSongEditor) m_sampleEditView = m_env.openSongEditor(m_songToSave, previewGain());
}

// ---------------------------------------------------------------------------------------------------------
// Audio paste

void DVSoundBrowserViewController::clickAudioClipboardPaste()
{
    // view() is asked for only once loaded, and without a window there is no root to present from.
    // No screen opens then, but the feature step below is marked complete either way.
    ui::Window* window = isViewLoaded() ? view().window() : nullptr;
    ui::ViewController* root = window ? window->rootViewController() : nullptr;
    if (root) {
        auto paste =
            ui::make<DVAudioClipboardPasteViewController>(m_env.workingPath(), this, m_env.clipboard());
        m_pasteScreen = paste;
        root->present(paste, m_isPhone ? ui::Presentation::FullScreen : ui::Presentation::FormSheet, true);
    }
    DVFeatureManager::instance().markFeatureStepComplete(kPasteFeature, 0);
}

// The name comes from the metadata's file title, not from the clip name passed in:
// "Drums/Loop.wav" gives "Loop". A missing key leaves its optional unset, as happens for a clip
// found through clipboard text, since clipForText() fills in no metadata.
void DVSoundBrowserViewController::didPasteAudioFile(const std::string& path, const std::string&,
                                                     const foundation::Dictionary& metadata)
{
    std::optional<std::string> sender;
    std::optional<std::string> name;
    if (const foundation::Value* value = metadata.find("sender")) sender = value->stringOr("");
    if (const foundation::Value* value = metadata.find("filetitle")) {
        name = std::filesystem::path(value->stringOr("")).stem().string();
    }
    if (m_env.openFileEditor) m_sampleEditView = m_env.openFileEditor(path, sender, name, previewGain());
}
