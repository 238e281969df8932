/*
 * Gives the store's labels and covers their look and supplies its artwork by name. image() looks
 * first among the drawings it has already made, then in the resources, and last asks draw(), which
 * turns the name into a call of one of the painters. Finished drawings stay in a map that image()
 * shares between calls without a lock, which is why one thread must do all the asking.
 * stretchable() and fileOr() build on image().
 */
#include "Common/Views/Store/DVStoreControls.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "platform/foundation/FileUtils.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/Path.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>

ui::Ref<ui::Label> makeStoreLabel(ui::View& parent, const ui::Font& font, const ui::Color& color)
{
    auto label = ui::make<ui::Label>();
    label->setFont(font);
    label->setTextColor(color);
    label->setBackgroundColor(ui::Color::clear());
    label->setOpaque(false);
    label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    parent.addSubview(label);
    return label;
}

void styleStoreCover(ui::ImageView& cover)
{
    // Aspect fill lets a picture that is not square spill over the frame, so it needs the clipping
    // below: in a 64-point square a 200 by 100 picture is scaled to 128 by 64 and cut to 64.
    cover.setContentMode(ui::ContentMode::ScaleAspectFill);
    cover.setClipsToBounds(true);
    cover.layer().borderColor = ui::Color::black();
    cover.layer().borderWidth = 1;
    cover.layerChanged();
}

std::string upperCased(std::string text)
{
    // std::toupper is undefined for negative values other than EOF, which a signed char gives for
    // bytes above 127; taking the byte as unsigned char avoids that.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

namespace DVStoreArtwork {

namespace {

using ui::Color;
using ui::Path;
using ui::Point;
using ui::Rect;

// The draw function runs before paint() returns, so a painter's lambda may capture its arguments
// by reference, as header() does.
ui::Ref<ui::Image> paint(ui::Size size, const std::function<void(ui::GraphicsContext&)>& draw)
{
    ui::ImageContext ic(size, false);
    draw(ic.context());
    return ic.image();
}

ui::Ref<ui::Image> header(const Color& top, const Color& bottom)
{
    return paint({64, 32}, [&](ui::GraphicsContext& ctx) {
        ctx.drawLinearGradient(ui::Gradient({top, bottom}), {0, 0}, {0, 32}, ui::GradientExtend::Both);
        ctx.setFillColor(Color::black());
        // A black line on the last of the 32 rows closes the strip off from what lies below.
        ctx.fillRect({0, 31, 64, 1});
    });
}

ui::Ref<ui::Image> cover(double side)
{
    return paint({side, side}, [side](ui::GraphicsContext& ctx) {
        ctx.setFillColor(Color::fromWhite(0.16));
        ctx.fillRect({0, 0, side, side});
        ctx.setStrokeColor(Color::fromWhite(0.3));
        // Line and circle scale with the side, so both placeholder sizes look alike: a side of 128
        // gives a circle 51.2 wide, starting at 38.4, with a line of about 5.3.
        ctx.setLineWidth(side / 24);
        ctx.stroke(Path::oval({side * 0.3, side * 0.3, side * 0.4, side * 0.4}));
    });
}

ui::Ref<ui::Image> checkMark()
{
    return paint({20, 20}, [](ui::GraphicsContext& ctx) {
        Path p;
        p.moveTo({3, 10});
        p.lineTo({8, 15});
        p.lineTo({17, 4});
        ctx.setStrokeColor(Color::from255(76, 217, 100));
        ctx.setLineWidth(3);
        ctx.stroke(p);
    });
}

// One half of the round play/pause button: its half disc, its half of the symbol, and the ring's half
// when the progress has passed it.
ui::Ref<ui::Image> buttonHalf(bool pause, bool left, bool withRing, bool touched)
{
    constexpr double kSide = 44;
    return paint({kSide / 2, kSide}, [=](ui::GraphicsContext& ctx) {
        // The button's centre lies on the seam: the right edge (22) of the left image, the left
        // edge (0) of the right one. Side by side the two images form one 44-point disc.
        const double cx = left ? kSide / 2 : 0;
        ctx.setFillColor(Color::fromWhite(touched ? 0.32 : 0.22));
        Path disc;
        disc.addArc({cx, kSide / 2}, kSide / 2 - 3, std::numbers::pi / 2, 3 * std::numbers::pi / 2, left);
        disc.close();
        ctx.fill(disc);
        ctx.setStrokeColor(withRing ? Color::from255(0, 170, 230) : Color::fromWhite(0.35));
        ctx.setLineWidth(2);
        Path ring;
        // The disc ends at radius 19 and this 2-point line covers 19.5 to 21.5, which leaves a
        // thin gap between them and keeps the ring inside the 22-point half.
        ring.addArc({cx, kSide / 2}, kSide / 2 - 1.5, std::numbers::pi / 2, 3 * std::numbers::pi / 2, left);
        ctx.stroke(ring);
        ctx.setFillColor(Color::white());
        if (pause) {
            // Counted across the whole button the bars cover 15 to 19 and 25 to 29, the same
            // distance from the centre at 22.
            ctx.fillRect(left ? Rect{cx - 7, 14, 4, 16} : Rect{cx + 3, 14, 4, 16});
        } else {
            Path tri;
            if (left) {
                // The play triangle is cut at the seam. This piece narrows to the span from y 16
                // to 28, and the right piece starts from the same span and runs to its tip, so a
                // change to one must be matched in the other.
                tri.moveTo({cx - 5, 13});
                tri.lineTo({cx, 16});
                tri.lineTo({cx, 28});
                tri.lineTo({cx - 5, 31});
            } else {
                tri.moveTo({cx, 16});
                tri.lineTo({cx + 9, 22});
                tri.lineTo({cx, 28});
            }
            tri.close();
            ctx.fill(tri);
        }
    });
}

ui::Ref<ui::Image> progressRing()
{
    return paint({44, 44}, [](ui::GraphicsContext& ctx) {
        Path arc;
        // Radius 20.5 plus half of the 3-point line reaches 22, just the edge of the 44-point
        // image.
        arc.addArc({22, 22}, 20.5, -std::numbers::pi / 2, std::numbers::pi / 2, false);
        ctx.setStrokeColor(Color::from255(0, 170, 230));
        ctx.setLineWidth(3);
        ctx.stroke(arc);
    });
}

ui::Ref<ui::Image> draw(std::string_view name)
{
    if (name == "TableViewHeaderBkg" || name == "ExpansionsgGreyHeader")
        return header(Color::fromWhite(0.24), Color::fromWhite(0.17));
    if (name == "TableViewSecondHeaderBkg" || name == "ExpansionsGreyMiddle")
        return header(Color::fromWhite(0.2), Color::fromWhite(0.14));
    if (name == "ExpansionsCell" || name == "ExpansionsImageCell" || name == "StoreActionButton") {
        const bool button = name == "StoreActionButton";
        // Row backgrounds and the action button share this drawing; rows get square corners, the
        // button a radius of 4.
        return paint({16, 16}, [button](ui::GraphicsContext& ctx) {
            ctx.setFillColor(button ? Color::from255(0, 122, 170) : Color::fromWhite(0.11));
            ctx.fill(Path::roundedRect({0, 0, 16, 16}, button ? 4 : 0));
        });
    }
    if (name == "StoreActionButtonDisabled")
        return paint({16, 16}, [](ui::GraphicsContext& ctx) {
            ctx.setFillColor(Color::fromWhite(0.3));
            ctx.fill(Path::roundedRect({0, 0, 16, 16}, 4));
        });
    if (name == "ExpansionsOverviewSmallImagePreloader") return cover(64);
    if (name == "ExpansionsOverviewLargeImagePreloader") return cover(128);
    if (name == "ExpansionsCheckMark") return checkMark();
    if (name == "ProgressRingLeft") return progressRing();
    // (Play|Pause)(Left|Right)[WithRing][Touch]
    std::string_view rest = name;
    const auto take = [&rest](std::string_view part) {
        // substr() shortens the count to what is left, so a name that ends early fails the
        // comparison instead of throwing.
        if (rest.substr(0, part.size()) != part) return false;
        rest.remove_prefix(part.size());
        return true;
    };
    // The parts are taken off the front in a fixed order. "PauseLeftWithRingTouch" sets all four
    // flags and "PlayRight" sets none, while "PlayLeftTouchWithRing" leaves "WithRing" over and
    // gives nullptr.
    const bool pause = take("Pause");
    if (!pause && !take("Play")) return nullptr;
    const bool left = take("Left");
    if (!left && !take("Right")) return nullptr;
    const bool ring = take("WithRing");
    const bool touch = take("Touch");
    // Demanding an empty rest keeps a misspelt name from being drawn as a plain button.
    return rest.empty() ? buttonHalf(pause, left, ring, touch) : nullptr;
}

} // namespace

ui::Ref<ui::Image> image(std::string_view name)
{
    // A file in the resources wins; the names drawn here are never asked of the resources, so they are not
    // taken for missing images.
    static std::map<std::string, ui::Ref<ui::Image>, std::less<>> drawn;
    // std::less<> lets the map be searched with the string_view itself, without building a string
    // for each lookup.
    if (auto it = drawn.find(name); it != drawn.end()) return it->second;
    if (ui::Image::namedExists(name)) return ui::Image::named(name);
    auto made = draw(name);
    // A name that nothing here draws is handed to the resources and not stored, so it is looked up
    // again at the next call.
    if (!made) return ui::Image::named(name);
    // The key is a copy of the name because the view may point into a short-lived string, such as
    // the one PlayPauseButton builds for its halves.
    drawn.emplace(std::string(name), made);
    return made;
}

ui::Ref<ui::Image> stretchable(std::string_view name)
{
    return UIImageDVAdditional::stretchableImageFromImage(image(name));
}

ui::Ref<ui::Image> fileOr(const std::string& path, std::string_view placeholder)
{
    if (!path.empty() && foundation::fileExists(path))
        if (auto file = ui::Image::fromFile(path)) return file;
    return image(placeholder);
}

} // namespace DVStoreArtwork
