// drumvale: prepares the sandbox, then plays the working copy or the demo song, or renders a mixdown; with
// --info it says where the data lives and which device it stands in for.
//
// This executable links only what the windowless commands need (the engine, documents, the mixdown): it
// runs a mixdown, --info, --help and --version itself, so they start without loading the interface and
// network libraries, and replaces itself with drumvale-app beside it, with the same arguments, for
// everything else.
#include "app/CommandLine.h"
#include "platform/foundation/RunLoop.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Runs the whole program with this process's arguments; returns only when it could not be started.
int runFullProgram(const std::vector<char*>& arguments)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string program =
        (ec ? std::filesystem::path(arguments[0]).parent_path() : self.parent_path()) / app::kFullProgramName;
    ::execv(program.c_str(), arguments.data());
    std::fprintf(stderr, "drumvale: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    foundation::markMainThread();
    // The sandbox flags are taken out of argv below; the whole program is handed them as given.
    const std::vector<char*> arguments(argv, argv + argc + 1);
    app::ProgramArguments args;
    if (const std::optional<int> answered = app::readCommandLine(argc, argv, DV_VERSION, args))
        return *answered;
    if (!args.windowless()) return runFullProgram(arguments);
    return app::runWindowless(args);
}
