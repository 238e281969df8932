# The program on a file system that grants locks differently: the library of
# tests/platform/foundation/LockRefusal.c preloaded in front of flock and fcntl answers as the NFS client
# does (EBADF for an exclusive lock on a descriptor not open for writing, as a folder's) or as a server
# without a lock service (ENOLCK). The player starts, plays, stops on Ctrl-C and saves its working copy; a
# mixdown writes its file in the data folder and on another disk (when there is one); each says once per
# folder that it goes on without locks there, none takes a refusal for another program, and nothing of
# theirs is left in the data folder or beside the outputs.
foreach(_dv_refusal EBADF ENOLCK)
    add_test(NAME drumvale.RunsWhereLocksAreRefusedAs${_dv_refusal}
             COMMAND sh -c [=[
EXE=$0 TOOL=$1 ROOT=$2 SHIM=$3 REFUSAL=$4
rm -rf "$ROOT" && mkdir -p "$ROOT" || exit 1
copy="$ROOT/Library/TmpProject/tmpProject.dvlprj"
"$TOOL" make "$ROOT" "$copy" 30 && touch -d '2000-01-01' "$copy" && "$TOOL" make "$ROOT" "$ROOT/Program Test.dvlprj" || exit 1
# env runs the program in its own process (a function put in the background would be a shell that takes
# no Ctrl-C).
run() {
    env LD_PRELOAD="$SHIM" DV_LOCK_REFUSAL="$REFUSAL" DRUMVALE_AUDIO_DEVICE=null \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$EXE" --root "$ROOT" "$@"
}
env LD_PRELOAD="$SHIM" DV_LOCK_REFUSAL="$REFUSAL" DRUMVALE_AUDIO_DEVICE=null \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$EXE" --root "$ROOT" > "$ROOT/play.txt" 2>&1 &
pid=$!
for i in $(seq 1 300); do grep -q '^Playing' "$ROOT/play.txt" && break; sleep 0.1; done
sleep 0.5
kill -INT $pid
wait $pid
played=$?
run --mixdown "$ROOT/Program Test.dvlprj" "$ROOT/out.wav" > "$ROOT/mix.txt" 2>&1
mixed=$?
other=/dev/shm/drumvale-refused-locks-$$
elsewhere=0
if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$ROOT")" ] && mkdir -p "$other"; then
    trap 'rm -rf "$other"' EXIT
    run --mixdown "$ROOT/Program Test.dvlprj" "$other/out.wav" > "$ROOT/mix-elsewhere.txt" 2>&1
    elsewhere=$?
    [ $elsewhere -eq 0 ] && "$TOOL" check "$other/out.wav" 264704 && [ "$(ls -A "$other")" = "out.wav" ] || elsewhere=1
fi
for f in play mix mix-elsewhere; do [ -f "$ROOT/$f.txt" ] && { echo "== $f"; cat "$ROOT/$f.txt"; }; done
left=$(find "$ROOT" -name '*.tmp-*' -o -name 'DVRender-*' -o -name 'DVExport-*' -o -name 'DVImport-*' -o -name 'drumvale-mixdown-*')
[ -z "$left" ] || { echo "left behind: $left"; exit 1; }
for f in play mix; do
    twice=$(grep -o 'The file system of .* does not lock there' "$ROOT/$f.txt" | sort | uniq -d)
    [ -z "$twice" ] || { echo "said more than once: $twice"; exit 1; }
done
case $REFUSAL in
EBADF) said="The file system of $ROOT/tmp does not lock there (Bad file descriptor)"; log="$ROOT/mix.txt" ;;
*) said="The file system of $ROOT does not lock there (No locks available)"; log="$ROOT/play.txt" ;;
esac
[ $played -eq 0 ] && grep -q '^Stopped' "$ROOT/play.txt" && grep -q 'Saved the working copy' "$ROOT/play.txt" &&
test "$(find "$copy" -newermt 2001-01-01)" = "$copy" && ! grep -q 'another Drumvale' "$ROOT/play.txt" &&
[ $mixed -eq 0 ] && "$TOOL" check "$ROOT/out.wav" 264704 && [ $elsewhere -eq 0 ] && grep -qF "$said" "$log"
]=] $<TARGET_FILE:drumvale> $<TARGET_FILE:drumvale_test_project> ${CMAKE_CURRENT_BINARY_DIR}/refused-locks-${_dv_refusal}
                     $<TARGET_FILE:dv_lock_refusal> ${_dv_refusal})
    set_tests_properties(drumvale.RunsWhereLocksAreRefusedAs${_dv_refusal} PROPERTIES TIMEOUT 300)
endforeach()

# A mixdown killed between naming its copy beside the output and the rename left that copy: the next
# mixdown to that output clears it, and only copies of exactly that output's name and form.
add_test(NAME drumvale.AMixdownClearsTheCopyAKilledOneLeftBesideItsOutput
         COMMAND sh -c [=[
rm -rf "$2" && mkdir -p "$2/mixes" && "$1" make "$2" "$2/Program Test.dvlprj" || exit 1
sh -c 'exit 0' & wait $!; ended=$!
for name in out.wav.tmp-$ended-r0 out.wav.tmp-$ended-0 other.wav.tmp-$ended-r0 out.wav.tmp-$ended-r0.notes; do
    echo "a killed copy?" > "$2/mixes/$name" || exit 1
done
"$0" --root "$2" --mixdown "$2/Program Test.dvlprj" "$2/mixes/out.wav" && "$1" check "$2/mixes/out.wav" 264704 || exit 1
left=$(LC_ALL=C ls -A "$2/mixes" | tr '\n' ' ')
want="other.wav.tmp-$ended-r0 out.wav out.wav.tmp-$ended-0 out.wav.tmp-$ended-r0.notes "
[ "$left" = "$want" ] || { echo "left: $left"; echo "want: $want"; exit 1; }
]=] $<TARGET_FILE:drumvale> $<TARGET_FILE:drumvale_test_project> ${CMAKE_CURRENT_BINARY_DIR}/killed-copy-sandbox)
set_tests_properties(drumvale.AMixdownClearsTheCopyAKilledOneLeftBesideItsOutput PROPERTIES TIMEOUT 180)

# Two starts on one data folder stay apart where the lock says nothing of who holds it: a held lock answered
# EACCES (as the SMB client answers it), or every lock answered ENOLCK (a server without a lock service).
# A second player and a second window beside a running first hand over to it, and the first plays on; one
# beside a first that listens but does not answer (stopped) says so and ends with 1; the first saves on Ctrl-C.
# Two started at the same moment do not both run.
foreach(_dv_refusal EACCES ENOLCK)
    add_test(NAME drumvale.TwoStartsStayApartWhereLocksAreRefusedAs${_dv_refusal}
             COMMAND sh -c [=[
EXE=$0 TOOL=$1 ROOT=$2 SHIM=$3 REFUSAL=$4
rm -rf "$ROOT" && mkdir -p "$ROOT" || exit 1
"$TOOL" make "$ROOT" "$ROOT/Library/TmpProject/tmpProject.dvlprj" 30 || exit 1
export LD_PRELOAD="$SHIM" DV_LOCK_REFUSAL="$REFUSAL" DRUMVALE_AUDIO_DEVICE=null
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
fail() {
    for f in first player window stopped; do [ -f "$ROOT/$f.txt" ] && { echo "== $f"; cat "$ROOT/$f.txt"; }; done
    echo "FAILED: $*"
    kill -CONT $first; kill -INT $first
    exit 1
}
"$EXE" --root "$ROOT" > "$ROOT/first.txt" 2>&1 &
first=$!
for i in $(seq 1 300); do grep -q '^Playing' "$ROOT/first.txt" && break; sleep 0.1; done
grep -q '^Playing' "$ROOT/first.txt" || fail "the first does not play"
said="drumvale: another Drumvale is running with the data folder $ROOT: handed over to it"
timeout 20 "$EXE" --root "$ROOT" > "$ROOT/player.txt" 2>&1
rc=$?
[ $rc -eq 0 ] && grep -qxF "$said" "$ROOT/player.txt" && ! grep -q '^Playing' "$ROOT/player.txt" || fail "second player: exit $rc"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$EXE" --root "$ROOT" --window > "$ROOT/window.txt" 2>&1
rc=$?
[ $rc -eq 0 ] && grep -qxF "$said" "$ROOT/window.txt" || fail "second window: exit $rc"
kill -0 $first 2>/dev/null || fail "the first ended"
kill -STOP $first
timeout 30 "$EXE" --root "$ROOT" > "$ROOT/stopped.txt" 2>&1
rc=$?
kill -CONT $first
[ $rc -eq 1 ] && grep -qF "drumvale: another Drumvale (process $first) holds the data folder $ROOT and does not answer" "$ROOT/stopped.txt" &&
    ! grep -q '^Playing' "$ROOT/stopped.txt" || fail "beside a stopped first: exit $rc"
kill -INT $first
wait $first
rc=$?
[ $rc -eq 0 ] && grep -q 'Saved the working copy' "$ROOT/first.txt" &&
[ "$(grep -c 'Another start with this data folder was handed over to this one' "$ROOT/first.txt")" -eq 2 ] || fail "the first: exit $rc"
# Two started at once: one plays, the other ends without playing.
"$EXE" --root "$ROOT" > "$ROOT/a.txt" 2>&1 &
a=$!
"$EXE" --root "$ROOT" > "$ROOT/b.txt" 2>&1 &
b=$!
first=$a
for i in $(seq 1 300); do kill -0 $a 2>/dev/null && kill -0 $b 2>/dev/null || break; sleep 0.1; done
if kill -0 $a 2>/dev/null; then running=$a; else running=$b; fi
kill -0 $running 2>/dev/null && ! { kill -0 $a 2>/dev/null && kill -0 $b 2>/dev/null; } || { kill -INT $a $b; fail "two at once: both ran or none"; }
[ "$(cat "$ROOT/a.txt" "$ROOT/b.txt" | grep -c '^Playing')" -le 1 ] || { kill -INT $running; fail "two at once: both played"; }
kill -INT $running
wait $running
]=] $<TARGET_FILE:drumvale> $<TARGET_FILE:drumvale_test_project> ${CMAKE_CURRENT_BINARY_DIR}/two-starts-${_dv_refusal}
                     $<TARGET_FILE:dv_lock_refusal> ${_dv_refusal})
    set_tests_properties(drumvale.TwoStartsStayApartWhereLocksAreRefusedAs${_dv_refusal} PROPERTIES TIMEOUT 180)
endforeach()

# A lock file this user cannot open (a link put in its place; another user's, mode 600) tells nothing of who
# uses the folder: a start asks the program of this user on the folder, and with none ends at once naming the
# file and why, never taking it for a program that does not answer.
add_test(NAME drumvale.ALockFileThisUserCannotOpenIsNamed
         COMMAND sh -c [=[
EXE=$0 TOOL=$1 ROOT=$2
rm -rf "$ROOT" && mkdir -p "$ROOT/link" "$ROOT/first" || exit 1
export DRUMVALE_AUDIO_DEVICE=null
fail() { for f in "$ROOT"/*.txt; do echo "== $f"; cat "$f"; done; echo "FAILED: $*"; kill -INT $first 2>/dev/null; exit 1; }
ln -s elsewhere "$ROOT/link/drumvale.lock"
timeout 30 "$EXE" --root "$ROOT/link" > "$ROOT/link.txt" 2>&1
rc=$?
said="drumvale: the data folder's lock file $ROOT/link/drumvale.lock cannot be opened (it is a symbolic link), so whether another program uses the folder cannot be told; this one ends (remove the file if none does, or --root DIR chooses another folder)"
[ $rc -eq 1 ] && grep -qxF "$said" "$ROOT/link.txt" && ! grep -q '^Playing\|does not answer' "$ROOT/link.txt" || fail "a link: exit $rc"
# Beside a program of this user's on the folder, that program is asked first.
"$TOOL" make "$ROOT/first" "$ROOT/first/Library/TmpProject/tmpProject.dvlprj" 30 || exit 1
"$EXE" --root "$ROOT/first" > "$ROOT/first.txt" 2>&1 &
first=$!
for i in $(seq 1 300); do grep -q '^Playing' "$ROOT/first.txt" && break; sleep 0.1; done
rm -f "$ROOT/first/drumvale.lock" && ln -s elsewhere "$ROOT/first/drumvale.lock" || fail "no link"
timeout 30 "$EXE" --root "$ROOT/first" > "$ROOT/beside.txt" 2>&1
rc=$?
[ $rc -eq 0 ] && grep -qxF "drumvale: another Drumvale is running with the data folder $ROOT/first: handed over to it" "$ROOT/beside.txt" ||
    fail "beside a first: exit $rc"
kill -INT $first
wait $first || fail "the first"
# Another user's lock file, as a start as someone else meets it: only where this test may be that user.
[ "$(id -u)" = 0 ] && command -v setpriv > /dev/null || exit 0
as=65534
mkdir -p "$ROOT/theirs" && printf '' > "$ROOT/theirs/drumvale.lock" && chmod 600 "$ROOT/theirs/drumvale.lock" &&
    chown "$as" "$ROOT/theirs" || exit 1
setpriv --reuid=$as --regid=$as --clear-groups test -x "$EXE" -a -w "$ROOT/theirs" || { echo "user $as cannot run the program here: that case is left out"; exit 0; }
setpriv --reuid=$as --regid=$as --clear-groups env -u XDG_RUNTIME_DIR HOME="$ROOT/theirs" \
    timeout 30 "$EXE" --root "$ROOT/theirs" > "$ROOT/theirs.txt" 2>&1
rc=$?
[ $rc -eq 1 ] && grep -qF "drumvale: the data folder's lock file $ROOT/theirs/drumvale.lock cannot be opened (Permission denied)" "$ROOT/theirs.txt" ||
    fail "another user's: exit $rc"
]=] $<TARGET_FILE:drumvale> $<TARGET_FILE:drumvale_test_project> ${CMAKE_CURRENT_BINARY_DIR}/unopenable-lock)
set_tests_properties(drumvale.ALockFileThisUserCannotOpenIsNamed PROPERTIES TIMEOUT 180)
