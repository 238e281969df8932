#pragma once
// The round play/pause control of the demo tracks: two half images (play or pause, lit by the progress
// ring as it passes them, darker while touched) and a progress ring turned by the playback progress; while
// the demo buffers the ring shrinks to a short wedge that spins. Main thread only.
#include "Common/Services/SoundPacks/DVPrehearItemsPlayer.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"

#include <string>

class PlayPauseButton : public ui::Control
{
public:
    explicit PlayPauseButton(ui::Rect frame = {});

    void setStatus(DVPrehearPlayerStatus status);
    DVPrehearPlayerStatus status() const { return m_status; }
    void updateProgress(double progress);
    double progress() const { return m_progress; }
    bool isPlaying() const { return m_isPlaying; }
    bool isTouched() const { return m_isTouched; }

    // The image name of a half in the current state, e.g. "PauseRightWithRingTouch".
    std::string halfImageName(bool left) const;

    ui::ImageView& leftHalf() { return *m_left; }
    ui::ImageView& rightHalf() { return *m_right; }
    ui::ImageView& ring() { return *m_ring; }

    void layoutSubviews() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    void setPlaying(bool playing);
    void setTouched(bool touched);
    void setRingImage();
    void invalidateHalves();
    void invalidateRing();
    void stack();

    ui::Ref<ui::ImageView> m_left, m_right, m_ring;
    DVPrehearPlayerStatus m_status = DVPrehearPlayerStatusStopped;
    double m_progress = 0;
    bool m_isPlaying = false;
    bool m_isTouched = false;
    bool m_halvesNeedLayout = true;
    bool m_ringNeedsLayout = true;
};
