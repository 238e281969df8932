/*
 * Turns argv into a ProgramArguments and runs the commands that need no window. readCommandLine
 * passes argv through the sandbox's parser, then through applyProgramArguments, and yields either
 * an exit code or filled-in arguments for the caller to act on. runWindowless takes such
 * arguments, makes the folders, and prints the data locations or renders the mixdown. The device
 * choice is not kept in ProgramArguments: parsing hands it straight to UIDevicePlatform, which the
 * --info report reads later, so parsing has to come first.
 */
#include "app/CommandLine.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Consts/DVAudioSettings.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "app/MixdownHost.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

// This text is a printf format, filled in by printUsage with one argument for its single %s. A
// literal percent sign added here must be written as %%. --root, --resources and --app-group are
// listed although applyProgramArguments does not know them, because applySandboxArguments runs
// before it.
constexpr const char* kUsage =
    "usage: drumvale [--root DIR] [--resources DIR] [--app-group DIR] [--device NAME] [--info | URL]\n"
    "       drumvale [--root DIR] --mixdown PROJECT OUT.wav|OUT.m4a [--no-tail]\n"
    "       drumvale [--root DIR] --window [--profile NAME] [--zoom Z] [--pressure]\n"
    "                [--quick-action record-sample|new-project] [--open LABEL]...\n"
    "                [--ready-file PATH] [URL]\n"
    "       drumvale --register-url-handler | --version | --help\n"
    "  (no option)     plays the working copy, or the demo project, once through; Ctrl-C stops, and\n"
    "                  the working copy is saved on the way out\n"
    "  --mixdown PROJECT OUT  renders the song of PROJECT into OUT, a 16-bit WAV or AAC in M4A, with\n"
    "                  two seconds after its end for the effects to ring out; --no-tail ends it with\n"
    "                  the song\n"
    "  --window        opens the program's window (the profile's screen: ipad, ipadpro, iphone4s,\n"
    "                  iphone5, iphone6, iphone6plus; without --profile the device's: the tablet, or\n"
    "                  the phone --device names; --zoom scales it, --pressure turns on force)\n"
    "  --quick-action  a phone's home-screen quick action: record-sample or new-project (opens the\n"
    "                  window; a phone's unless --profile names one)\n"
    "  --open LABEL    taps the control with this accessibility label once the window runs, e.g.\n"
    "                  --open Mixer --open FX2; repeated, in turn (a screen or tool panel to look at)\n"
    "  --ready-file PATH  writes PATH once the window shows the last --open screen at rest (for a\n"
    "                  script that takes a picture of it)\n"
    "  --info          says where the data lives (the demo project and the working copy among it)\n"
    "                  and which device is stood in for, then exits\n"
    "  --device NAME   the tablet or phone model whose layout and limits to take, not a sound card\n"
    "                  (default %s), e.g. iPad6,7 for a large tablet or iPhone7,2 for a phone;\n"
    "                  DRUMVALE_AUDIO_DEVICE=pulse, alsa, jack or null chooses the sound system\n"
    "  URL             an address opened with Drumvale (the SoundCloud login's redirect): handed to\n"
    "                  the Drumvale running with the same data folder\n"
    "  --register-url-handler  makes this program the desktop's handler of its URL schemes\n"
    "  --version       prints the program's version\n";

} // namespace

bool isUrlArgument(const std::string& arg)
{
    // An empty argument has no colon, so it is turned away before arg[0] is looked at. The casts
    // to unsigned char matter because the ctype functions are undefined for negative char values,
    // which bytes above 127 can be.
    const std::size_t colon = arg.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(arg[0])))
        return false;
    // Checks just the part before the first colon: "ab+c:x" passes, "my file:x" fails at the
    // space, and whatever follows the colon is not looked at.
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(arg[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

void printUsage(std::FILE* to)
{
    std::fprintf(to, kUsage, std::string(UIDevicePlatform::kDefaultMachineName).c_str());
}

// Each option taking a value tests that the value is there as part of its own condition, so an
// incomplete option falls through the chain to the last branch and is reported there. A repeated
// --profile, --zoom or --device overwrites the earlier one, while --open collects its labels in
// order. On false, out may be partly filled and the device already changed.
bool applyProgramArguments(int argc, char** argv, ProgramArguments& out)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            out.help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            out.version = true;
        } else if (std::strcmp(arg, "--register-url-handler") == 0) {
            out.registerUrlHandler = true;
        } else if (std::strcmp(arg, "--window") == 0) {
            out.window = true;
        } else if (std::strcmp(arg, "--pressure") == 0) {
            out.windowOptions.pressure = true;
        } else if (std::strcmp(arg, "--profile") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            out.windowOptions.profile = argv[++i];
            // Kept apart from the name because profile already holds a default, so "--profile
            // ipad" could not otherwise be told from no --profile at all.
            out.windowOptions.profileChosen = true;
        } else if (std::strcmp(arg, "--zoom") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const double zoom = std::strtod(argv[++i], &end);
            // end still at the start means no number was read, and a character left at end means
            // trailing text, as in "2x". The range test is written as a negation so that NaN, for
            // which both comparisons are false, is refused too.
            if (end == argv[i] || *end != '\0' || !(zoom > 0 && zoom <= 4)) {
                std::fprintf(stderr, "drumvale: --zoom needs a number above 0, at most 4\n");
                return false;
            }
            out.windowOptions.zoom = zoom;
        } else if (std::strcmp(arg, "--quick-action") == 0 && i + 1 < argc &&
                   (std::strcmp(argv[i + 1], "record-sample") == 0 ||
                    std::strcmp(argv[i + 1], "new-project") == 0)) {
            out.windowOptions.quickAction = argv[++i];
            // Implies --window, which also makes windowless() false. Any other action name fails
            // the condition above and ends up as an incomplete argument.
            out.window = true;
        } else if (std::strcmp(arg, "--open") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            out.windowOptions.open.emplace_back(argv[++i]);
            out.window = true;
        } else if (std::strcmp(arg, "--ready-file") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            out.windowOptions.readyFile = argv[++i];
            out.window = true;
        } else if (std::strcmp(arg, "--info") == 0) {
            out.info = true;
        } else if (std::strcmp(arg, "--mixdown") == 0 && !out.mixdown) {
            // Both values must exist: for "drumvale --mixdown a b.wav", argc is 4 and i is 1, so i
            // + 2 is 3 and passes. A second --mixdown skips this branch and is rejected as
            // unknown.
            if (i + 2 >= argc || argv[i + 1][0] == '\0' || argv[i + 2][0] == '\0') {
                std::fprintf(stderr, "drumvale: --mixdown needs a project and an output file\n");
                return false;
            }
            out.mixdown = true;
            out.project = argv[++i];
            out.mixdownFile = argv[++i];
        } else if (std::strcmp(arg, "--no-tail") == 0) {
            out.mixdownTail = false;
        } else if (out.url.empty() && isUrlArgument(arg)) {
            // One URL is taken; a second finds url filled and reaches the error branch.
            out.url = arg;
        } else if (std::strcmp(arg, "--device") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            UIDevicePlatform::setMachineName(argv[++i]);
        } else if (std::strncmp(arg, "--device=", 9) == 0 && arg[9] != '\0') {
            // 9 is the length of "--device=", so arg + 9 is the name itself.
            UIDevicePlatform::setMachineName(arg + 9);
        } else {
            std::fprintf(stderr, "drumvale: unknown or incomplete argument '%s'\n", arg);
            return false;
        }
    }
    // Tested after the loop so that --no-tail may stand before or after --mixdown.
    if (!out.mixdownTail && !out.mixdown) {
        std::fprintf(stderr, "drumvale: --no-tail goes with --mixdown\n");
        return false;
    }
    return true;
}

bool createContentFolders()
{
    const ConstStrings& cs = ConstStrings::sharedString();
    const std::string folders[] = {
        cs.v2UserSamplePath(),
        cs.userKitPath(),
        cs.userSoundPath(),
        cs.userProjectPath(),
        foundation::appendingPathComponent(cs.userContentPath(), cs.streamTrackPath()),
        foundation::appendingPathComponent(cs.userContentPath(), cs.unsavedRecordingsPath()),
        cs.tmpProjectPath(),
    };
    // Stops at the first folder that cannot be made; those created before it stay.
    for (const std::string& folder : folders) {
        std::string error;
        if (!foundation::createDirectories(folder, &error)) {
            foundation::logMessage("Error: Unable to create directory: %s", error.c_str());
            return false;
        }
    }
    return true;
}

void printWhereDataLives()
{
    const ConstStrings& cs = ConstStrings::sharedString();
    // Pads the label to 22 columns so the paths line up; a longer label would push its path to the
    // right rather than be cut.
    const auto line = [](const char* what, const std::string& path) {
        std::printf("  %-22s %s\n", what, path.c_str());
    };
    std::printf("Drumvale keeps its data under %s\n", foundation::sandboxRootPath().c_str());
    line("Documents (sharing):", cs.documentsPath());
    line("Library:", cs.libraryPath());
    line("User content:", cs.userContentPath());
    line("Preferences:", foundation::preferencesPath());
    line("Caches:", foundation::cachesPath());
    line("Store cache:", cs.appStoreCache());
    line("Temporary files:", cs.tmpPath());
    line("Working copy:", cs.tmpProjectFileName());
    line("Factory content:", cs.factoryContentPath());
    line("Demo project:",
         foundation::appendingPathComponent(cs.factoryContentPath(), ProjectIO::kDemoProject));
    line("Drumvale 1 content:", cs.appGroupUserContentPath().value_or("(none)"));

    // One model code feeds all three audio queries, so the buffer sizes and voice count describe
    // the same device.
    const int code = UIDevicePlatform::platform();
    std::printf("Device %s (model %d): %s layout, %d-frame buffer (%d on Bluetooth), %d voices\n",
                UIDevicePlatform::platformName().c_str(), code,
                UIDevicePlatform::isPad() ? "tablet" : "phone", DVAudioSettings::getBufferSize(code),
                DVAudioSettings::getBluetoothBufferSize(code), DVAudioSettings::getMaxVoices(code));
}

std::optional<int> readCommandLine(int& argc, char** argv, const char* version, ProgramArguments& args)
{
    // The sandbox's flags must be taken out first, since applyProgramArguments refuses what it
    // does not know. argc is a reference, so the second call sees the shortened count.
    if (!foundation::applySandboxArguments(argc, argv) || !applyProgramArguments(argc, argv, args)) {
        printUsage(stderr);
        return 2;
    }
    // Reached once the whole line has parsed: "--help --bogus" gives the usage on stderr and 2,
    // not 0. With both flags, help wins over version.
    if (args.help) {
        printUsage(stdout);
        return 0;
    }
    if (args.version) {
        std::printf("drumvale %s\n", version);
        return 0;
    }
    return std::nullopt;
}

// Expects windowless() to hold, because anything without --info goes on to the mixdown. If both
// were given, --info is answered and nothing is rendered.
int runWindowless(const ProgramArguments& args)
{
    if (!foundation::createSandboxFolders() || !createContentFolders()) return 1;
    if (args.info) {
        printWhereDataLives();
        return 0;
    }
    return renderMixdown(args.project, args.mixdownFile, args.mixdownTail);
}

} // namespace app
