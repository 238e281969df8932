#pragma once
// The id of a process that has ended and been reaped, as a writer killed earlier would have had: the names
// of temporaries carry such ids, which tell nothing about whether a temporary is still in use.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dvtest {

inline pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace dvtest
