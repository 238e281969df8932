/*
 * Holds one process-wide screen, handed out by copy; the negated test in the setter refuses a NaN
 * scale too.
 */
#include "platform/ui/Screen.h"

namespace ui {

namespace {
Screen& mainScreen()
{
    static Screen screen;
    return screen;
}
} // namespace

Screen Screen::main()
{
    return mainScreen();
}

void Screen::setMain(const Screen& screen)
{
    if (!(screen.scale > 0)) return;
    mainScreen() = screen;
}

} // namespace ui
