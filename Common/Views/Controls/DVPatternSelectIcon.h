#pragma once
// The miniature of a pattern slot: its notes in the group colour as 4 x 4 pads (mode 0) or 12 keys (mode 1),
// or a recording badge (mode 2) that fills when the pattern holds a recording. Grey while the slot is not
// selected. Takes no touches. Main thread only.
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <vector>

namespace ui {
struct DeviceProfile;
}

class DVPatternSelectIcon : public ui::View
{
public:
    static constexpr std::int32_t kPads = 0, kKeys = 1, kAudio = 2;
    // The recording badge's artwork, wider on the largest tablet, whose miniatures are larger.
    struct Badge
    {
        const char* background;
        const char* filled;
    };
    static Badge badge(const ui::DeviceProfile& profile);

    // A miniature with the badge of the device of `profile`, as the slot that holds it makes it.
    DVPatternSelectIcon(const ui::DeviceProfile& profile, ui::Rect frame = {});
    // A miniature with the badge of the tablet and the phones.
    explicit DVPatternSelectIcon(ui::Rect frame = {});

    bool active() const { return m_active; }
    void setActive(bool active) { setActive(active, false); }
    void setActive(bool active, bool force);
    std::int32_t groupMode() const { return m_groupMode; }
    void setGroupMode(std::int32_t mode);
    const ui::Color& groupColor() const { return m_groupColor; }
    const ui::Color& offGroupColor() const { return m_offGroupColor; }
    void setColor(const ui::Color& color);
    // One flag per pad or key; in audio mode the first says whether the pattern holds a recording.
    void updateWithBools(std::vector<bool> notes);
    const std::vector<bool>& noteBools() const { return m_noteBools; }

    ui::ImageView& recordingImageView() const { return *m_recordingImageView; }
    void draw(ui::GraphicsContext& ctx, const ui::Rect& dirty) override;
    // Keeps the badge centred when the host sizes the icon after making it.
    void layoutSubviews() override;

private:
    DVPatternSelectIcon(const Badge& badge, ui::Rect frame);
    void setupRecordingIcon(const Badge& badge);
    void setupWithColor(const ui::Color& color);
    void centreBadge();

    bool m_active = false;
    std::int32_t m_groupMode = kPads;
    ui::Ref<ui::ImageView> m_recordingImageView;
    ui::Color m_groupColor = ui::Color::clear();
    ui::Color m_offGroupColor = ui::Color::clear();
    std::vector<bool> m_noteBools;
};
