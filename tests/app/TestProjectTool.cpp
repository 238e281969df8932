// drumvale_test_project: makes a small project for the program's tests, and checks the mixdowns the
// program writes of it.
//   drumvale_test_project make ROOT PROJECT [SCENES [NOTES]]  writes a decaying tone into ROOT's user
//       sample folder and PROJECT: four groups playing it on pads and keys, one-bar scenes (two by default)
//       at 120 BPM; with NOTES, the first group's first pattern (the first scene's) gets that many more
//       notes, quiet and short, spread over its bar
//   drumvale_test_project same FILE FILE FRAMES  whether two WAV files hold the same first FRAMES frames
//   drumvale_test_project check FILE FRAMES [SLACK]  decodes a WAV or M4A and checks its length (within
//       SLACK frames for WAV, default 0; one AAC frame more for M4A), that it is not silent and that it is
//       not clipped
//   drumvale_test_project frames PROJECT [TAIL]  prints the frames of a mixdown of PROJECT's song: its
//       scenes, each as long as its longest pattern, at the song's tempo, and TAIL frames after them
//       (default 0), in whole 256-frame blocks
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Consts/ConstStrings.h"
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/XmlArchive.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/foundation/Sandbox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int kStep = 240; // ticks of a sixteenth note
constexpr int kBar = 3840;

std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

int make(const std::string& root, const std::string& projectPath, int scenes, int denseNotes)
{
    char rootFlag[] = "--root";
    std::string rootArg = root;
    char* argv[] = {nullptr, rootFlag, rootArg.data(), nullptr};
    int argc = 3;
    foundation::applySandboxArguments(argc, argv);
    const ConstStrings& cs = ConstStrings::sharedString();

    // A plucked tone: a few harmonics under an exponential decay, a third of a second long.
    constexpr int kFrames = kRate / 3;
    std::vector<std::int16_t> pcm(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double v = std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 440 * t) +
                         0.25 * std::sin(2 * M_PI * 660 * t);
        pcm[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(7000.0 * v * std::exp(-t * 9.0));
    }
    const std::string relSample =
        cs.userLibraryFolderName() + "/" + cs.userSampleFolderName() + "/Test Tone.wav";
    const fs::path samplePath = fs::path(cs.userContentPath()) / relSample;
    std::error_code ec;
    fs::create_directories(samplePath.parent_path(), ec);
    AudioFileIO io;
    if (ec || !io.writeFile(samplePath.string(), pcm.data(), kFrames, 1)) {
        std::fprintf(stderr, "cannot write %s\n", samplePath.c_str());
        return 1;
    }

    KV::DVIO2::Zone zone;
    zone.name = L"Test Tone";
    zone.filename = wide(relSample);
    zone.samrate = kRate;
    zone.frames = zone.end = kFrames;
    KV::DVIO2::Channel channel;
    channel.name = L"Test Tone";
    channel.path = wide(relSample);
    channel.velocity = 100;
    channel.state = 1;
    channel.zone.push_back(zone);

    KV::DVIO2::Project project;
    project.projname = L"Program Test";
    project.bpm = 120.0f;
    for (int g = 0; g < 4; ++g) {
        KV::DVIO2::Group& group = project.group[static_cast<std::size_t>(g)];
        group.usersettings.colorindex = 1 + 2 * g;
        group.curchannel = g * 18;
        group.volume = 0.7f;
        const bool keys = g % 2 == 1;
        group.inputmode = keys ? 1 : 0;
        for (int pad = 0; pad < 4; ++pad) group.setPadChannel(channel, pad);
        group.keychan = channel;
        group.keychan.oneshot = false;
        group.audiochan.state = 2;
        for (int p = 0; p < 2; ++p) {
            KV::DVIO2::Pattern pattern;
            pattern.bars = 1;
            pattern.ticklength = kBar;
            for (int step = 0; step < 16; ++step) {
                if ((step + g + p) % 4 == 3) continue;
                KV::DVIO2::Event e;
                e.ticks = step * kStep;
                e.channel = keys ? 0 : (step + p) % 4;
                e.note = keys ? 48 + (step * 5 + g * 3 + p * 7) % 24 : 60;
                e.vel = 70 + (step * 11) % 50;
                e.duration = kStep;
                pattern.event.push_back(e);
            }
            if (g == 0 && p == 0) {
                for (int i = 0; i < denseNotes; ++i) {
                    KV::DVIO2::Event e;
                    e.ticks = static_cast<int>(static_cast<long long>(i) * kBar / denseNotes);
                    e.channel = i % 4;
                    e.note = 60;
                    e.vel = 1 + i % 8;
                    e.duration = 20;
                    pattern.event.push_back(e);
                }
                std::stable_sort(
                    pattern.event.begin(), pattern.event.end(),
                    [](const KV::DVIO2::Event& a, const KV::DVIO2::Event& b) { return a.ticks < b.ticks; });
            }
            group.pattern.push_back(pattern);
        }
    }
    fs::create_directories(fs::path(projectPath).parent_path(), ec);
    for (int s = 0; s < scenes; ++s) {
        KV::DVIO2::Scene scene;
        for (int g = 0; g < 4; ++g) scene.setGroupPatternIndex(g, s % 2);
        project.scenelist.addScene(scene);
    }
    XmlArchive archive;
    bool ok = archive.OpenWriteFile(projectPath);
    project.Serialize(archive, 0);
    ok = archive.CloseFile() && ok;
    if (!ok) std::fprintf(stderr, "cannot write %s\n", projectPath.c_str());
    return ok ? 0 : 1;
}

int frames(const std::string& projectPath, long long tail)
{
    XmlArchive archive;
    if (!archive.OpenReadFile(projectPath) || !archive.OpenChildElement("project").IsValid()) return 1;
    KV::DVIO2::Project project;
    project.Serialize(archive, 0);
    long long bars = 0;
    for (const KV::DVIO2::Scene& scene : project.scenelist.scene) {
        int longest = 0;
        for (int g = 0; g < 4; ++g) {
            KV::DVIO2::Pattern pattern;
            if (project.getGroup(g).getPatternInfo(scene.getGroupPatternIndex(g), pattern))
                longest = std::max(longest, pattern.bars);
        }
        bars += longest;
    }
    const double seconds = static_cast<double>(bars) * 4.0 * 60.0 / project.bpm;
    const long long songFrames = static_cast<long long>(seconds * kRate);
    std::printf("%lld\n", (songFrames + tail + 255) / 256 * 256);
    return 0;
}

int check(const std::string& file, long long frames, long long wavSlack)
{
    audio::AudioFileReader reader;
    if (!reader.open(file) || reader.info().channels != 2 || reader.info().sampleRate != kRate) {
        std::fprintf(stderr, "%s: not a 44.1 kHz stereo audio file\n", file.c_str());
        return 1;
    }
    std::vector<std::int16_t> buffer(2 * 4096);
    long long decoded = 0, loud = 0, clipped = 0;
    double energy = 0.0;
    for (std::int64_t got;
         (got = reader.readFrames(static_cast<std::uint64_t>(decoded), 4096, buffer.data())) > 0;) {
        for (std::int64_t i = 0; i < 2 * got; ++i) {
            const int v = buffer[static_cast<std::size_t>(i)];
            energy += static_cast<double>(v) * v;
            loud += std::abs(v) > 300;
            clipped += std::abs(v) >= 32700;
        }
        decoded += got;
    }
    const bool wav = fs::path(file).extension() == ".wav";
    const long long slack = wavSlack + (wav ? 0 : 1024);
    const double rms = decoded > 0 ? std::sqrt(energy / (2.0 * static_cast<double>(decoded))) : 0.0;
    std::printf("%s: %lld frames (expected %lld), rms %.0f, %lld loud and %lld clipped samples\n",
                file.c_str(), decoded, frames, rms, loud, clipped);
    if (std::llabs(decoded - frames) > slack) return 1;
    if (rms < 200.0 || loud < decoded / 4) return 1; // silent, or nearly
    if (clipped * 100 > 2 * decoded) return 1;       // clipped: more than one sample in a hundred
    return 0;
}

int same(const std::string& a, const std::string& b, long long frames)
{
    audio::AudioFileReader first, second;
    if (!first.open(a) || !second.open(b) || first.info().channels != 2 || second.info().channels != 2) {
        std::fprintf(stderr, "%s, %s: not both stereo audio files\n", a.c_str(), b.c_str());
        return 1;
    }
    std::vector<std::int16_t> x(2 * 4096), y(2 * 4096);
    for (long long at = 0; at < frames;) {
        const auto n = static_cast<std::uint64_t>(std::min<long long>(4096, frames - at));
        const std::int64_t gotX = first.readFrames(static_cast<std::uint64_t>(at), n, x.data());
        const std::int64_t gotY = second.readFrames(static_cast<std::uint64_t>(at), n, y.data());
        if (gotX != static_cast<std::int64_t>(n) || gotY != gotX) {
            std::fprintf(stderr, "shorter than %lld frames\n", frames);
            return 1;
        }
        for (std::size_t i = 0; i < 2 * n; ++i)
            if (x[i] != y[i]) {
                std::fprintf(stderr, "frame %lld differs\n", at + static_cast<long long>(i / 2));
                return 1;
            }
        at += static_cast<long long>(n);
    }
    std::printf("the first %lld frames are the same\n", frames);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && argc <= 6 && std::strcmp(argv[1], "make") == 0)
        return make(argv[2], argv[3], argc >= 5 ? std::max(1, std::atoi(argv[4])) : 2,
                    argc == 6 ? std::max(0, std::atoi(argv[5])) : 0);
    if (argc == 5 && std::strcmp(argv[1], "same") == 0) return same(argv[2], argv[3], std::atoll(argv[4]));
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "check") == 0)
        return check(argv[2], std::atoll(argv[3]), argc == 5 ? std::atoll(argv[4]) : 0);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "frames") == 0)
        return frames(argv[2], argc == 4 ? std::max(0LL, std::atoll(argv[3])) : 0);
    std::fprintf(stderr,
                 "usage: drumvale_test_project make ROOT PROJECT [SCENES [NOTES]] | check FILE FRAMES "
                 "[SLACK] | frames PROJECT [TAIL] | same FILE FILE FRAMES\n");
    return 2;
}
