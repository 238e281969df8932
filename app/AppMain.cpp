// drumvale-app: the whole program: the window, playing the working copy or the demo song, URLs and the
// desktop's URL handler, as well as the windowless commands `drumvale` runs itself. `drumvale` hands it
// every command needing the interface or the network, with the same arguments.
#include "app/CommandLine.h"
#include "app/EngineHost.h"
#include "app/MixdownHost.h"
#include "app/UrlHandling.h"
#include "app/WindowApp.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    foundation::markMainThread();
    if (!foundation::applySandboxArguments(argc, argv)) {
        app::printUsage(stderr);
        return 2;
    }
    app::ProgramArguments args;
    if (!app::applyProgramArguments(argc, argv, args)) {
        app::printUsage(stderr);
        return 2;
    }
    if (args.help) {
        app::printUsage(stdout);
        return 0;
    }
    if (args.version) {
        std::printf("drumvale %s\n", DV_VERSION);
        return 0;
    }
    if (args.registerUrlHandler) return app::registerUrlHandler(argv[0]);
    if (!foundation::createSandboxFolders() || !app::createContentFolders()) return 1;
    if (args.window) {
        args.windowOptions.url = args.url;
        return app::runWindow(args.windowOptions);
    }
    if (!args.url.empty()) return app::openUrlFromCommandLine(args.url);
    if (args.info) {
        app::printWhereDataLives();
        return 0;
    }
    if (args.mixdown) return app::renderMixdown(args.project, args.mixdownFile, args.mixdownTail);
    const std::unique_ptr<net::UrlHandoffListener> urlListener = app::startUrlListener();
    return app::playSong();
}
