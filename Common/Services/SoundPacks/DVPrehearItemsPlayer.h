#pragma once
// Plays the demo tracks of one sound pack from the content server, one at a time, so the user can listen
// before downloading: play, pause, rewind, next and previous; a status (0 stopped, 1 buffering, 2 playing)
// and a progress value for the delegate; each track listened to reported once per selection as a usage
// event. A stream that does not fill within 10 s gives up. Main thread (timers on the main run loop).
#include "Common/Services/SoundPacks/DVExpansionStoreItem.h"
#include "Common/Services/SoundPacks/DVNetworkMonitor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/StreamPlayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum DVPrehearPlayerStatus : std::int32_t {
    DVPrehearPlayerStatusStopped = 0,
    DVPrehearPlayerStatusBuffering = 1,
    DVPrehearPlayerStatusPlaying = 2,
};

class DVPrehearItemsPlayerDelegate
{
public:
    virtual ~DVPrehearItemsPlayerDelegate() = default;
    virtual void itemAtIndexWasSelected(unsigned index, const std::string& name) = 0;
    // Sent only on a change.
    virtual void prehearPlayerStatusChanged(DVPrehearPlayerStatus status) = 0;
    // The position as a fraction of the track's length, or 0.
    virtual void progressWasUpdated(float progress) = 0;
    // Playback cannot start: no connection, or the stream did not fill within 10 s.
    virtual void bufferIsEmpty() = 0;
    // The 10 s wait ended with enough data.
    virtual void bufferIsFull() = 0;
    // The pack's title, for the usage event.
    virtual std::string packName() = 0;
};

class DVPrehearItemsPlayer
{
public:
    using PrehearItems = std::vector<std::shared_ptr<DVExpansionPrehearItem>>;

    // Posted (object nil) when a demo track has played to its end, before the player goes on to the next.
    static constexpr const char* kItemDidPlayToEndNotification = "DVPrehearItemDidPlayToEnd";
    static constexpr double kBufferWaitSeconds = 10.0;
    static constexpr double kProgressIntervalSeconds = 0.01;

    // Starts the network monitor. The factory makes the stream player of a track (by default one that
    // downloads and decodes the stream and plays it on the sound device).
    explicit DVPrehearItemsPlayer(std::shared_ptr<DVNetworkMonitor> monitor = nullptr,
                                  media::StreamPlayerFactory factory = nullptr);
    ~DVPrehearItemsPlayer();
    DVPrehearItemsPlayer(const DVPrehearItemsPlayer&) = delete;
    DVPrehearItemsPlayer& operator=(const DVPrehearItemsPlayer&) = delete;

    void setDelegate(DVPrehearItemsPlayerDelegate* delegate) { m_delegate = delegate; }
    // The caller keeps the tracks alive. Selects index 0.
    void setPrehearItems(const PrehearItems* items);
    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }

    void startPlayer();
    void pausePlayer();
    void togglePlayPause();
    void rewindPlayer();
    void selectNextItem();
    void selectPreviousItem();
    void setCurrentItemIndex(unsigned index);
    bool hasNextItem() const;
    bool hasPreviousItem() const;
    std::shared_ptr<DVExpansionPrehearItem> getCurrentPrehearItem() const;
    unsigned currentItemIndex() const { return m_currentItemIndex; }
    DVPrehearPlayerStatus status() const { return m_status; }
    bool isOnline() const;
    // Stops both timers, releases the stream player and forgets the delegate. Destruction calls it.
    void cleanup();

private:
    std::size_t itemCount() const { return m_prehearItems ? m_prehearItems->size() : 0; }
    void setStatus(DVPrehearPlayerStatus status);
    void preparePlayerForCurrentItem();
    void createPlayer(const std::string& url);
    void tearDownPlayer();
    void startBufferTimer();
    void stopBufferTimer();
    void bufferTimerFired();
    void stopProgressTimer();
    void updateProgress();
    void logCurrentTrack();
    void playerBufferEmptyChanged();
    void playerLikelyToKeepUpChanged();
    void playerDidPlayToEnd();

    const PrehearItems* m_prehearItems = nullptr;
    unsigned m_currentItemIndex = 0;
    media::StreamPlayerFactory m_factory;
    std::unique_ptr<media::StreamPlayer> m_player;
    std::string m_currentlyPlayingSampleURL;
    DVPrehearPlayerStatus m_status = DVPrehearPlayerStatusStopped;
    bool m_shouldBePlaying = false;
    bool m_playerItemBufferGood = false;
    bool m_enabled = false;
    std::string m_loggedTrackName;
    foundation::TimerId m_updateProgressTimer = foundation::kInvalidTimerId;
    foundation::TimerId m_bufferTimer = foundation::kInvalidTimerId;
    std::shared_ptr<DVNetworkMonitor> m_monitor;
    DVPrehearItemsPlayerDelegate* m_delegate = nullptr;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
