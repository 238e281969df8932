#pragma once
// The ring around the microphone of the audio-input page: a half ring turns under one of two half-ring
// masks, so the ring fills from 0 to 1 once per bar while the transport records. The layering changes only
// when the progress crosses 0, 0.5 or 1. Main thread only.
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

class DVStreamProgressViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVStreamProgressViewController";
    enum Layering : int { kNotDrawn = -1, kEmpty = 0, kFirstHalf = 1, kSecondHalf = 2 };

    DVStreamProgressViewController();
    static void registerLayout();

    void viewDidLoad() override;
    double progress() const { return progress_; }
    void setProgress(double progress);
    double glowAlpha() const { return glowAlpha_; }
    void setGlowAlpha(double alpha);
    int currentLayering() const { return m_iCurrentLayering; }
    void releaseUI();

    ui::ImageView* shadowImageView() const { return shadowImageView_.get(); }
    ui::ImageView* mask1() const { return m_imgvMask1.get(); }
    ui::ImageView* mask2() const { return m_imgvMask2.get(); }
    ui::ImageView* turn() const { return m_imgvTurn.get(); }

private:
    static void build(ui::LayoutContext& ctx, DVStreamProgressViewController& owner);
    void empty();

    ui::Ref<ui::ImageView> shadowImageView_;
    ui::Ref<ui::ImageView> m_imgvMask1;
    ui::Ref<ui::ImageView> m_imgvMask2;
    ui::Ref<ui::ImageView> m_imgvTurn;
    double progress_ = 0;
    double glowAlpha_ = 1;
    int m_iCurrentLayering = kNotDrawn;
};
