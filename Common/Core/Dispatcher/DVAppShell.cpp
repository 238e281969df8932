/*
 * Gives back the shell as a reference, or names the caller on stderr and aborts when it is null.
 */
#include "Common/Core/Dispatcher/DVAppShell.h"

#include <cstdio>
#include <cstdlib>

DVAppShell& requireAppShell(DVAppShell* shell, const char* where)
{
    if (shell == nullptr) {
        std::fprintf(stderr, "drumvale: %s was used before it was handed the application shell\n", where);
        std::abort();
    }
    return *shell;
}
