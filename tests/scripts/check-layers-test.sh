#!/usr/bin/env bash
# scripts/check-layers on a copy of the tree: the tree as it is passes, and each deliberately wrong
# include, link, layer order or page below makes it fail with the reason named. Usage: check-layers-test.sh <source root>
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources, CMake files, scripts and pages only: build folders and version control stay behind.
(cd "$src" && find . -path ./build -prune -o -path ./.git -prune -o \
    \( -name '*.h' -o -name '*.cpp' -o -name 'CMakeLists.txt' -o -name '*.cmake' -o -path './docs/*' \
    -o -path './scripts/*' -o -name '*.sh' \) -print0 |
    tar --null -T - -cf -) | tar -xf - -C "$work"
cp "$src/scripts/check-layers" "$work/check-layers"
check() { "$work/check-layers" --root "$work"; }

failures=0
check >/dev/null 2>"$work/out" || { echo "FAIL: the tree as it is: $(cat "$work/out")"; failures=1; }

# expect <file> <what the check must report> <edit>: runs the edit (a shell command on the copy), expects
# a failure whose report names the file and the reason, then restores the file.
expect() {
    local file=$1 want=$2 edit=$3
    cp "$work/$file" "$work/saved"
    (cd "$work" && eval "$edit")
    if check >/dev/null 2>"$work/out"; then
        echo "FAIL: passed after: $edit"
        failures=$((failures + 1))
    elif ! grep -F -- "$file" "$work/out" | grep -qF -- "$want"; then
        echo "FAIL: after: $edit"
        echo "  expected a line naming $file with: $want"
        sed 's/^/  got: /' "$work/out"
        failures=$((failures + 1))
    fi
    cp "$work/saved" "$work/$file"
}
prepend() { sed -i "1i $2" "$1"; }

expect platform/foundation/Log.cpp "platform includes nothing outside platform" \
    'prepend platform/foundation/Log.cpp "#include \"Common/Consts/ConstStrings.h\""'
expect dsp/EQ.cpp "dsp includes nothing of ours outside dsp" \
    'prepend dsp/EQ.cpp "#include \"platform/foundation/Log.h\""'
expect Common/AudioEngine/AudioLoop/AudioEngine.cpp "the engine-render layer may not include the content-store layer" \
    'prepend Common/AudioEngine/AudioLoop/AudioEngine.cpp "#include \"Common/Core/CoreData/CDSample.h\""'
expect Common/AudioIO/WaveParser.cpp "the engine-render layer includes no interface (platform/ui)" \
    'prepend Common/AudioIO/WaveParser.cpp "#include \"platform/ui/View.h\""'
expect Common/Views/Mixer/DVFXSelection.cpp "views include no render-thread code" \
    'prepend Common/Views/Mixer/DVFXSelection.cpp "#include \"Common/AudioEngine/AudioLoop/AudioEngine.h\""'
# A view that knows nothing of the engine includes none of it.
expect Common/Views/Artwork/DVDrawing.cpp "the widgets layer may not include the live-setup layer" \
    'prepend Common/Views/Artwork/DVDrawing.cpp "#include \"Common/AudioEngine/ChannelClasses/GroupInfo.h\""'
expect ipad/Screens/DVRootViewController.cpp "screens include no render-thread code" \
    'prepend ipad/Screens/DVRootViewController.cpp "#include \"Common/AudioEngine/GeneralClasses/MixAtomicQueue.h\""'
# A service shows no view, the content store draws nothing, the dispatcher opens no screen.
expect Common/Services/SoundPacks/ExpansionManager.cpp "the app-services layer may not include the views layer" \
    'prepend Common/Services/SoundPacks/ExpansionManager.cpp "#include \"Common/Views/Dialogs/DVAlertView.h\""'
expect Common/Core/CoreData/CDAsset.cpp "the content-store layer includes no interface (platform/ui)" \
    'prepend Common/Core/CoreData/CDAsset.cpp "#include \"platform/ui/View.h\""'
expect Common/Core/Dispatcher/DVDispatcher.cpp "the app-services layer may not include the views layer" \
    'prepend Common/Core/Dispatcher/DVDispatcher.cpp "#include \"Common/Views/Store/DVExpansionStoreDetails.h\""'
expect Common/Core/Dispatcher/DVDispatcher.cpp "the app-services layer may not include the screens layer" \
    'prepend Common/Core/Dispatcher/DVDispatcher.cpp "#include \"ipad/Screens/DVRootViewController.h\""'
# The live sound setup is read by the documents, never the other way round.
expect Common/AudioEngine/ChannelClasses/ContentRef.cpp "the live-setup layer may not include the documents layer" \
    'prepend Common/AudioEngine/ChannelClasses/ContentRef.cpp "#include \"Common/ProjectIO/FileHelper.h\""'
# A notification name is posted, observed and compared through its publisher's constant, never as text.
expect ipad/Screens/DVRootViewController.cpp "is written as text; post and observe it through the constant" \
    'prepend ipad/Screens/DVRootViewController.cpp "void f() { foundation::NotificationCenter::defaultCenter().post(\"DVTimelineRebuild\"); }"'
expect tests/Common/AudioEngine/Session/SessionMgrTest.cpp "use kBPMChanged of Common/AudioEngine/Session/SessionNotifications.h" \
    'prepend tests/Common/AudioEngine/Session/SessionMgrTest.cpp "static const std::string expected = \"DVBPMChanged\";"'
# Every folder has a named layer, and every name is one of the table.
expect CMakeLists.txt "names a layer engine-misc that the layer table lacks" \
    'sed -i "s/layer:content-store/layer:engine-misc/" CMakeLists.txt'
expect CMakeLists.txt "platform/foundation in DV_FOLDERS has no known layer before it" \
    'sed -i "/layer:platform/d" CMakeLists.txt'
# Each layer is one run of DV_FOLDERS, below every layer that may include it: a layer continued after
# another, or a table that lets a layer include a later one, would let two layers include each other.
expect CMakeLists.txt "the layer documents has a second run in DV_FOLDERS" \
    'sed -i "s#^        Common/ProjectIO/Mixdown#    layer:documents\n&#" CMakeLists.txt'
expect check-layers "the layer table lets documents include engine-model, which DV_FOLDERS lists later" \
    'sed -i "s/\"documents\": (\"platform\",/\"documents\": (\"engine-model\", \"platform\",/" check-layers'
expect check-layers "the layer table lets engine-model and project-ops include each other" \
    'sed -i "s/^    \"engine-model\": (/    \"engine-model\": (\"project-ops\", /" check-layers'
# The map shows the layer table DV_FOLDERS and the layer table make: a stale one fails, whichever side moved.
expect docs/architecture.md "the layer table differs from DV_FOLDERS and the layer table" \
    'sed -i "s/| live-setup | \`Common\/AudioEngine\/ChannelClasses\` |/| live-setup | \`Common\/AudioEngine\/ChannelClasses\`, \`Common\/AudioEngine\/Sequencer\` |/" docs/architecture.md'
expect docs/architecture.md "the layer table differs from DV_FOLDERS and the layer table" \
    'sed -i "/^        Common\/Core\/Waveform\$/d; s#^        Common/AudioEngine/Session\$#&\n        Common/Core/Waveform#" CMakeLists.txt'
# A page of docs that names a file the tree lacks is stale.
expect docs/architecture.md "names Common/AudioEngine/Sequencer/SequencerGone.cpp, which the tree lacks" \
    'sed -i "s#Sequencer/SequencerLive.cpp#Sequencer/SequencerGone.cpp#" docs/architecture.md'
expect docs/building-a-screen.md "names platform/ui/Gone.h, which the tree lacks" \
    'sed -i "s#platform/ui/Layouts.h#platform/ui/Gone.h#" docs/building-a-screen.md'
# An include the link graph does not allow: the stream classes do not link the voice engine.
expect Common/AudioEngine/StreamClasses/GroupStreamPlayer.cpp "but engine_stream does not link it" \
    'prepend Common/AudioEngine/StreamClasses/GroupStreamPlayer.cpp "#include \"Common/AudioEngine/AudioLoop/AudioEngine.h\""'
# A header may use only what its target links PUBLIC: audioio links the audio layer PRIVATE.
expect Common/AudioIO/CWaveFile.h "does not link it PUBLIC (a header includes it)" \
    'prepend Common/AudioIO/CWaveFile.h "#include \"platform/audio/AudioFileReader.h\""'
# A link up the folder order closes a cycle.
expect Common/AudioEngine/GeneralClasses/CMakeLists.txt "a folder listed later in DV_FOLDERS" \
    'sed -i "s/Threads::Threads/Threads::Threads dv::engine_audioloop/" Common/AudioEngine/GeneralClasses/CMakeLists.txt'
expect dsp/music/CMakeLists.txt "links dsp PUBLIC, but no header of music includes it" \
    'sed -i "s/DVScaleChordDefinitions.cpp/DVScaleChordDefinitions.cpp PUBLIC_LIBS dv::dsp/" dsp/music/CMakeLists.txt'
expect dsp/EQ.cpp "must be written from the source root" \
    'prepend dsp/EQ.cpp "#include \"EQ.h\""'

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of check-layers failed"
    exit 1
fi
echo "check-layers refused every wrong include and link"
