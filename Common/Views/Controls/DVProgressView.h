#pragma once
// A progress bar: the stretchable "ProgressTrack" filled from the left, under the stretchable "ProgressBkg"
// frame. The track never shows narrower than its own image. Indeterminate, the track sweeps across the bar
// every 1.5 s until switched back. Main thread only.
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"

#include <memory>

class DVProgressView : public ui::Control
{
public:
    explicit DVProgressView(ui::Rect frame = {});
    ~DVProgressView() override;

    double progress() const { return m_progress; }
    // Clamped to 0..1.
    void setProgress(double progress);
    bool isIndeterminate() const { return m_indeterminate; }
    void setProgressIsIndeterminate(bool indeterminate);

    ui::ImageView& background() const { return *m_background; }
    ui::ImageView& track() const { return *m_track; }
    double trackWidth() const { return m_trackWidth; }

    void layoutSubviews() override;

private:
    void updateProgress();
    void startIndeterminate();
    void stopIndeterminate();

    ui::Ref<ui::ImageView> m_background, m_track;
    double m_progress = 0;
    double m_trackWidth = 0;
    bool m_indeterminate = false;
    unsigned m_run = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
