#pragma once
// The details screen's layout: the header strip (back button, title), the cover with the title, the info
// text and the action area (action button, download bar, state label, check mark), the demo player row
// (previous, play/pause, next, track number and name), and under it the pack's description page or the
// list of the packs a bundle includes, in the numbers of the device it is made for. Main thread only.
#include "Common/Views/Store/DVExpansionStoreListView.h"
#include "Common/Views/Store/DVStoreControls.h"
#include "Common/Views/Store/DVStoreMetrics.h"
#include "Common/Views/Store/PlayPauseButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WebView.h"

class DVExpansionStoreDetailsView : public ui::View
{
public:
    DVExpansionStoreDetailsView(const DVStoreMetrics& metrics, ui::Rect frame);

    ui::Ref<ui::View> headerContainer;
    ui::Ref<ui::Button> backButton;
    ui::Ref<ui::Label> titleLabel, titleAlbumLabel, trackNumberLabel, prehearTrackLabel, shortDetails;
    ui::Ref<ui::View> actionArea;
    ui::Ref<ui::Button> actionButton;
    ui::Ref<DVProgressView> downloadProgress;
    ui::Ref<DVUpdatingLabel> downloadProgressLabel;
    ui::Ref<ui::ImageView> finishedCheckMark;
    ui::Ref<ui::Button> previousButton, nextButton;
    ui::Ref<PlayPauseButton> playPauseButton;
    ui::Ref<ui::ImageView> albumImageView;
    ui::Ref<ui::WebView> descriptionView;
    ui::Ref<DVExpansionStoreListView> bundleListView;

    void layoutSubviews() override;

private:
    const DVStoreMetrics& m_metrics;
};
