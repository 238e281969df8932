#pragma once
// A spinner image ("render_spinner") turning clockwise once a second, from its creation until stopped.
// Main thread only.
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>

class DVSpinnerView : public ui::View
{
public:
    explicit DVSpinnerView(ui::Rect frame = {});
    ~DVSpinnerView() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides) { m_hidesWhenStopped = hides; }

    ui::ImageView& imageView() const { return *m_imageView; }
    void layoutSubviews() override;

private:
    void turn();

    ui::Ref<ui::ImageView> m_imageView;
    bool m_animating = false;
    bool m_hidesWhenStopped = false;
    // Counts the runs so that a run ended by stopping cannot start the next turn.
    unsigned m_run = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
