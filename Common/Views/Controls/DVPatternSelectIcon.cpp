/*
 * Paints a small picture of a pattern's notes, or shows a badge image in audio mode. The two paths
 * are separate: for pads and keys a change only requests a redraw and draw reads the stored state,
 * while in audio mode draw leaves the view clear and changes go straight to the image view. Group
 * mode decides the path in setActive, updateWithBools and draw.
 */
#include "Common/Views/Controls/DVPatternSelectIcon.h"

#include "Common/Additional/ViewAttributes+DVAdditional.h"
#include "Common/Views/Controls/DVPatternSelectIconDrawing.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"

#include <cmath>

namespace {

const ui::Color kIdle = ui::Color::fromWhite(174.0 / 255.0);
constexpr DVPatternSelectIcon::Badge kBadge{"icon_recording_bg.png", "icon_recording_filled.png"};
constexpr DVPatternSelectIcon::Badge kWideBadge{"icon_recording_bg_wide.png",
                                                "icon_recording_filled_wide.png"};

} // namespace

DVPatternSelectIcon::Badge DVPatternSelectIcon::badge(const ui::DeviceProfile& profile)
{
    return ui::variantMetrics<Badge>(
        profile, {{"", kBadge}, {"Pro", kWideBadge}, {"5", kBadge}, {"6", kBadge}, {"6Plus", kBadge}});
}

DVPatternSelectIcon::DVPatternSelectIcon(const ui::DeviceProfile& profile, ui::Rect frame)
    : DVPatternSelectIcon(badge(profile), frame)
{}

DVPatternSelectIcon::DVPatternSelectIcon(ui::Rect frame) : DVPatternSelectIcon(kBadge, frame) {}

DVPatternSelectIcon::DVPatternSelectIcon(const Badge& badge, ui::Rect frame) : ui::View(frame)
{
    // Comes first because setGroupMode below dereferences the image view made here.
    setupRecordingIcon(badge);
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setGroupMode(kPads);
    setUserInteractionEnabled(false);
}

void DVPatternSelectIcon::setupRecordingIcon(const Badge& badge)
{
    m_recordingImageView = ui::make<ui::ImageView>(ui::Image::named(badge.background));
    UIImageViewDVAdditional::setMultiplyColor(*m_recordingImageView, kIdle);
    // The filled artwork is optional: if it can't be loaded, the badge simply has no highlighted
    // image.
    if (auto filled = ui::Image::named(badge.filled))
        m_recordingImageView->setHighlightedImage(filled->withTemplateTint(kIdle));
    centreBadge();
    addSubview(m_recordingImageView);
    m_recordingImageView->setHidden(true);
}

void DVPatternSelectIcon::centreBadge()
{
    const ui::Size s = m_recordingImageView->frame().size;
    // The badge keeps its size and only moves. In a 27-point view a 20-point badge starts at 3.5,
    // floored to 3; one larger than the view gets a negative origin and overhangs on both sides.
    m_recordingImageView->setFrame({std::floor((bounds().width() - s.width) / 2),
                                    std::floor((bounds().height() - s.height) / 2), s.width, s.height});
}

void DVPatternSelectIcon::layoutSubviews()
{
    ui::View::layoutSubviews();
    centreBadge();
}

void DVPatternSelectIcon::setupWithColor(const ui::Color& color)
{
    UIImageViewDVAdditional::setMultiplyColor(*m_recordingImageView, color);
    // Tints the highlighted image already in place, so nothing is loaded again on a colour change.
    if (const auto& filled = m_recordingImageView->highlightedImage())
        m_recordingImageView->setHighlightedImage(filled->withTemplateTint(color));
    setNeedsDisplay();
}

void DVPatternSelectIcon::setGroupMode(std::int32_t mode)
{
    m_groupMode = mode;
    m_recordingImageView->setHidden(mode != kAudio);
    // Pads and keys draw differently too, so any switch redraws, not only the one to audio.
    setNeedsDisplay();
}

void DVPatternSelectIcon::setColor(const ui::Color& color)
{
    if (color == m_groupColor) return;
    m_groupColor = color;
    m_offGroupColor = color.withAlpha(0.2);
    // Forced, because the active flag itself has not changed and setActive would otherwise return
    // before applying the new colour.
    setActive(m_active, true);
}

void DVPatternSelectIcon::setActive(bool active, bool force)
{
    // Skips needless redraws when the state is the same, unless the colour behind it has changed.
    if (active == m_active && !force) return;
    m_active = active;
    if (m_groupMode != kAudio)
        setNeedsDisplay();
    else
        setupWithColor(active ? m_groupColor : kIdle);
}

void DVPatternSelectIcon::updateWithBools(std::vector<bool> notes)
{
    m_noteBools = std::move(notes);
    // In audio mode only the first flag counts, shown as the image view's highlighted state; an
    // empty list means not highlighted.
    if (m_groupMode != kAudio)
        setNeedsDisplay();
    else
        m_recordingImageView->setHighlighted(!m_noteBools.empty() && m_noteBools.front());
}

void DVPatternSelectIcon::draw(ui::GraphicsContext& ctx, const ui::Rect&)
{
    ctx.clearRect(bounds());
    if (m_groupMode == kAudio) return;
    // Sounding cells get the full colour and silent ones a faint tint of it: alpha 0.2 of the
    // group colour when active, 0.12 of the grey when not.
    const ui::Color on = m_active ? m_groupColor : kIdle;
    const ui::Color off = m_active ? m_offGroupColor : kIdle.withAlpha(0.12);
    // A mode that is neither audio nor pads is drawn as keys.
    if (m_groupMode == kPads)
        DVPatternSelectIconDrawing::drawPads(ctx, bounds(), on, off, m_noteBools);
    else
        DVPatternSelectIconDrawing::drawKeys(ctx, bounds(), on, off, m_noteBools);
}
