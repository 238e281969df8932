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
