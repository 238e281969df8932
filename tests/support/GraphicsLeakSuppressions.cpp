// Linked into test programs that draw text: fontconfig and Pango keep their font caches for the whole
// process in memory the leak checker cannot trace (patterns referenced by encoded offsets, a cache filled
// on Pango's own thread); on an X display, SDL's session-bus connection (for the screen saver) keeps
// libdbus's process-wide buffers. Leaks of our code stay reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libdbus-1.so\n";
}
