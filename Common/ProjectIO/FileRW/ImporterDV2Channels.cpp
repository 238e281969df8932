// The channel side of the document reader: samples into channels, kits and sounds into groups, and the
// partial project reads used around pack installs and project deletion.
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "Common/ProjectIO/FileRW/UnreadChannels.h"

#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/ChannelClasses/ZoneInfo.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/AudioIO/AudioHelper.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/FileRW/DocumentPaths.h"
#include "Common/ProjectIO/FileRW/DocumentValues.h"
#include "Common/ProjectIO/FileRW/ImportHelpers.h"
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/StringHelper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"

#include <cstdio>

using KV::DVIO::StringHelper;
using namespace documentvalues;

using importhelpers::utf8;

namespace {

// The zone's key or velocity range within 0..127 with min <= max; a range that makes no sense is the
// whole range.
void range(int lo, int hi, std::uint16_t& outLo, std::uint16_t& outHi)
{
    // One bad end discards both: 40 to 80 is kept, but 80 to 40 and -1 to 60 each become 0 to 127.
    if (!within(lo, 0, 127) || !within(hi, 0, 127) || lo > hi) lo = 0, hi = 127;
    outLo = static_cast<std::uint16_t>(lo);
    outHi = static_cast<std::uint16_t>(hi);
}

} // namespace

// Notes which pack a sample would come from, by product id when the database can tell and
// otherwise by a title taken from the path. Nothing is shown to the user here; the recorder just
// collects.
void ImporterDV2::recordMissingSample(const std::string& r)
{
    data::Context* c = context();
    if (c != nullptr) {
        const std::vector<CDSample*> all = CDSample::allSamplesForRelativePath(r, *c);
        // Only a single match settles the pack. With several samples at the same path, or with a
        // pack already marked installed, the title from the path is used instead.
        if (all.size() == 1) {
            CDExpansion* pack = all.front()->cdexpansion();
            if (pack != nullptr && !pack->installed()) {
                m_recorder.recordMissingExpansionId(pack->product_id());
                return;
            }
        }
    }
    const std::vector<std::string> parts = foundation::pathComponents(r);
    // The title is the first folder, and at least three parts are needed: "Pack/Kits/kick.wav"
    // gives "Pack", while "Pack/kick.wav" records nothing. A leading "/" counts as a part of its
    // own and is stepped over.
    if (parts.size() > 2) m_recorder.recordMissingExpansionTitle(parts[0] == "/" ? parts[1] : parts[0]);
}

// Loads one sample and appends it to the channel as a zone. The zone is created last, after the
// file has been read and the ranges are set, so a failure adds no zone to the channel.
bool ImporterDV2::importZone(const KV::DVIO2::Zone& z, MidiChannel& m)
{
    const std::string r = utf8(z.filename);
    if (!documentpaths::isSafeRelativePath(r)) {
        foundation::logMessage("importZone refused the sample path %s", r.c_str());
        return false;
    }
    std::string path;
    // The pool knows a sample by its database URI. The relative path is merely the starting value,
    // since without a database entry no file path is found and the pool is not asked.
    std::string identifier = r;
    if (data::Context* c = context()) {
        if (CDSample* sample = CDSample::sampleForRelativePath(r, *c)) {
            path = sample->absolutePath();
            identifier = sample->uriRepresentation();
        }
    }
    if (path.empty()) foundation::logMessage("importZone failed to resolve sample for relpath %s", r.c_str());
    // Tested before a pool slot is requested, so that no slot is taken for a zone the channel
    // cannot hold.
    if (m.getZoneCount() >= MidiChannel::kMaxZones) return false;

    SampleData* slot = nullptr;
    bool loaded = false;
    if (!path.empty()) {
        slot = m.getSamplePool().getSampleData(identifier, nullptr);
        // Leaves without recording a missing pack, because the sample was found and installing
        // something would not help.
        if (slot == nullptr) return false; // the pool is full
        AudioFileIO reader;
        loaded = reader.readFile(path, slot, identifier); // gives the slot back on failure
    }
    if (!loaded) {
        recordMissingSample(r);
        return false;
    }

    // Positions within the file, loops within the play range, rate and pitch playable.
    const auto length = static_cast<std::int64_t>(slot->getLength());
    if (within(z.samrate, 1000, 384000)) slot->setSampleRate(static_cast<float>(z.samrate));
    // With a length of 1000, an end of 0 or 1500 becomes 1000 and a start of 1200 becomes 0. A
    // loop from 800 to 1500 then keeps its start and gets a length of 200, the room left before
    // the end.
    const std::int64_t end = z.end > 0 && z.end <= length ? z.end : length;
    const std::int64_t start = z.start >= 0 && z.start < end ? z.start : 0;
    const std::int64_t loopStart = std::clamp<std::int64_t>(z.loopstart, 0, end);
    // The subtraction is done in 64 bits so that extreme stored values cannot overflow. A loop end
    // before the loop start gives a negative difference, which becomes a length of 0.
    const std::int64_t loopLength =
        std::clamp<std::int64_t>(std::int64_t{z.loopend} - z.loopstart, 0, end - loopStart);
    slot->setSampleStart(static_cast<std::uint32_t>(start));
    slot->setSampleEnd(static_cast<std::uint32_t>(end));
    slot->setLoopStart(static_cast<std::uint32_t>(loopStart));
    slot->setLoopLength(static_cast<float>(loopLength));
    std::uint16_t lo = 0, hi = 127;
    range(z.lowvel, z.highvel, lo, hi);
    slot->setVelMin(lo);
    slot->setVelMax(hi);
    slot->setRootKey(static_cast<std::uint16_t>(orFallback(z.rootkey, 0, 127, 60)));
    range(z.lowkey, z.highkey, lo, hi);
    slot->setNoteMin(lo);
    slot->setNoteMax(hi);
    // The slot counts pitch from 60 as neutral: a tune of 0 becomes 60, and the limits -60 and 67
    // become 0 and 127.
    slot->setPitch(clampFinite(z.tune, -60.0f, 67.0f, 0.0f) + 60.0f);
    // Has to follow the setters above, because the channel's sample data is made from the slot's
    // values as they stand at this point.
    m.appendAUSampleData(AudioEngine::tSampleData::fromSampleData(*slot, slot->getLength()));

    ZoneInfo* zone = m.getNewZone();
    zone->setSampleData(slot);
    zone->setObjectURI(identifier);
    zone->setRelativePath(r);
    zone->setName(utf8(z.name));
    // Keeps the longest zone of the channel in frames of the whole file, not of the trimmed play
    // range, capped at 2147483647 to fit an int.
    m_iEstimatedLength =
        std::max(m_iEstimatedLength, static_cast<int>(std::min<std::int64_t>(length, 0x7fffffff)));
    return true;
}

std::string ImporterDV2::relativePathForMidiChannel(const MidiChannel& m)
{
    return m.getRelativePath();
}

// Fills a channel all or nothing: if one zone fails, the channel is cleared and none of the
// settings below are applied. Callers set m_iEstimatedLength to 0 beforehand, or the length of an
// earlier channel carries over.
bool ImporterDV2::importMidi(const KV::DVIO2::Channel& channel, MidiChannel& m)
{
    // A channel is filled from scratch: zones of an earlier sound never mix with the document's.
    if (m.getZoneCount() > 0 || m.getLoadState() != MidiChannel::kEmpty) m.clearChannel(false);
    // A record kept from an earlier failed load would otherwise outlive it, and a save would write
    // that old channel in place of the new content.
    unreadchannels::forget(m);
    // An empty channel is a success but stays in the empty state, so a caller that needs a
    // playable sound must check the load state as well as the result.
    if (channel.zone.empty()) {
        m.setLoadState(MidiChannel::kEmpty);
        m.publishSamples();
        return true;
    }
    for (const KV::DVIO2::Zone& zone : channel.zone) {
        if (!importZone(zone, m)) {
            m.clearChannel(true);
            unreadchannels::remember(m, channel); // a save writes it back as read
            return false;
        }
    }
    if (m.getZoneCount() == 0) {
        foundation::logMessage("Error: loading Zones failed. MidiChannel: %p", static_cast<void*>(&m));
        return false;
    }
    m.setLoadState(MidiChannel::kLoaded);
    m.publishSamples();

    m.setName(utf8(channel.name));
    const std::string path = utf8(channel.path);
    CDInstrument* instrument = nullptr;
    CDSample* sample = nullptr;
    if (data::Context* c = context()) {
        if (documentpaths::isSafeRelativePath(path))
            instrument = CDInstrument::instrumentForRelativePath(path, *c);
        if (instrument == nullptr) {
            // The path names an instrument or, failing that, a sample. With no path stored, the
            // first zone's sample is used; zone 0 exists because the count was checked above.
            const std::string samplePath = path.empty() ? m.getZone(0)->getRelativePath() : path;
            if (documentpaths::isSafeRelativePath(samplePath))
                sample = CDSample::sampleForRelativePath(samplePath, *c);
        }
    }
    m.setInstrument(instrument);
    m.setSample(sample);

    m.setNoteOn(false, MidiChannel::kNoTag, -1, -1, false);
    m.setMute(channel.mute);
    // When the selected note is retained, the document's note and, further down, its octave are
    // both left out, so the channel stays where the user had it.
    if (!m_bRetainSelectedNote) m.setNote(orFallback(channel.note, 0, 127, 60));
    m.setVelocity(std::clamp(channel.velocity, 0, engine::kMaxVelocity));
    m.setPanning(clampFinite(channel.pan, 0.0f, 1.0f, 0.5f));
    m.setVolume(AudioHelper::convertSliderToVolume(clampFinite(channel.volume, 0.0f, 1.0f, 0.8f)));
    m.setPitch(clampFinite(channel.pitch, -24.0f, 24.0f, 0.0f));
    m.setOneshot(channel.oneshot);
    m.setReversed(channel.reverse, false);
    m.setChokeGroup(channel.chokegroup);
    const float glide = clampFinite(channel.glide, 0.0f, 1.0f, 0.5f);
    m.setGlide(glide);
    m.setArp(channel.arp);
    // Stored octaves 3 to 11 become 0 to 8. Any other value leaves the channel's octave as it is.
    if (!m_bRetainSelectedNote && within(channel.octavestate, 3, 11)) m.setOctave(channel.octavestate - 3);
    // Voice settings 0 and 1 are both mono, and glide decides on legato: setting 1 with glide 0 is
    // mono without legato, with glide 0.5 mono with legato. Setting 2 is poly, and legato stays
    // off whatever the glide. The must-be-poly switch overrides the document.
    const bool mono = !m_bInstrumentMustBePoly && (channel.voicesetting == 0 || channel.voicesetting == 1);
    m.setMono(mono);
    m.setLegato(mono && glide >= 0.001f);

    std::vector<std::string> history;
    for (const std::string& entry : channel.samhist)
        if (documentpaths::isSafeRelativePath(entry)) history.push_back(entry);
    SamplingHistory& samplings = m.getSamplingHistory();
    samplings.clearSamplingHistory();
    samplings.setSamplingHistory(history);
    const std::string current = relativePathForMidiChannel(m);
    // The position counts in the filtered list, not in the document's: if the first of three
    // entries was refused and the third is the current sample, the position is 1. The first match
    // wins when an entry occurs twice.
    for (std::size_t i = 0; i < history.size(); ++i)
        if (history[i] == current) {
            samplings.setSamplingPos(static_cast<int>(i));
            break;
        }
    m.setRealLength(m_iEstimatedLength);
    return true;
}

bool ImporterDV2::parseGroupInfoFromFile(const std::string& path)
{
    const auto resolved = resolveRelativePath(path, nullptr);
    if (!resolved) return false;
    KV::DVIO2::Project project;
    // An unreadable project still gives true, with the song model unchanged; false is kept for a
    // path that cannot be resolved.
    if (!readProject(*resolved, project)) return true;
    const int groups = std::min<int>(static_cast<int>(project.group.size()), ProjectInfo::kGroupCount);
    for (int g = 0; g < groups; ++g) {
        const KV::DVIO2::Group& group = project.group[static_cast<std::size_t>(g)];
        if (group.inputmode != eGroupDataModeRecorder) continue;
        m_projectData->SetGroupMode(g, eGroupDataModeRecorder);
        importStream(group.audiochan, g);
    }
    return true;
}

bool ImporterDV2::importMissingProjectSoundDataFromFile(const std::string& path)
{
    KV::DVIO2::Project project;
    if (!resolveAndReadProject(path, project)) return false;
    const int groups = std::min<int>(static_cast<int>(project.group.size()), ProjectInfo::kGroupCount);
    for (int g = 0; g < groups; ++g) {
        m_iCurrentComputingGroup = g;
        const KV::DVIO2::Group& group = project.group[static_cast<std::size_t>(g)];
        GroupInfo& setup = *m_info.getGroup(g);
        for (int j = 0; j <= GroupInfo::kKeysIndex; ++j) {
            MidiChannel& m = *setup.getMidiChannel(j);
            // Channels that already hold a sound are passed over, so what the user changed in them
            // since the load is not overwritten by the file.
            if (m.getLoadState() != MidiChannel::kEmpty) continue;
            m_iEstimatedLength = 0;
            if (j == GroupInfo::kKeysIndex) {
                importMidi(group.keychan, m);
            } else {
                // Failures are ignored, so a pad whose pack is still absent does not hold up the
                // others. The colour is written only for pads that were empty on entry.
                const KV::DVIO2::Channel pad = group.getPadChannel(j);
                importMidi(pad, m);
                m_projectData->SetPadColor(g, j, pad.colorindex);
            }
        }
    }
    m_iCurrentComputingGroup = -1;
    return true;
}

bool ImporterDV2::importKitFromCDObject(const CDKit* kit, int group)
{
    if (kit == nullptr) return false;
    const CDExpansion* pack = kit->cdexpansion();
    // A kit without a pack counts as not user-made, so importKit does not take its colours.
    if (!importKit(kit->absolutePath(), pack != nullptr && pack->user_created(), group)) return false;
    GroupInfo* setup = m_info.getGroup(group);
    // Must come after importKit, which sets the group's kit to null because it knows only a path.
    setup->setKit(kit);
    setup->setOriginal(true);
    return true;
}

bool ImporterDV2::importKit(const std::string& path, bool isUser, int g)
{
    GroupInfo* setup = m_info.getGroup(g);
    KV::DVIO2::Group kit;
    // The document is read into a local object before the group is touched, so a failed read
    // leaves the current kit in place.
    if (setup == nullptr || !readGroupDocument(path, kit)) {
        foundation::logMessage("Can not serialize from file: %s", path.c_str());
        return false;
    }
    setup->setKit(nullptr);
    setup->setOriginal(true);
    if (isUser) m_projectData->SetGroupColor(g, kit.usersettings.colorindex);
    // Only the pads are replaced; the keys and recorder channels keep their content. Pads that
    // fail to load do not change the result, so true means the kit document was read.
    for (int i = 0; i < GroupInfo::kPadCount; ++i) {
        m_iEstimatedLength = 0;
        m_iCurrentComputingGroup = g;
        const KV::DVIO2::Channel pad = kit.getPadChannel(i);
        importMidi(pad, *setup->getMidiChannel(i));
        // Colours come from the document only for user kits; pads of other kits get -1 instead of
        // a stored colour.
        m_projectData->SetPadColor(g, i, isUser ? pad.colorindex : -1);
    }
    const int current = kit.curchannel % engine::kChannelsPerGroup;
    // Unlike importGroup, which leaves the selection alone, a channel that is no pad selects pad 0
    // here.
    setup->setCurrentChannel(within(current, 0, GroupInfo::kPadCount - 1) ? current : 0);
    return true;
}

// Loads a sound into the keys channel of the given group and leaves its pads alone. Nothing is
// changed when the instrument or group is null or the document cannot be opened.
bool ImporterDV2::importSoundFromCDObject(const CDInstrument* instrument, int g)
{
    GroupInfo* setup = m_info.getGroup(g);
    if (instrument == nullptr || setup == nullptr) return false;
    KV::DVIO2::Group sound;
    if (!readGroupDocument(instrument->absolutePath(), sound)) {
        foundation::logMessage("Can not serialize from file: %s", instrument->rel_path().c_str());
        return false;
    }
    const CDExpansion* pack = instrument->cdexpansion();
    if (pack != nullptr && pack->user_created())
        m_projectData->SetGroupColor(g, sound.usersettings.colorindex);
    m_iEstimatedLength = 0;
    m_iCurrentComputingGroup = g;
    MidiChannel& keys = *setup->getMidiChannel(GroupInfo::kKeysIndex);
    // importMidi also returns true for a document without zones, so the load state is what tells a
    // real sound from an empty one.
    const bool loaded = importMidi(sound.keychan, keys) && keys.getLoadState() == MidiChannel::kLoaded;
    // Replaces whatever importMidi looked up from the stored path. It happens even after a failed
    // load, so the channel keeps its link to the chosen sound.
    keys.setInstrument(instrument);
    keys.setSample(nullptr);
    setup->setOriginal(eGroupDataModeKeys, true);
    if (!loaded) foundation::logMessage("Can not serialize from file: %s", instrument->rel_path().c_str());
    return loaded;
}
