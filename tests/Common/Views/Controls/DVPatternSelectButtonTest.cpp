// The pattern slots and their miniatures: empty slots that ignore selection, the selected bar and label,
// redraws only for a new colour, the pad and key geometry by pixel probes (a 27-point pad icon and a 41-point
// keys icon), a short note list read as silent notes, the audio badge, and the fixture page of the slots.
#include "Common/Views/Controls/DVPatternSelectButton.h"
#include "Common/Views/Controls/DVPatternSelectIcon.h"
#include "Common/Views/Controls/DVPatternSelectIconDrawing.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "tests/support/FixturePage.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

// Lit, silent and undrawn pixels must all be told apart, so both colours are opaque and far from
// each other as well as from the clear ground.
const Color kOn = Color::from255(0, 200, 0);
const Color kOff = Color::from255(200, 0, 0);

// The colour at a point of a drawing at scale 1 on a clear ground.
struct Probe
{
    Ref<Image> image;
    // At scale 1 a point is a pixel, so the whole-number coordinates used by the tests lose
    // nothing in the cast.
    Color at(double x, double y) const { return image->pixel(static_cast<int>(x), static_cast<int>(y)); }
};

// The drawing fills the whole image from its origin, so coordinates in the tests are those of the
// icon itself. The flag picks keys or pads; the colours are the same for both.
Probe drawn(Size size, bool keys, const std::vector<bool>& notes)
{
    return {uiprobe::render(size, 1, [&](GraphicsContext& ctx) {
        if (keys)
            DVPatternSelectIconDrawing::drawKeys(ctx, {{0, 0}, size}, kOn, kOff, notes);
        else
            DVPatternSelectIconDrawing::drawPads(ctx, {{0, 0}, size}, kOn, kOff, notes);
    })};
}

// Counts the calls that reach draw and then lets the real drawing run, so the icon behaves as
// usual while redraws can be measured.
struct CountingIcon : DVPatternSelectIcon
{
    using DVPatternSelectIcon::DVPatternSelectIcon;
    int draws = 0;
    void draw(GraphicsContext& ctx, const Rect& dirty) override
    {
        ++draws;
        DVPatternSelectIcon::draw(ctx, dirty);
    }
};

} // namespace

TEST(DVPatternSelectIconDrawing, PadsOnA27PointIcon)
{
    // a = 5, pitch 6, margins 2: pad i at (2 + 6 * (i % 4), 2 + 6 * (3 - i / 4)), row 0 at the bottom.
    std::vector<bool> notes(16, false);
    // Note 0 falls at (2, 20), note 5 at (8, 14) and note 15 at (20, 2). If the rows ran from the
    // top instead, note 0 would light (2, 2) and the check would fail.
    notes[0] = notes[5] = notes[15] = true;
    const Probe p = drawn({27, 27}, false, notes);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const double x = 2 + 6 * (i % 4), y = 2 + 6 * (3 - i / 4);
        const Color want = notes[static_cast<std::size_t>(i)] ? kOn : kOff;
        EXPECT_TRUE(uiprobe::near(p.at(x, y), want)) << "first pixel";
        // A pad is 5 pixels wide, so it covers x to x + 4, and x + 5 is already the gap or, in the
        // last column, the margin.
        EXPECT_TRUE(uiprobe::near(p.at(x + 4, y + 4), want)) << "last pixel";
        EXPECT_TRUE(uiprobe::near(p.at(x + 5, y + 5), Color::clear())) << "the 1-point gap";
    }
    // These are the margin pixels nearest the pads. The pads and gaps take 4 * 5 + 3 * 1 = 23
    // points, which leaves 2 on each side of the 27.
    EXPECT_TRUE(uiprobe::near(p.at(1, 1), Color::clear()));
    EXPECT_TRUE(uiprobe::near(p.at(25, 25), Color::clear()));
}

TEST(DVPatternSelectIconDrawing, KeysOnA41PointIcon)
{
    // d = 5, a = 11, top 9, g = 6, f = 3: upper row at y 9, lower row at y 21.
    const struct
    {
        // Lower keys sit at multiples of 6 and upper keys 3 points further in. No upper key stands
        // at x 15, between notes 4 and 5, so the upper row jumps from 9 to 21. The last lower key
        // ends at 36 + 5 = 41, the full width of the icon.
        int note;
        double x, y;
    } keys[] = {{0, 0, 21}, {1, 3, 9},   {2, 6, 21}, {3, 9, 9},   {4, 12, 21}, {5, 18, 21},
                {6, 21, 9}, {7, 24, 21}, {8, 27, 9}, {9, 30, 21}, {10, 33, 9}, {11, 36, 21}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.note);
        // Only one note is lit in each pass, so a green pixel proves both the key's place and that
        // this note drives it.
        std::vector<bool> notes(12, false);
        notes[static_cast<std::size_t>(k.note)] = true;
        const Probe p = drawn({41, 41}, true, notes);
        EXPECT_TRUE(uiprobe::near(p.at(k.x, k.y), kOn));
        // The opposite corner of a key that is 5 wide and 11 high.
        EXPECT_TRUE(uiprobe::near(p.at(k.x + 4, k.y + 10), kOn));
    }
    // With every note silent the keys are still painted in the off colour, so a clear pixel means
    // that no key covers it. The upper row takes y 9 to 19 and the lower one y 21 to 31, which
    // leaves 8, 20 and 32 clear. The first lower key ends at x 4 and the second starts at 6.
    const Probe p = drawn({41, 41}, true, std::vector<bool>(12, false));
    EXPECT_TRUE(uiprobe::near(p.at(1, 8), Color::clear())) << "above the upper row";
    EXPECT_TRUE(uiprobe::near(p.at(1, 20), Color::clear())) << "the gap between the rows";
    EXPECT_TRUE(uiprobe::near(p.at(1, 32), Color::clear())) << "below the lower row";
    EXPECT_TRUE(uiprobe::near(p.at(5, 25), Color::clear())) << "the gap between two lower keys";
}

TEST(DVPatternSelectIconDrawing, AShortNoteListCountsTheMissingNotesAsSilent)
{
    // The lists hold none or three of 16 pads, and one of 12 keys. The last cell, note 15 at (20,
    // 2) or note 11 at (36, 21), lies beyond all of them and must still be painted as silent.
    const struct
    {
        bool keys;
        std::vector<bool> notes;
        double x, y; // the last cell
    } cases[] = {{false, {}, 2 + 18, 2}, {false, {true, true, true}, 2 + 18, 2}, {true, {true}, 36, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes.size());
        const Probe p = drawn({c.keys ? 41.0 : 27.0, c.keys ? 41.0 : 27.0}, c.keys, c.notes);
        EXPECT_TRUE(uiprobe::near(p.at(c.x, c.y), kOff));
        // The notes that were given must still count: the first cell, at (2, 20) for pads or (0,
        // 21) for keys, is lit. An empty list has no such note to check.
        if (!c.notes.empty()) {
            EXPECT_TRUE(uiprobe::near(p.at(c.keys ? 0 : 2, c.keys ? 21 : 20), kOn));
        }
    }
}

TEST(DVPatternSelectIcon, RedrawsForANewColourOnlyAndTheAudioBadge)
{
    test::HeadlessHost host;
    auto icon = make<CountingIcon>(Rect(0, 0, 27, 27));
    host.window().addSubview(icon);
    // The colour is set before the first frame, so the drawing that follows already includes it
    // and the count taken next is a settled starting point.
    icon->setColor(Color::from255(0, 150, 255));
    host.frame();
    // The number of first draws is left open; only the change from this value matters below.
    const int before = icon->draws;
    EXPECT_GT(before, 0);
    icon->setColor(Color::from255(0, 150, 255));
    host.frame();
    EXPECT_EQ(icon->draws, before) << "the same colour does not redraw";
    // Silent notes use the group's own colour at a fifth of its opacity.
    EXPECT_TRUE(uiprobe::near(icon->offGroupColor(), Color::from255(0, 150, 255).withAlpha(0.2)));
    icon->setColor(Color::from255(255, 0, 80));
    host.frame();
    EXPECT_EQ(icon->draws, before + 1) << "a new colour redraws with the active state unchanged";

    icon->setGroupMode(DVPatternSelectIcon::kAudio);
    EXPECT_FALSE(icon->recordingImageView().isHidden());
    // The first value alone decides the badge: {true} lights it, {false, true} does not, and an
    // empty list counts as silent.
    icon->updateWithBools({true});
    EXPECT_TRUE(icon->recordingImageView().isHighlighted());
    icon->updateWithBools({false, true});
    EXPECT_FALSE(icon->recordingImageView().isHighlighted());
    icon->updateWithBools({});
    EXPECT_FALSE(icon->recordingImageView().isHighlighted());
    // The group colour was already changed to (255, 0, 80) above, yet an inactive badge stays
    // grey. Only the active state brings the group colour in, and leaving it restores the grey.
    EXPECT_TRUE(uiprobe::near(*icon->recordingImageView().tintColor(), Color::fromWhite(174.0 / 255)));
    icon->setActive(true);
    EXPECT_TRUE(uiprobe::near(*icon->recordingImageView().tintColor(), Color::from255(255, 0, 80)));
    icon->setActive(false);
    EXPECT_TRUE(uiprobe::near(*icon->recordingImageView().tintColor(), Color::fromWhite(174.0 / 255)));
    icon->setGroupMode(DVPatternSelectIcon::kKeys);
    EXPECT_TRUE(icon->recordingImageView().isHidden());
}

TEST(DVPatternSelectButton, EmptySlotsIgnoreSelectionAndFilledSlotsShowIt)
{
    for (const char* profile : {"ipad", "ipadpro", "iphone6"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto slot = make<DVPatternSelectButton>(host.profile(), Rect(0, 0, 60, 50));
        slot->tag = 2;
        host.window().addSubview(slot);
        // The two icon sizes are the ones whose geometry the drawing tests above probe.
        const double k = std::string(profile) == "ipadpro" ? 41 : 27;
        // Centred in the 60 by 50 slot and rounded to whole points, with halves going up: for 27
        // the origin is 16.5, 11.5, rounded to 17, 12; for 41 it is 9.5, 4.5, rounded to 10, 5.
        EXPECT_EQ(slot->icon().frame(), Rect(std::round(30 - k / 2), std::round(25 - k / 2), k, k));
        EXPECT_EQ(slot->selectedBar().frame(), Rect(0, 47, 60, 3));
        // The highlight is placed in the bar's own coordinates: it starts 1 point down in the
        // 3-point bar and fills the rest.
        EXPECT_EQ(slot->selectedBarHighlight().frame(), Rect(0, 1, 60, 2));
        EXPECT_TRUE(slot->selectedBar().isHidden());
        // The badge is read only after a layout pass, which gives it its place inside the icon.
        slot->layoutIfNeeded();
        const Rect badge = slot->icon().recordingImageView().frame();
        EXPECT_EQ(badge.origin,
                  Point(std::floor((k - badge.width()) / 2), std::floor((k - badge.height()) / 2)));

        // The second argument matters to the picture: true shows the add icon, false the duplicate
        // icon.
        slot->setEmpty(true, true);
        EXPECT_EQ(slot->emptyImage().image(), Image::named("add_icon.png"));
        EXPECT_FALSE(slot->emptyImage().isHidden());
        EXPECT_TRUE(slot->patternLabel().isHidden() && slot->icon().isHidden());
        // The selection is kept although nothing shows it. The fill further down depends on this
        // call, as nothing selects the slot again before then.
        slot->setSelected(true);
        EXPECT_TRUE(slot->selectedBar().isHidden()) << "an empty slot shows no selection";
        EXPECT_FALSE(slot->icon().active());
        slot->setEmpty(true, false);
        EXPECT_EQ(slot->emptyImage().image(), Image::named("duplicate_icon.png"));
        // The slot's active state controls dimming and whether it takes touches. It is separate
        // from the icon's active state, which here follows the selection.
        slot->setActive(false);
        EXPECT_EQ(slot->emptyImage().alpha(), 0.5);
        EXPECT_FALSE(slot->isEnabled());
        slot->setActive(true);
        EXPECT_EQ(slot->emptyImage().alpha(), 1);

        // Filling it applies the selection it was given while empty.
        slot->setEmpty(false, false);
        // Labels count from 1 and tags from 0, so tag 2 reads as 3.
        EXPECT_EQ(slot->patternLabel().text(), "3");
        EXPECT_FALSE(slot->selectedBar().isHidden());
        EXPECT_TRUE(slot->icon().active());
        const double size = host.profile().isPad() ? 17 : 15;
        // The selection changes the weight of the label's font, Medium against Light, and leaves
        // its size alone.
        EXPECT_EQ(slot->patternLabel().font(), Font::named("HelveticaNeue-Medium", size));
        slot->setSelected(false);
        EXPECT_TRUE(slot->selectedBar().isHidden());
        EXPECT_EQ(slot->patternLabel().font(), Font::named("HelveticaNeue-Light", size));

        slot->setColor(Color::from255(0, 150, 255));
        EXPECT_EQ(slot->selectedBarHighlight().backgroundColor(), Color::from255(0, 150, 255));
        EXPECT_EQ(slot->icon().groupColor(), Color::from255(0, 150, 255));
        slot->setHighlighted(true);
        // A press darkens the ground from 35 to 18, and the release must put 35 back.
        EXPECT_EQ(slot->backgroundColor(), Color::fromWhite(18.0 / 255));
        slot->setHighlighted(false);
        EXPECT_EQ(slot->backgroundColor(), Color::fromWhite(35.0 / 255));
        slot->setFrame({0, 0, 80, 60});
        // The bar follows the new size: 60 - 3 = 57 for its top, and the whole width of 80.
        slot->refreshLayout();
        EXPECT_EQ(slot->selectedBar().frame(), Rect(0, 57, 80, 3));
    }
}

TEST(DVPatternSelectButton, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        test::HeadlessHost host(DeviceProfile::named(profile));
        std::vector<uiprobe::PageCell> cells;
        // The index is also the value handed to setGroupMode, so the order of the names must match
        // the modes.
        const char* modes[] = {"pads", "keys", "audio"};
        for (int mode = 0; mode < 3; ++mode) {
            for (int tag = 0; tag < 4; ++tag) {
                auto slot = make<DVPatternSelectButton>(host.profile(), Rect(0, 0, 64, 50));
                slot->tag = tag;
                slot->setGroupMode(mode);
                slot->setColor(mode == 1 ? Color::from255(0, 170, 230)
                                         : DVPatternSelectButton::orangeColor());
                std::vector<bool> notes(mode == 1 ? 12 : 16, false);
                // Lights every third note starting at the tag, so each slot gets its own pattern:
                // with 12 keys, tag 1 lights 1, 4, 7 and 10.
                for (std::size_t i = static_cast<std::size_t>(tag); i < notes.size(); i += 3) notes[i] = true;
                // Audio needs just the one value that its badge reads, so the pattern is replaced.
                // Tag 1 is the silent one, which is also the selected slot.
                if (mode == 2) notes = {tag != 1};
                slot->setActiveNotes(notes);
                slot->setActive(true);
                slot->setSelected(tag == 1);
                // Called for every slot, but only the last tag is empty. It keeps its notes and
                // colour, and the page shows the duplicate icon in their place.
                slot->setEmpty(tag == 3, false);
                host.window().addSubview(slot);
                // The caption uses tag + 1 to agree with the number the slot draws.
                cells.push_back({std::string(modes[mode]) + " slot " + std::to_string(tag + 1) +
                                     (tag == 1   ? " selected"
                                      : tag == 3 ? " empty"
                                                 : ""),
                                 host.render(*slot)});
            }
        }
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("pattern-slots-") + profile + ".png",
                                               std::string("Pattern slots, ") + profile, cells, 4)
                         .empty());
    }
}
