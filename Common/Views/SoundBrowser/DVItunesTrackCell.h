#pragma once
// The sound browser's row for a media-library song: the browser row with the song's artwork over the
// album icon and its artist under the title. Main thread only.
#include "Common/Views/SoundBrowser/DVSoundBrowserCell.h"

class DVItunesTrackCell : public DVSoundBrowserCell
{
public:
    static constexpr const char* kLayoutName = "DVItunesTrackCell";
    static constexpr const char* kReuseIdentifier = "ItunesTrack";
    static constexpr double kArtworkSide = 28;

    explicit DVItunesTrackCell(std::string reuseIdentifier = kReuseIdentifier);

    void setData(const DVNodePtr& data) override;
    void layoutSubviews() override;

    ui::ImageView& artworkImageView() { return *m_artworkImageView; }
    ui::Label& artistLabel() { return *m_artistLabel; }

protected:
    ui::Rect titleFrame(double left, double right) const override;

private:
    friend class DVSoundBrowserCell; // its layout records the two outlets
    ui::Ref<ui::ImageView> m_artworkImageView;
    ui::Ref<ui::Label> m_artistLabel;
};
