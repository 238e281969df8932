/*
 * Writes the HTML page and PNG icon of each feature into one folder per device class.
 * writeFeaturePages drives the work: for each device it recreates the folder, then goes through
 * the page table, building each page from the feature's texts and the device's type sizes, and
 * each icon from the feature's index and the device's icon size. The PNG is put together in memory
 * from a generated pixel buffer, with zlib supplying compression and checksums. A feature's
 * position in the table decides both its file number and its icon colour.
 */
#include "tools/factory-gen/FeaturePages.h"

#include "platform/foundation/TextUtils.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace factorygen {

namespace {

// Colour without alpha; the icon code sets every pixel opaque itself.
struct Rgb
{
    std::uint8_t r, g, b;
};

// The icons cycle through these colours in list order.
constexpr std::array<Rgb, 6> kIconColours = {{
    {230, 80, 60},
    {240, 160, 40},
    {90, 190, 90},
    {60, 150, 230},
    {160, 100, 220},
    {220, 90, 160},
}};

constexpr int kIconFrame = 2; // white frame width in pixels, the same on every device

// PNG stores its integers with the highest byte first, whatever the machine's own order. The
// shifts 24, 16, 8 and 0 turn 300 into the bytes 0, 0, 1, 44.
void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Appends one PNG chunk: data length, four-letter type, data, checksum. Taking the type as an
// array of five chars makes the compiler reject a literal that is not four letters plus its
// terminator.
void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data)
{
    // The length counts the data alone, without type or checksum.
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // Kept as an offset, not a pointer, because the inserts below may move the vector's storage.
    const std::size_t typeAt = out.size();
    // Stops after four characters, leaving the literal's terminating zero out of the file.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers type and data but not the length field, hence the start at typeAt and
    // the 4 added to the size.
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    putBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Replaces the content of an existing file. The folder must already exist, as the stream does not
// create it.
bool writeBytes(const fs::path& path, const void* data, std::size_t size, std::string* error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    // One test after close is enough: a failed open or write leaves the stream in a failed state,
    // and close adds any error from flushing the last buffered bytes.
    if (!out) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

} // namespace

// Inserting or removing an entry in the middle changes the file number and icon colour of those
// after it, so the plist has to change along with it.
const std::vector<FeaturePage>& featurePages()
{
    // In the order of resources/newfeatures.plist: entry N shows FeatureNN.
    static const std::vector<FeaturePage> pages = {
        {"Step sequencing", "Switch a pad group to step mode and set steps in the grid",
         "Turn on step mode from the pads page, then tap cells of the step grid to set or clear notes."},
        {"Step grid and pads", "Flip between the step grid and the pads",
         "Toggle the step view, pick a pad while in step mode, and toggle back to play the pads again."},
        {"Record a pattern", "Pick a pattern, set its length and play into it",
         "Choose a pattern in the pattern menu, then set its length or record pads and keys into it."},
        {"Build scenes", "Add scenes to the timeline and give them patterns",
         "Add or duplicate a scene in the scene timeline, then choose a pattern for it."},
        {"Remove a scene", "Delete a scene you no longer need", "Delete a scene from the scene timeline."},
        {"Reorder scenes", "Drag scenes into a new order",
         "Hold a scene in the timeline and drag it to its new place."},
        {"Loop the song", "Repeat the scene timeline", "Press the loop button of the scene timeline."},
        {"Group colours", "Give each pad group its own colour",
         "Open the mode menu of a group and choose a colour."},
        {"Pad colours", "Colour single pads",
         "Open the pad colour panel and choose a colour for the selected pad."},
        {"Play in a scale", "Keep the keyboard in key",
         "Choose a scale for the keys, then play the keyboard."},
        {"Chords", "Play full chords with one finger", "Choose a chord mode for the keys, then play a key."},
        {"Arpeggiator", "Turn held notes into patterns",
         "Change the arpeggiator's rate, mode or octaves, then play keys with the arpeggiator on."},
        {"Pad shortcuts", "Reach a pad's settings quickly", "Open the shortcut view of a pad."},
        {"Velocity by pressure", "Play louder by pressing harder",
         "Set the pads' pressure mode to velocity, then press a pad firmly."},
        {"Note repeat by pressure", "Repeat notes while you press",
         "Set the pads' pressure mode to note repeat, then press a pad firmly."},
        {"Quick actions", "Start recording or a new project at launch",
         "Start Drumvale with --quick-action record-sample or --quick-action new-project to go straight to "
         "sampling or to an empty project."},
        {"Your projects", "Open projects you saved",
         "Choose one of your own projects in the project browser."},
        {"Reverse samples", "Play a sample backwards",
         "Switch on reverse in sample edit, then play the pad."},
        {"Copy audio", "Put audio on the audio clipboard", "Copy audio to the audio clipboard."},
        {"Paste audio", "Bring clipboard audio into a pad",
         "Open the audio clipboard paste screen from the sound browser."},
        {"Share audio", "Send a mixdown to other programs",
         "Open the audio share sheet from the export menu."},
        {"Tempo sync", "Play in time with other devices", "Press the Link button in the tempo panel."},
        {"Share projects", "Send a whole project", "Open the project share sheet from the export menu."},
        {"Edit scenes", "Duplicate, delete and rename scenes",
         "Duplicate a scene, delete a scene and double-tap a scene in the timeline."},
    };
    return pages;
}

// The numbers are icon edge, body font and title font in pixels: FeaturesIPad gets icons of 60 by
// 60, body text of 17 and titles of 23.
const std::vector<FeatureDevice>& featureDevices()
{
    static const std::vector<FeatureDevice> devices = {
        {"FeaturesIPhone", 40, 15, 21},
        {"FeaturesIPad", 60, 17, 23},
        {"FeaturesIPadPro", 80, 20, 26},
    };
    return devices;
}

std::string featureStem(std::size_t index)
{
    // Sixteen bytes hold "Feature", up to eight digits and the terminator. Numbers from 100 on
    // simply grow past the two padded digits.
    char stem[16];
    std::snprintf(stem, sizeof stem, "Feature%02zu", index + 1);
    return stem;
}

// Puts the texts and the device's font sizes into a fixed page with its styles inline, so it needs
// no stylesheet file.
std::string featurePageHtml(const FeaturePage& page, const FeatureDevice& device)
{
    // The table holds plain text, so it is escaped before it goes into markup. The title is
    // escaped once and used twice, in the head and as the heading.
    const std::string title = foundation::markupEscaped(page.title, true);
    std::string html =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
        "</title>\n<style>\nbody { background: #1e1e1e; color: #e6e6e6; font-family: sans-serif; "
        "font-size: " +
        std::to_string(device.bodyFontPx) +
        "px; margin: 16px; }\nh1 { font-size: " + std::to_string(device.titleFontPx) +
        "px; margin: 0 0 8px 0; }\np.sub { color: #a0a0a0; margin: 0 0 12px 0; }\n</style>\n"
        "</head>\n<body>\n<h1>" +
        title + "</h1>\n<p class=\"sub\">" + foundation::markupEscaped(page.subtitle, true) + "</p>\n<p>" +
        foundation::markupEscaped(page.body, true) + "</p>\n</body>\n</html>\n";
    return html;
}

// Draws the pixels, compresses them and wraps them in PNG chunks. The size must be positive; at 4
// or less the frame covers the whole tile. An empty result means that compression failed.
std::vector<std::uint8_t> featureIconPng(std::size_t index, int size)
{
    // The remainder wraps round the six colours, so index 6 gets the same colour as index 0.
    const Rgb fill = kIconColours[index % kIconColours.size()];
    // Each row is one filter byte followed by four bytes per pixel: 161 bytes for a 40 pixel icon,
    // 6440 for the whole image.
    const std::size_t stride = 1 + 4 * static_cast<std::size_t>(size);
    std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(size), 0); // filter byte 0: none
    for (int y = 0; y < size; ++y) {
        // The added 1 steps over the filter byte, which keeps the 0 it was filled with.
        std::uint8_t* row = rows.data() + stride * static_cast<std::size_t>(y) + 1;
        for (int x = 0; x < size; ++x, row += 4) {
            // With size 40 the frame takes columns and rows 0, 1, 38 and 39.
            const bool frame =
                x < kIconFrame || y < kIconFrame || x >= size - kIconFrame || y >= size - kIconFrame;
            row[0] = frame ? 255 : fill.r;
            row[1] = frame ? 255 : fill.g;
            row[2] = frame ? 255 : fill.b;
            row[3] = 255;
        }
    }
    // The buffer is sized for the worst case up front. compress2 then replaces packedSize with the
    // length really used, and the resize below cuts off the unused tail, which must not end up in
    // the image data.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK)
        return {};
    packed.resize(packedSize);

    // The header data is 13 bytes: width and height at four bytes each, equal because the icon is
    // square, then the five format bytes.
    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(size));
    putBigEndian(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(),
                  {8, 6, 0, 0, 0}); // 8 bits per channel, RGBA, deflate, no filter, no interlace

    // The fixed PNG signature has to precede the chunks, and the chunks have to keep this order:
    // header, image data, end marker. The end marker carries no data, so its length is 0.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

// Stops at the first failure, leaving the folders finished so far in place. Missing parent folders
// are created along the way.
bool writeFeaturePages(const fs::path& root, std::string* error)
{
    for (const FeatureDevice& device : featureDevices()) {
        const fs::path folder = root / device.folder;
        std::error_code ec;
        fs::remove_all(folder, ec);
        // Runs only if the removal worked, since create_directories would otherwise overwrite the
        // error in ec.
        if (!ec) fs::create_directories(folder, ec);
        if (ec) {
            *error = "cannot make " + folder.string() + ": " + ec.message();
            return false;
        }
        for (std::size_t i = 0; i < featurePages().size(); ++i) {
            const std::string html = featurePageHtml(featurePages()[i], device);
            const std::vector<std::uint8_t> png = featureIconPng(i, device.iconSize);
            // The empty vector is featureIconPng's failure signal; it is caught here, before
            // either file of this feature is written.
            if (png.empty()) {
                *error = "cannot compress the icon " + featureStem(i);
                return false;
            }
            // If the page fails, || skips the icon, so the message names the file that failed
            // first.
            if (!writeBytes(folder / (featureStem(i) + ".html"), html.data(), html.size(), error) ||
                !writeBytes(folder / (featureStem(i) + ".png"), png.data(), png.size(), error))
                return false;
        }
    }
    return true;
}

} // namespace factorygen
