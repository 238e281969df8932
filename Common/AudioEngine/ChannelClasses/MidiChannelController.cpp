/*
 * Fills a channel with one WAV sample and reloads channels whose sample file moved or was
 * replaced. A load runs from the public setters through loadSample, which takes a pool slot, reads
 * the file, then adds an engine record and a zone; finishLoad settles play mode, length and load
 * state, and publishing comes last. Reloading clears the channel first and goes through the same
 * library load, then puts the saved settings back unless a reset was asked for. The controller
 * remembers the longest length it loaded, so it must be zeroed before serving another channel.
 */
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"

#include "Common/AudioEngine/ChannelClasses/ContentRef.h"
#include "Common/AudioEngine/ChannelClasses/ILiveSession.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDSample.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <filesystem>

namespace {

// Only WAV files load into channels; the extension is compared exactly ("Wav" is refused).
bool hasWavExtension(const std::string& path)
{
    // The extension arrives with its dot, so "kick.WAV" gives ".WAV" and is compared as "WAV".
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    const ConstStrings& strings = ConstStrings::sharedString();
    return ext == strings.wavPathExt() || ext == strings.WAVPathExt();
}

} // namespace

MidiChannelController::MidiChannelController(MidiChannel* channel) : m_midiChannel(channel) {}

bool MidiChannelController::loadSample(const std::string& objectURI, const std::string& path,
                                       const std::string& relPath, const std::string& name, int durationMs)
{
    // A full channel is refused before a slot is taken, so no slot is filled that no zone could
    // refer to.
    if (m_midiChannel == nullptr || m_midiChannel->getZoneCount() >= MidiChannel::kMaxZones) return false;
    SampleData* slot = m_midiChannel->getSamplePool().getSampleData(objectURI, nullptr);
    if (slot == nullptr) return false;
    AudioFileIO reader;
    if (!reader.readFile(path, slot, objectURI)) return false; // the reader logged why and gave the slot back
    const int frames = durationToSamplesCount(slot, durationMs);
    copySampleToAudioEngine(slot, frames);
    ZoneInfo* zone = m_midiChannel->getNewZone();
    zone->setSampleData(slot);
    zone->setObjectURI(objectURI);
    zone->setRelativePath(relPath);
    zone->setName(name);
    // Keeps the maximum over successive loads, so finishLoad judges a channel with several zones
    // by its longest sample. Lengths beyond the int range are capped.
    m_iEstimatedLength = std::max(m_iEstimatedLength,
                                  static_cast<int>(std::min<std::uint32_t>(slot->getLength(), 0x7fffffffu)));
    return true;
}

// Converts milliseconds to frames at the slot's own rate and never returns more than the slot's
// length. At 44,100 Hz, 500 ms gives 22,050 frames: a longer sample gets its end moved there,
// while one of 10,000 frames is left alone and returns 10,000.
int MidiChannelController::durationToSamplesCount(SampleData* slot, int durationMs)
{
    const auto length = static_cast<int>(std::min<std::uint32_t>(slot->getLength(), 0x7fffffffu));
    // Any negative duration means the whole sample.
    if (durationMs >= 0) {
        const float f = static_cast<float>(durationMs) / 1000.0f * slot->getSampleRate();
        // Converting a float outside the int range is undefined, so huge durations are capped
        // before the cast.
        const int frames = f >= 2147483647.0f ? 2147483647 : static_cast<int>(f);
        if (length > frames) {
            slot->setSampleEnd(static_cast<std::uint32_t>(frames));
            return frames;
        }
    }
    return length;
}

void MidiChannelController::copySampleToAudioEngine(const SampleData* slot, int samplesCount)
{
    // A negative count becomes 0 here; cast directly, -1 would turn into 4,294,967,295 frames.
    const auto frames = static_cast<std::uint32_t>(std::max(samplesCount, 0));
    m_midiChannel->appendAUSampleData(AudioEngine::tSampleData::fromSampleData(*slot, frames));
}

// The object URI identifies the pool slot, the absolute path is what gets read, and the relative
// path is only stored in the zone. The sample must not be null.
bool MidiChannelController::loadSample(const CDSample* sample, int durationMs)
{
    return loadSample(contentref::uriOf(sample), sample->absolutePath(), sample->rel_path(), sample->name(),
                      durationMs);
}

// Runs after failed loads too, putting the state back to kEmpty so that the channel can be tried
// again. One-shot is only ever switched off here: 176,400 frames leave it as it was, 176,401 clear
// it.
bool MidiChannelController::finishLoad(bool loaded)
{
    if (m_iEstimatedLength > kOneshotLimitFrames) m_midiChannel->setOneshot(false);
    m_midiChannel->setRealLength(m_iEstimatedLength);
    m_midiChannel->setLoadState(loaded ? MidiChannel::kLoaded : MidiChannel::kEmpty);
    return loaded;
}

bool MidiChannelController::setAudioData(const CDSample* sample, int durationMs)
{
    if (m_midiChannel == nullptr || sample == nullptr) return false;
    // A held channel is refused just like a loaded one; callers must clear it first.
    if (m_midiChannel->getLoadState() != MidiChannel::kEmpty) return false;
    if (!hasWavExtension(sample->rel_path())) return false;
    if (!finishLoad(loadSample(sample, durationMs))) return false;
    m_midiChannel->setName(sample->name());
    m_midiChannel->setInstrument(nullptr);
    m_midiChannel->setSample(sample);
    // The engine plays its own copy of the records, so the appended one has no effect there until
    // this call.
    m_midiChannel->publishSamples();
    return true;
}

bool MidiChannelController::setAudioDataFromFile(const std::string& path)
{
    if (m_midiChannel == nullptr || m_midiChannel->getLoadState() != MidiChannel::kEmpty) return false;
    if (!hasWavExtension(path)) return false;
    const std::string name = std::filesystem::path(path).stem().string();
    // Without a library entry, the path serves as slot identifier, file to read and relative path
    // alike; -1 loads the whole file.
    if (!finishLoad(loadSample(path, path, path, name, -1))) return false;
    m_midiChannel->setName(name);
    m_midiChannel->setInstrument(nullptr);
    m_midiChannel->setSample(nullptr);
    m_midiChannel->publishSamples();
    return true;
}

bool MidiChannelController::renewChannelAfterMove(const CDSample* sample)
{
    if (m_midiChannel == nullptr) return false;
    SamplingHistory& history = m_midiChannel->getSamplingHistory();
    history.deleteSamplingAtPos(history.getSamplingPos());
    history.setSamplingPos(-1);
    return renewChannelAfterMove(sample, false);
}

bool MidiChannelController::renewChannelAfterMove(const CDSample* sample, bool resetChannel)
{
    if (sample == nullptr) {
        foundation::logMessage("null sample argument");
        return false;
    }
    if (m_midiChannel == nullptr) return false;
    MidiChannel& c = *m_midiChannel;
    struct Kept
    {
        bool mute, muteFX1, muteFX2;
        int note, velocity;
        float pitch;
        bool oneshot;
        float glide;
        bool mono, legato, arp;
        float volume, pan;
        bool reversed;
    };
    // The values are matched to Kept by position, so both lists must stay in the same order;
    // swapping two bools would still compile.
    const Kept kept{c.getMute(),  c.getMuteFX1(), c.getMuteFX2(), c.getNote(),    c.getVelocity(),
                    c.getPitch(), c.getOneshot(), c.getGlide(),   c.getMono(),    c.getLegato(),
                    c.getArp(),   c.getVolume(),  c.getPanning(), c.getReversed()};
    // A trim is carried over only for a single zone with a record, read now because clearing comes
    // next.
    const bool oneZone = c.getZoneCount() == 1 && !c.getAUSampleData().empty();
    const std::uint32_t start = oneZone ? c.getAUSampleData().front().sampleStart : 0;
    const std::uint32_t end = oneZone ? c.getAUSampleData().front().sampleEnd : 0;

    // Clearing must precede the load, since setAudioData accepts only an empty channel. If the
    // load then fails, neither the settings nor the notification follow.
    c.clearChannel(false);
    // Without this, a 200,000-frame sample loaded earlier by the same controller would make a
    // following 1,000-frame one count as long and lose one-shot.
    m_iEstimatedLength = 0;
    if (!setAudioData(sample)) return false;
    if (!resetChannel) {
        c.setMute(kept.mute);
        c.setMuteFX1(kept.muteFX1);
        c.setMuteFX2(kept.muteFX2);
        c.setNote(kept.note);
        c.setVelocity(kept.velocity);
        c.setPitch(kept.pitch);
        // Overrides the choice finishLoad just made from the length, so a long sample that was set
        // to one-shot stays so.
        c.setOneshot(kept.oneshot);
        c.setGlide(kept.glide);
        c.setMono(kept.mono);
        c.setLegato(kept.legato);
        c.setArp(kept.arp);
        c.setVolume(kept.volume);
        c.setPanning(kept.pan);
        c.setReversed(kept.reversed, false);
        if (oneZone)
            c.changeStartStopPosition(static_cast<int>(std::min<std::uint32_t>(start, 0x7fffffffu)),
                                      static_cast<int>(std::min<std::uint32_t>(end, 0x7fffffffu)));
    }
    c.postChannelResetNotification();
    return true;
}

void MidiChannelController::renewAllChannelsAfterMove(const CDSample* sample)
{
    if (sample == nullptr) return;
    replace(contentref::uriOf(sample), sample, nullptr);
}

void MidiChannelController::replace(const std::string& oldURI, const CDSample* sample,
                                    const MidiChannel* skip)
{
    replace(ProjectInfo::get(), oldURI, sample, skip);
}

void MidiChannelController::replace(ProjectInfo& project, const std::string& oldURI, const CDSample* sample,
                                    const MidiChannel* skip)
{
    if (sample == nullptr) return;
    const std::string newURI = contentref::uriOf(sample);
    MidiChannelController controller(nullptr);
    const auto renew = [&](MidiChannel* channel) {
        if (channel == skip) return;
        const std::string& uri = channel->getSampleURI();
        // The empty check keeps channels with no sample reference out even when oldURI is empty.
        if (uri.empty() || (uri != oldURI && uri != newURI)) return;
        controller.setMidiChannel(channel);
        // Passing true leaves the old settings and trim behind, unlike the single-argument reload.
        controller.renewChannelAfterMove(sample, true);
    };
    for (int g = 0; g < ProjectInfo::kGroupCount; ++g) {
        GroupInfo* group = project.getGroup(g);
        // Only the channels of the group's current mode are considered; a keys group's pads are
        // not reloaded.
        switch (livesession::groupMode(g)) {
        case eGroupDataModeKeys:
            renew(group->getMidiChannel(GroupInfo::kKeysIndex));
            break;
        case eGroupDataModePads:
            for (int i = 0; i < GroupInfo::kPadCount; ++i) renew(group->getMidiChannel(i));
            break;
        case eGroupDataModeRecorder:
            break;
        }
    }
}
