#pragma once

#include "io/src/dataClasses/Channel.h"
#include "tools/factory-gen/DrumSynth.h"
#include "tools/factory-gen/ToneSynth.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace KV::DVIO2 {
struct Project;
}

// The factory library we ship: synthesised samples, the kits and instruments that play them and the demo
// project, laid out below the resources folder as the content scanner and the library ingest expect
// ("Drumvale 2 Library" with "Samples", "Kits", "Instruments", "Projects"; genres from folder names).
namespace factorygen {

inline constexpr const char* kLibraryFolder = "Drumvale 2 Library";
inline constexpr const char* kDemoProjectPath = "Drumvale 2 Library/Projects/Club - Breathless.dvlprj";
inline constexpr const char* kMetronomeFile = "MetronomeTick.wav";

struct KitSpec
{
    const char* name;  // "Breathless": file "Breathless.dvlgrp" in folder "Breathless Kit"
    const char* genre; // folder below "Kits"
    KitCharacter character;
};

struct InstrumentSpec
{
    const char* name;
    const char* category; // folder below "Instruments", and below "Samples/Synth"
    Tone tone;
    std::vector<int> roots; // one zone per root key, the key range split halfway between roots
    bool mono;              // bass lines: one note at a time, no glide
};

const std::vector<KitSpec>& factoryKits();
const std::vector<InstrumentSpec>& factoryInstruments();
const KitSpec& kitNamed(const std::string& name);
const InstrumentSpec& instrumentNamed(const std::string& name);

// Paths relative to the resources folder, which are also the content-relative paths documents store.
std::string kitPath(const KitSpec& kit);
std::string instrumentPath(const InstrumentSpec& instrument);
std::string drumSamplePath(const KitSpec& kit, Drum drum);
std::string toneSamplePath(const InstrumentSpec& instrument, int root);

class FactoryLibrary
{
public:
    explicit FactoryLibrary(std::filesystem::path resources) : m_root(std::move(resources)) {}

    // Writes the whole library below the resources folder, replacing an older "Drumvale 2 Library"
    // there. False with a message when a file cannot be written.
    bool write(std::string* error);

    // The channel records of one pad of a kit and of an instrument's keys, as a kit or sound document
    // holds them; valid once the samples are written (zones carry the sample lengths).
    KV::DVIO2::Channel padChannel(const KitSpec& kit, Drum drum) const;
    KV::DVIO2::Channel keysChannel(const InstrumentSpec& instrument) const;

private:
    bool writeSample(const std::string& relPath, const Signal& signal, std::string* error);
    bool writeKit(const KitSpec& kit, std::string* error);
    bool writeInstrument(const InstrumentSpec& instrument, std::string* error);
    bool writeProject(const std::string& relPath, const KV::DVIO2::Project& project, std::string* error);
    KV::DVIO2::Zone zoneFor(const std::string& relPath) const;

    std::filesystem::path m_root;
    std::map<std::string, int> m_frames; // relative path -> frames of every sample written
};

// The demo song "Club - Breathless", built on the library's kits and instruments.
KV::DVIO2::Project demoProject(const FactoryLibrary& library);

// Brings `to` in line with what the generator wrote in `from`: files that differ are replaced (through a
// temporary and a rename, so a reader never sees half a file), identical files are left untouched, and
// in each folder `from` has (the library, the feature page folders) the files of `to` that `from` does
// not have are removed; the rest of `to` is left alone. False with a message on failure.
bool syncLibrary(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error);

} // namespace factorygen
