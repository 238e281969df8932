/*
 * Plays demo tracks one at a time through a single stream player and reports to a delegate. Each
 * selection goes through setCurrentItemIndex, which starts or pauses the track; startPlayer makes
 * or reuses the stream, and the stream's callbacks and a one-shot wait timer then move the status
 * between buffering and playing. m_shouldBePlaying holds what is wanted and m_status what happens
 * now, so a stream that fills late starts only if it is still wanted. Tracks must be set and the
 * player enabled before anything plays.
 */
#include "Common/Services/SoundPacks/DVPrehearItemsPlayer.h"

#include "platform/foundation/NotificationCenter.h"

#include "Common/Services/Analytics/Analytics.h"
#include "platform/media/NetworkStreamPlayer.h"

DVPrehearItemsPlayer::DVPrehearItemsPlayer(std::shared_ptr<DVNetworkMonitor> monitor,
                                           media::StreamPlayerFactory factory)
    : m_factory(factory ? std::move(factory) : media::NetworkStreamPlayer::factory()),
      m_monitor(monitor ? std::move(monitor) : std::make_shared<DVNetworkMonitor>())
{
    m_monitor->startNotifier();
}

DVPrehearItemsPlayer::~DVPrehearItemsPlayer()
{
    cleanup();
    m_monitor->stopNotifier();
}

// Clears the fields directly instead of calling pausePlayer, so the delegate gets no status change
// from here. A second call finds nothing left to stop.
void DVPrehearItemsPlayer::cleanup()
{
    tearDownPlayer();
    m_currentlyPlayingSampleURL.clear();
    stopProgressTimer();
    m_delegate = nullptr;
}

// A null or empty list counts as zero tracks, so even index 0 is out of range and the player
// pauses.
void DVPrehearItemsPlayer::setPrehearItems(const PrehearItems* items)
{
    m_prehearItems = items;
    setCurrentItemIndex(0);
}

void DVPrehearItemsPlayer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled) pausePlayer();
}

bool DVPrehearItemsPlayer::isOnline() const
{
    return m_monitor->currentReachabilityStatus() != net::NetworkStatus::NotReachable;
}

// Offline it only tells the delegate; the wish to play and the status stay as they were.
void DVPrehearItemsPlayer::startPlayer()
{
    if (!m_enabled) return;
    if (!isOnline()) {
        if (m_delegate) m_delegate->bufferIsEmpty();
        return;
    }
    m_shouldBePlaying = true;
    preparePlayerForCurrentItem();
    if (m_player && m_player->isPlaybackLikelyToKeepUp()) {
        m_player->play();
        setStatus(DVPrehearPlayerStatusPlaying);
        logCurrentTrack();
    } else {
        if (m_player) m_player->pause();
        startBufferTimer();
        setStatus(DVPrehearPlayerStatusBuffering);
    }
    // The timer may already be running when the track changes during playback; a second one would
    // overwrite the id, and the first could no longer be stopped.
    if (m_updateProgressTimer == foundation::kInvalidTimerId)
        m_updateProgressTimer = foundation::RunLoop::main().scheduleTimer(kProgressIntervalSeconds, true,
                                                                          [this] { updateProgress(); });
}

void DVPrehearItemsPlayer::pausePlayer()
{
    m_shouldBePlaying = false;
    stopProgressTimer();
    if (m_player) m_player->pause();
    setStatus(DVPrehearPlayerStatusStopped);
}

void DVPrehearItemsPlayer::togglePlayPause()
{
    if (m_shouldBePlaying)
        pausePlayer();
    else
        startPlayer();
}

void DVPrehearItemsPlayer::rewindPlayer()
{
    if (m_player) m_player->seekToZero();
}

void DVPrehearItemsPlayer::selectNextItem()
{
    m_loggedTrackName.clear();
    setCurrentItemIndex(m_currentItemIndex + 1);
}

void DVPrehearItemsPlayer::selectPreviousItem()
{
    m_loggedTrackName.clear();
    // From the first track this wraps to an index past the end, which pauses.
    setCurrentItemIndex(m_currentItemIndex - 1);
}

// An index past the end pauses and keeps the old selection: with three tracks and index 2
// selected, next asks for 3 and index 2 stays. A valid index keeps the play or pause wish; when
// paused, the old stream stays until the next start compares URLs.
void DVPrehearItemsPlayer::setCurrentItemIndex(unsigned index)
{
    if (index >= itemCount()) {
        pausePlayer();
    } else {
        m_currentItemIndex = index;
        if (m_shouldBePlaying)
            startPlayer();
        else
            pausePlayer();
        if (m_delegate) m_delegate->itemAtIndexWasSelected(index, (*m_prehearItems)[index]->name);
    }
    updateProgress();
}

bool DVPrehearItemsPlayer::hasNextItem() const
{
    // Adding 1 to the index, rather than subtracting 1 from the count, keeps an empty list from
    // wrapping round.
    return m_currentItemIndex + 1 < itemCount();
}

bool DVPrehearItemsPlayer::hasPreviousItem() const
{
    return m_currentItemIndex > 0;
}

std::shared_ptr<DVExpansionPrehearItem> DVPrehearItemsPlayer::getCurrentPrehearItem() const
{
    if (m_currentItemIndex >= itemCount()) return nullptr;
    return (*m_prehearItems)[m_currentItemIndex];
}

void DVPrehearItemsPlayer::setStatus(DVPrehearPlayerStatus status)
{
    if (status == m_status) return;
    m_status = status;
    if (m_delegate) m_delegate->prehearPlayerStatusChanged(status);
}

// Compares URLs so that resuming the same track keeps its stream, while another track gets a fresh
// one.
void DVPrehearItemsPlayer::preparePlayerForCurrentItem()
{
    const std::shared_ptr<DVExpansionPrehearItem> item = getCurrentPrehearItem();
    if (!item) return;
    if (item->itemURL != m_currentlyPlayingSampleURL) {
        tearDownPlayer();
        createPlayer(item->itemURL);
        m_currentlyPlayingSampleURL = item->itemURL;
    }
    if (!m_player) createPlayer(item->itemURL);
}

void DVPrehearItemsPlayer::createPlayer(const std::string& url)
{
    m_player.reset();
    m_playerItemBufferGood = false;
    // The callbacks hold only a weak reference to m_alive, so one that arrives after this object
    // is gone does nothing.
    const std::weak_ptr<int> alive = m_alive;
    const auto bind = [this, alive](void (DVPrehearItemsPlayer::*handler)()) {
        return [this, alive, handler] {
            if (!alive.expired()) (this->*handler)();
        };
    };
    media::StreamPlayer::Observer observer;
    observer.bufferEmptyChanged = bind(&DVPrehearItemsPlayer::playerBufferEmptyChanged);
    observer.likelyToKeepUpChanged = bind(&DVPrehearItemsPlayer::playerLikelyToKeepUpChanged);
    observer.didPlayToEnd = bind(&DVPrehearItemsPlayer::playerDidPlayToEnd);
    m_player = m_factory(url, std::move(observer));
}

void DVPrehearItemsPlayer::tearDownPlayer()
{
    m_player.reset();
    stopBufferTimer();
}

void DVPrehearItemsPlayer::startBufferTimer()
{
    stopBufferTimer();
    m_bufferTimer =
        foundation::RunLoop::main().scheduleTimer(kBufferWaitSeconds, false, [this] { bufferTimerFired(); });
}

void DVPrehearItemsPlayer::stopBufferTimer()
{
    if (m_bufferTimer == foundation::kInvalidTimerId) return;
    foundation::RunLoop::main().invalidateTimer(m_bufferTimer);
    m_bufferTimer = foundation::kInvalidTimerId;
}

void DVPrehearItemsPlayer::bufferTimerFired()
{
    m_bufferTimer = foundation::kInvalidTimerId;
    // Enough data may have come while paused, when the wait is not cancelled; then the delegate is
    // told so, otherwise playback gives up.
    if (m_playerItemBufferGood) {
        if (m_delegate) m_delegate->bufferIsFull();
    } else {
        if (m_delegate) m_delegate->bufferIsEmpty();
        pausePlayer();
    }
}

void DVPrehearItemsPlayer::stopProgressTimer()
{
    if (m_updateProgressTimer == foundation::kInvalidTimerId) return;
    foundation::RunLoop::main().invalidateTimer(m_updateProgressTimer);
    m_updateProgressTimer = foundation::kInvalidTimerId;
}

// Reports 0 unless the stream is running without error and has a known length; 7.5 s into a 30 s
// track gives 0.25.
void DVPrehearItemsPlayer::updateProgress()
{
    if (!m_delegate) return;
    float progress = 0.0f;
    if (m_player && m_player->isPlaybackLikelyToKeepUp() && m_player->rate() > 0.0f &&
        !m_player->hasError()) {
        const double duration = m_player->duration();
        if (duration > 0.0) progress = static_cast<float>(m_player->currentTime() / duration);
    }
    m_delegate->progressWasUpdated(progress);
}

// Remembers the last name reported, so that resuming or refilling the same track is not reported
// twice; next and previous clear it.
void DVPrehearItemsPlayer::logCurrentTrack()
{
    const std::shared_ptr<DVExpansionPrehearItem> item = getCurrentPrehearItem();
    if (!item || item->name == m_loggedTrackName) return;
    m_loggedTrackName = item->name;
    const std::string pack = m_delegate ? m_delegate->packName() : std::string();
    Analytics::passCheckpoint(kALEXPACKSTORE_PreviewTrack, kALEXPACKSTORE_PreviewTrackTitle,
                              pack + " - " + item->name);
}

void DVPrehearItemsPlayer::playerBufferEmptyChanged()
{
    if (!m_player || !m_player->isPlaybackBufferEmpty()) return;
    m_player->pause();
    startBufferTimer();
    m_playerItemBufferGood = false;
    setStatus(m_shouldBePlaying ? DVPrehearPlayerStatusBuffering : DVPrehearPlayerStatusStopped);
}

void DVPrehearItemsPlayer::playerLikelyToKeepUpChanged()
{
    if (!m_player || !m_player->isPlaybackLikelyToKeepUp()) return;
    if (m_shouldBePlaying) {
        m_player->play();
        logCurrentTrack();
        setStatus(DVPrehearPlayerStatusPlaying);
        stopBufferTimer();
    }
    m_playerItemBufferGood = true;
}

void DVPrehearItemsPlayer::playerDidPlayToEnd()
{
    // Whoever shows the demo hears of the end first (the details screen takes it for its going away and
    // pauses); the player then goes on with the next track.
    std::weak_ptr<int> alive = m_alive;
    foundation::NotificationCenter::defaultCenter().post(kItemDidPlayToEndNotification);
    // An observer may have destroyed or disabled this player during the post; alive is tested
    // first because m_enabled may no longer exist.
    if (alive.expired() || !m_enabled) return;
    // Overrides a pause made by an observer; after the last track the next index is out of range
    // and playback pauses again.
    m_shouldBePlaying = true;
    m_loggedTrackName.clear();
    setCurrentItemIndex(m_currentItemIndex + 1);
    updateProgress();
}
