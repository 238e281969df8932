#!/usr/bin/env bash
# scripts/check-screens on a copy of the tree: the tree as it is passes, and a device question that picks a
# number, an allowed use that is gone and a layout registration the start-up never reaches each make it
# fail with the reason named. Usage: check-screens-test.sh <source root>
set -euo pipefail
. "$(dirname "$0")/check-on-a-copy.sh"

check_a_copy "$1" check-screens Common app ipad iphone \( -name '*.h' -o -name '*.cpp' \) -print0

# A builder that picks a size by asking the device, and one that reads the main screen for it.
expect Common/Views/Dialogs/DVDialogSheet.cpp "asks isPhone() outside platform/ui" \
    'append Common/Views/Dialogs/DVDialogSheet.cpp "double boxWidth() { return UIDevicePlatform::isPhone() ? 320 : 420; }"'
expect Common/Views/Mixer/DVFXSelection.cpp "reads Screen::main() outside platform/ui" \
    'append Common/Views/Mixer/DVFXSelection.cpp "double listWidth() { return ui::Screen::main().bounds.width; }"'
# Asked unqualified, behind a using-declaration, it is the same question.
expect ipad/Screens/DVMixerViewController.cpp "asks isPhone() outside platform/ui" \
    'append ipad/Screens/DVMixerViewController.cpp "static double gap() { using UIDevicePlatform::isPhone; return isPhone() ? 4 : 8; }"'
# The size questions are device questions too.
expect Common/Views/Mixer/DVFXSelection.cpp "asks isPadPro() outside platform/ui" \
    'append Common/Views/Mixer/DVFXSelection.cpp "double rowGap() { return UIDevicePlatform::isPadPro() ? 6 : 4; }"'
expect Common/Views/Mixer/DVFXSelection.cpp "asks isTallPhoneScreen() outside platform/ui" \
    'append Common/Views/Mixer/DVFXSelection.cpp "double lift() { return isTallPhoneScreen() ? 3 : 0; }"'
# Reading the current profile is the same question.
expect Common/Views/Mixer/DVFXSelection.cpp "reads DeviceProfile::current() outside platform/ui" \
    'append Common/Views/Mixer/DVFXSelection.cpp "double inset() { return ui::DeviceProfile::current().isPad() ? 8 : 4; }"'
# An allowed use that went away leaves its entry behind.
expect Common/AudioEngine/AudioLoop/RemoteIO.cpp "allows \"checkMonitorState\", which is no longer there" \
    'sed -i "s/if (UIDevicePlatform::isPhone()) checkMonitorState();/checkMonitorState();/" Common/AudioEngine/AudioLoop/RemoteIO.cpp'
# A screen whose registration the start-up never reaches.
expect Common/Main/ScreenLayouts.cpp "DVAboutViewController::registerLayout() is not reached from registerScreenLayouts()" \
    'sed -i "/DVAboutViewController::registerLayout();/d" Common/Main/ScreenLayouts.cpp'
# A member answering a stored flag and a comment naming the question are no questions.
cp "$work/Common/Views/Dialogs/DVDialogSheet.cpp" "$work/saved"
append "$work/Common/Views/Dialogs/DVDialogSheet.cpp" "// isPhone() is the device rules' question; list.isPhone() is a stored answer"
append "$work/Common/Views/Dialogs/DVDialogSheet.cpp" "bool narrow(const Flags& list) { return list.isPhone(); }"
append "$work/Common/Views/Dialogs/DVDialogSheet.cpp" "bool wide(const ui::DeviceProfile& p) { return p.isPad(); }"
check >/dev/null 2>"$work/out" || { echo "FAIL: a member or a comment counted: $(cat "$work/out")"; failures=$((failures + 1)); }
cp "$work/saved" "$work/Common/Views/Dialogs/DVDialogSheet.cpp"

[ "$failures" -eq 0 ] && echo "check-screens: every wrong build refused"
exit "$failures"
