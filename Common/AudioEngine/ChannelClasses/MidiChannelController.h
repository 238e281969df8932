#pragma once

#include <string>

class CDSample;
class MidiChannel;
class ProjectInfo;
class SampleData;

// Puts one sample into one channel: takes a pool slot, reads the WAV file into it, appends a zone and an
// engine record, fixes the channel's play mode and length and hands the records to the voice engine. Also
// reloads every channel using a sample whose file moved or was replaced. Short-lived: one per load.
// Runs on its caller's thread (main thread, or a library loader's queue for an unbound channel).
class MidiChannelController
{
public:
    // Samples longer than this many frames (4 s at 44,100 Hz) play only while held.
    static constexpr int kOneshotLimitFrames = 176400;

    explicit MidiChannelController(MidiChannel* channel);
    void setMidiChannel(MidiChannel* channel) { m_midiChannel = channel; }
    MidiChannel* getMidiChannel() const { return m_midiChannel; }
    int getEstimatedLength() const { return m_iEstimatedLength; }

    // Loads a WAV file by path into an empty channel.
    bool setAudioDataFromFile(const std::string& path);
    // Loads a library sample into an empty channel; a duration in milliseconds shortens it (-1: whole).
    bool setAudioData(const CDSample* sample, int durationMs = -1);
    bool loadSample(const CDSample* sample, int durationMs);
    // The core load into one new zone.
    bool loadSample(const std::string& objectURI, const std::string& path, const std::string& relPath,
                    const std::string& name, int durationMs);
    void copySampleToAudioEngine(const SampleData* slot, int samplesCount);
    int durationToSamplesCount(SampleData* slot, int durationMs);

    // Reload the channel from a sample whose file moved; without reset the channel keeps its settings.
    bool renewChannelAfterMove(const CDSample* sample);
    bool renewChannelAfterMove(const CDSample* sample, bool resetChannel);

    // Reload every pads-mode pad and keys-mode keys channel of the project whose sample reference is the
    // old or the new sample, except `skip`. Main thread.
    static void renewAllChannelsAfterMove(const CDSample* sample);
    static void replace(const std::string& oldURI, const CDSample* sample, const MidiChannel* skip);
    static void replace(ProjectInfo& project, const std::string& oldURI, const CDSample* sample,
                        const MidiChannel* skip);

private:
    bool finishLoad(bool loaded);

    MidiChannel* m_midiChannel; // not owned
    int m_iEstimatedLength = 0;
};
