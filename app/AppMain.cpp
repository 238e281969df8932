// drumvale-app: the whole program: the window, playing the working copy or the demo song, URLs and the
// desktop's URL handler, as well as the windowless commands `drumvale` runs itself. `drumvale` hands it
// every command needing the interface or the network, with the same arguments.
#include "app/CommandLine.h"
#include "app/EngineHost.h"
#include "app/UrlHandling.h"
#include "app/WindowApp.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <cstdio>
#include <memory>
#include <optional>

int main(int argc, char** argv)
{
    foundation::markMainThread();
    app::ProgramArguments args;
    if (const std::optional<int> answered = app::readCommandLine(argc, argv, DV_VERSION, args))
        return *answered;
    if (args.windowless()) return app::runWindowless(args);
    if (args.registerUrlHandler) return app::registerUrlHandler(argv[0]);
    if (!foundation::createSandboxFolders()) return 1;
    // The window and the player each own the data folder while they run (a URL alone is handed over, or
    // handled, without it): two would each save their own working copy over the other's.
    foundation::FileLock dataFolder;
    if (args.window || args.url.empty())
        if (const std::optional<int> handedOver = app::takeDataFolderOrHandOver(args.url, dataFolder))
            return *handedOver;
    if (!app::createContentFolders()) return 1;
    if (args.window) {
        args.windowOptions.url = args.url;
        return app::runWindow(args.windowOptions);
    }
    if (!args.url.empty()) return app::openUrlFromCommandLine(args.url);
    const std::unique_ptr<net::UrlHandoffListener> urlListener = app::startUrlListener();
    return app::playSong([&urlListener] { urlListener->stopTaking(); });
}
