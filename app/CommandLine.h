#pragma once
// The program's command line, shared by its two executables: `drumvale` runs the windowless commands that
// need no interface or network library (the mixdown, --info, --help, --version) itself and hands every
// other one, with the same arguments, to `drumvale-app` beside it, which runs them all. Main thread.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The file name of the executable with the window, the player and the URL handling, beside `drumvale`.
inline constexpr const char* kFullProgramName = "drumvale-app";

// How --window opens the program's window.
struct WindowOptions
{
    std::string profile = "ipad"; // a device profile name
    bool profileChosen = false;   // given on the command line (else the device setting's, and a quick
                                  // action picks a phone)
    double zoom = 0;              // 0: fit the display
    bool pressure = false;
    std::string quickAction; // "record-sample" or "new-project"
    std::string url;         // opened once the window runs
    // Accessibility labels of controls tapped in turn once the window runs (--open), so a person can look
    // at a screen or tool panel of the real root: "Mixer", "FX2".
    std::vector<std::string> open;
    // Written once the window shows what was asked for (--ready-file): the last --open tap has been made,
    // a frame presented after it and the picture has come to rest. For a script that takes the picture.
    std::string readyFile;
};

struct ProgramArguments
{
    bool help = false;
    bool version = false;
    bool registerUrlHandler = false;
    bool info = false;
    bool mixdown = false;
    bool mixdownTail = true;
    std::string project, mixdownFile;
    std::string url;
    bool window = false;
    WindowOptions windowOptions;

    // What `drumvale` itself runs: --info or a mixdown, with no window, URL or handler registration asked.
    bool windowless() const { return !registerUrlHandler && !window && url.empty() && (info || mixdown); }
};

// True for "scheme:..." arguments (a letter, then letters, digits, "+", "-" or "."), never for options.
bool isUrlArgument(const std::string& arg);

void printUsage(std::FILE* to);
// Applies the program's own flags (after the sandbox's); false, after a message, for anything it does not
// know.
bool applyProgramArguments(int argc, char** argv, ProgramArguments& out);

// Reads the command line (the sandbox's flags, then the program's, taking them out of argv) and answers what
// needs nothing more: a usage error (2), --help and --version (0). The exit code when it answered; nothing
// when `args` is still to be run.
std::optional<int> readCommandLine(int& argc, char** argv, const char* version, ProgramArguments& args);

// Runs a windowless command (args.windowless()): makes the data folders, then says where the data lives or
// renders the mixdown. The program's exit code.
int runWindowless(const ProgramArguments& args);

// The user content tree a first start needs: the user library with its six folders and the folder of the
// autosaved working copy. Existing folders and their contents are left as they are.
bool createContentFolders();

// --info: where the data lives and which device is stood in for.
void printWhereDataLives();

} // namespace app
