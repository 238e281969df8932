/*
 * Generates the factory content on disk: drum and tone samples as audio files, kit and sound
 * documents that refer to them, a metronome tick and a demo project. FactoryLibrary::write empties
 * the library folder, then works through the fixed kit and instrument tables. Samples are
 * synthesised and saved first, which records their lengths in m_frames, and the channel records
 * are built from those lengths afterwards. Samples and documents agree on locations because both
 * use the same path functions. The first failure ends the run with a message in the caller's error
 * string.
 */
#include "tools/factory-gen/FactoryLibrary.h"

#include "Common/AudioIO/AudioFileIO.h"
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/XmlArchive.h"

#include <array>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace factorygen {

namespace {

// How each pad of a kit is named, filed and mixed.
struct PadSpec
{
    const char* name;   // sample name after the kit name: "Breathless Kick"
    const char* folder; // below "Samples/Drums"
    float volume;       // slider position
    float pan;
    bool choke; // the two hats cut each other
};

// Indexed by the value of Drum, so the rows must keep the enum's order: row 3 is ClosedHat. A row
// left out would still compile and leave null names at the end.
constexpr std::array<PadSpec, kDrumCount> kPads = {{
    {"Kick", "Kicks", 0.85f, 0.5f, false},
    {"Snare", "Snares", 0.78f, 0.5f, false},
    {"Clap", "Claps", 0.78f, 0.5f, false},
    {"Closed Hat", "Hats", 0.68f, 0.45f, true},
    {"Open Hat", "Hats", 0.66f, 0.55f, true},
    {"Crash", "Cymbals", 0.62f, 0.4f, false},
    {"Ride", "Cymbals", 0.62f, 0.6f, false},
    {"Low Tom", "Toms", 0.75f, 0.35f, false},
    {"Mid Tom", "Toms", 0.75f, 0.5f, false},
    {"High Tom", "Toms", 0.75f, 0.65f, false},
    {"Rim", "Percussion", 0.7f, 0.5f, false},
    {"Shaker", "Percussion", 0.6f, 0.62f, false},
    {"High Conga", "Percussion", 0.72f, 0.6f, false},
    {"Low Conga", "Percussion", 0.72f, 0.4f, false},
    {"Cowbell", "Percussion", 0.62f, 0.55f, false},
    {"Clave", "Percussion", 0.62f, 0.45f, false},
}};

const PadSpec& padSpec(Drum drum)
{
    return kPads[static_cast<std::size_t>(drum)];
}

// Scientific pitch names with middle C (key 60) as C4.
std::string noteName(int key)
{
    // The key must not be negative, since its remainder is used as an index. Key 60 gives 60 % 12
    // = 0, "C", and 60 / 12 - 1 = 4, so "C4"; key 36 gives "C2".
    static constexpr std::array<const char*, 12> kNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                           "F#", "G",  "G#", "A",  "A#", "B"};
    return std::string(kNames[static_cast<std::size_t>(key % 12)]) + std::to_string(key / 12 - 1);
}

// Widens byte by byte, which fits ASCII alone: a multi-byte UTF-8 character would come out as
// several separate characters.
std::wstring wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// Drops folders and extension to get a display name: a path ending in "Kicks/Breathless Kick.wav"
// becomes "Breathless Kick".
std::string stem(const std::string& relPath)
{
    return fs::path(relPath).stem().string();
}

// A std::string rather than a char pointer, so the path functions can join literals to it with +.
const std::string kLib = kLibraryFolder;

} // namespace

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid. The inner braces follow the field order of KitCharacter: Warehouse has tune
// 0.9, length 1.25, drive 0.45, bright 0.85 and seed 2.
const std::vector<KitSpec>& factoryKits()
{
    static const std::vector<KitSpec> kits = {
        {"Breathless", "House", {1.0, 1.0, 0.1f, 1.0, 1}},
        {"Warehouse", "Techno", {0.9, 1.25, 0.45f, 0.85, 2}},
        {"Dusty", "Hip Hop", {0.85, 0.85, 0.25f, 0.7, 3}},
        {"Circuit", "Electro", {1.15, 0.75, 0.2f, 1.2, 4}},
    };
    return kits;
}

const std::vector<InstrumentSpec>& factoryInstruments()
{
    static const std::vector<InstrumentSpec> instruments = {
        {"Breath Bass", "Bass", Tone::BreathBass, {36}, true},
        {"Rubber Bass", "Bass", Tone::RubberBass, {36}, true},
        {"Velvet Keys", "Keys", Tone::VelvetKeys, {48, 60, 72}, false},
        {"Club Stab", "Keys", Tone::ClubStab, {48, 60}, false},
        {"Air Pad", "Pads", Tone::AirPad, {48, 60}, false},
    };
    return instruments;
}

// Matches the whole name, case included. An unknown name throws instead of falling back to some
// other kit.
const KitSpec& kitNamed(const std::string& name)
{
    for (const KitSpec& k : factoryKits())
        if (name == k.name) return k;
    throw std::invalid_argument("no factory kit " + name);
}

const InstrumentSpec& instrumentNamed(const std::string& name)
{
    for (const InstrumentSpec& i : factoryInstruments())
        if (name == i.name) return i;
    throw std::invalid_argument("no factory instrument " + name);
}

std::string kitPath(const KitSpec& kit)
{
    // The ingest cuts a kit folder's name at " Kit": this kit files under Kits > genre > name.
    return kLib + "/Kits/" + kit.genre + "/" + kit.name + " Kit/" + kit.name + ".dvlgrp";
}

std::string instrumentPath(const InstrumentSpec& instrument)
{
    return kLib + "/Instruments/" + instrument.category + "/" + instrument.name + ".dvlsnd";
}

// The pad name keeps files apart where pads share a folder: both hats go to "Hats", as "Breathless
// Closed Hat.wav" and "Breathless Open Hat.wav".
std::string drumSamplePath(const KitSpec& kit, Drum drum)
{
    const PadSpec& pad = padSpec(drum);
    return kLib + "/Samples/Drums/" + pad.folder + "/" + kit.name + " " + pad.name + ".wav";
}

// The note name keeps the samples of one instrument apart: Velvet Keys with roots 48, 60 and 72
// gets files ending in C3, C4 and C5.
std::string toneSamplePath(const InstrumentSpec& instrument, int root)
{
    return kLib + "/Samples/Synth/" + instrument.category + "/" + instrument.name + " " + noteName(root) +
           ".wav";
}

KV::DVIO2::Zone FactoryLibrary::zoneFor(const std::string& relPath) const
{
    KV::DVIO2::Zone z;
    z.name = wide(stem(relPath));
    z.filename = wide(relPath);
    z.samrate = static_cast<int>(kSampleRate);
    // The path must be spelled as it was passed to writeSample. For a sample this object has not
    // written, at() throws std::out_of_range, where operator[] would quietly give a length of 0.
    z.frames = m_frames.at(relPath);
    z.end = z.frames;
    return z;
}

KV::DVIO2::Channel FactoryLibrary::padChannel(const KitSpec& kit, Drum drum) const
{
    const PadSpec& pad = padSpec(drum);
    const std::string sample = drumSamplePath(kit, drum);
    KV::DVIO2::Channel c;
    c.name = wide(stem(sample));
    c.path = wide(sample);
    c.velocity = 100;
    c.volume = pad.volume;
    c.pan = pad.pan;
    // Both hats store the same value here, which puts them in one group; the other pads store
    // false.
    c.chokegroup = pad.choke;
    c.zone.push_back(zoneFor(sample));
    return c;
}

// Builds one zone per root, and the zones together cover keys 0 to 127 without gap or overlap. The
// roots must be in ascending order for that to hold.
KV::DVIO2::Channel FactoryLibrary::keysChannel(const InstrumentSpec& instrument) const
{
    KV::DVIO2::Channel c;
    c.name = wide(instrument.name);
    c.path = wide(instrumentPath(instrument));
    c.velocity = 100;
    c.oneshot = false; // keys sound while held
    if (instrument.mono) {
        c.voicesetting = 0;
        c.glide = 0.0f; // mono without legato
    }
    const std::vector<int>& roots = instrument.roots;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        KV::DVIO2::Zone z = zoneFor(toneSamplePath(instrument, roots[i]));
        z.rootkey = roots[i];
        // Neighbours share the same rounded-down midpoint: the lower zone ends on it and the upper
        // one starts a key above. Roots 48, 60 and 72 give 0 to 54, 55 to 66 and 67 to 127.
        z.lowkey = i == 0 ? 0 : (roots[i - 1] + roots[i]) / 2 + 1;
        z.highkey = i + 1 == roots.size() ? 127 : (roots[i] + roots[i + 1]) / 2;
        c.zone.push_back(z);
    }
    return c;
}

bool FactoryLibrary::writeSample(const std::string& relPath, const Signal& signal, std::string* error)
{
    const fs::path path = m_root / relPath;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const std::vector<std::int16_t> pcm = toPcm16(signal);
    AudioFileIO io;
    // A folder that could not be made is reported here too, with the same message as a failed
    // write.
    if (ec || !io.writeFile(path.string(), pcm.data(), static_cast<int>(signal.frames()),
                            signal.stereo() ? 2 : 1)) {
        *error = "cannot write " + path.string();
        return false;
    }
    // Recorded only after the file is written, so an entry in m_frames stands for a sample that
    // zoneFor may refer to.
    m_frames[relPath] = static_cast<int>(signal.frames());
    return true;
}

namespace {

// A kit or sound document: "usersettings", then the channels under the given element name.
bool writeChannelDocument(const fs::path& path, int colour, const char* element,
                          std::vector<KV::DVIO2::Channel>& channels, std::string* error)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    XmlArchive archive;
    bool ok = !ec && archive.OpenWriteFile(path.string());
    {
        // The block ends the lifetime of the settings child before the first channel element is
        // opened.
        KV::DVIO2::UserSettings settings;
        settings.colorindex = colour;
        XmlArchive child = archive.OpenChildElement("usersettings");
        settings.Serialize(child, 0);
    }
    for (KV::DVIO2::Channel& c : channels) {
        XmlArchive child = archive.OpenChildElement(element);
        c.Serialize(child, 0);
    }
    // CloseFile stands first so that && cannot skip it after a failed open, and a failure while
    // closing still makes the result false.
    ok = archive.CloseFile() && ok;
    if (!ok) *error = "cannot write " + path.string();
    return ok;
}

} // namespace

bool FactoryLibrary::writeKit(const KitSpec& kit, std::string* error)
{
    std::vector<KV::DVIO2::Channel> pads;
    for (int d = 0; d < kDrumCount; ++d) {
        const Drum drum = static_cast<Drum>(d);
        // The sample has to be written before padChannel is called, because the pad's zone looks
        // up its length. Counting through the enum values also stores the channels in pad order.
        if (!writeSample(drumSamplePath(kit, drum), synthDrum(drum, kit.character), error)) return false;
        pads.push_back(padChannel(kit, drum));
    }
    return writeChannelDocument(m_root / kitPath(kit), 1, "padchan", pads, error);
}

bool FactoryLibrary::writeInstrument(const InstrumentSpec& instrument, std::string* error)
{
    // keysChannel builds the zones of all roots in one go, so every root's sample must be on disk
    // before it runs.
    for (int root : instrument.roots)
        if (!writeSample(toneSamplePath(instrument, root), synthTone(instrument.tone, root), error))
            return false;
    std::vector<KV::DVIO2::Channel> keys{keysChannel(instrument)};
    return writeChannelDocument(m_root / instrumentPath(instrument), 3, "keychan", keys, error);
}

bool FactoryLibrary::writeProject(const std::string& relPath, const KV::DVIO2::Project& project,
                                  std::string* error)
{
    const fs::path path = m_root / relPath;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    XmlArchive archive;
    bool ok = !ec && archive.OpenWriteFile(path.string());
    KV::DVIO2::Project copy = project; // Serialize is shared with reading, so it takes a mutable record
    copy.Serialize(archive, 0);
    ok = archive.CloseFile() && ok;
    if (!ok) *error = "cannot write " + path.string();
    return ok;
}

bool FactoryLibrary::write(std::string* error)
{
    std::error_code ec;
    // A missing folder is no error for remove_all, so a first run passes. Files beside the library
    // folder are kept.
    fs::remove_all(m_root / kLibraryFolder, ec);
    if (ec) {
        *error = "cannot empty " + (m_root / kLibraryFolder).string() + ": " + ec.message();
        return false;
    }
    for (const KitSpec& kit : factoryKits())
        if (!writeKit(kit, error)) return false;
    for (const InstrumentSpec& instrument : factoryInstruments())
        if (!writeInstrument(instrument, error)) return false;
    // The tick goes into the resources folder itself, outside the folder emptied above, so a later
    // run overwrites it in place.
    if (!writeSample(kMetronomeFile, synthTone(Tone::Tick, 60), error)) return false;
    // Comes last, when m_frames holds the length of every kit and instrument sample, so
    // demoProject can ask the library for any of their channels.
    return writeProject(kDemoProjectPath, demoProject(*this), error);
}

} // namespace factorygen
