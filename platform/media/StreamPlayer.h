#pragma once
// A track played from a stream address, as the pack preview player drives it: play and pause, a rewind,
// the position, and the buffer's state, whose changes are told to an observer on the main thread (the
// observer reads the new values back from the player). Main thread.
#include <functional>
#include <memory>
#include <string>

namespace media {

class StreamPlayer
{
public:
    struct Observer
    {
        std::function<void()> bufferEmptyChanged;    // re-read isPlaybackBufferEmpty()
        std::function<void()> likelyToKeepUpChanged; // re-read isPlaybackLikelyToKeepUp()
        std::function<void()> didPlayToEnd;          // the last frame was played
    };

    virtual ~StreamPlayer() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seekToZero() = 0;
    // 1 while playing, 0 while paused.
    virtual float rate() const = 0;
    // Seconds played, and the track's length (0 while unknown).
    virtual double currentTime() const = 0;
    virtual double duration() const = 0;
    // The stream failed (address unreachable, refused, or not audio).
    virtual bool hasError() const = 0;
    // Playing has used up what arrived while more is still to come.
    virtual bool isPlaybackBufferEmpty() const = 0;
    // Enough has arrived to play on without a gap (or all of it has).
    virtual bool isPlaybackLikelyToKeepUp() const = 0;
};

// Makes the player of one stream address.
using StreamPlayerFactory =
    std::function<std::unique_ptr<StreamPlayer>(const std::string& url, StreamPlayer::Observer observer)>;

} // namespace media
