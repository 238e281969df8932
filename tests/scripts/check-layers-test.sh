#!/usr/bin/env bash
# scripts/check-layers on a copy of the tree: the tree as it is passes, and each deliberately wrong
# include, link, layer order or page below makes it fail with the reason named. Usage: check-layers-test.sh <source root>
set -euo pipefail
. "$(dirname "$0")/check-on-a-copy.sh"

# The sources, CMake files, scripts and pages only: build folders and version control stay behind.
check_a_copy "$1" check-layers . -path ./build -prune -o -path ./.git -prune -o \
    \( -name '*.h' -o -name '*.cpp' -o -name 'CMakeLists.txt' -o -name '*.cmake' -o -path './docs/*' \
    -o -path './scripts/*' -o -name '*.sh' \) -print0

# <file> | <what the check must report> | <the line put at its top>
expect_each_top_line <<'EOF'
platform/foundation/Log.cpp | platform includes nothing outside platform | #include "Common/Consts/ConstStrings.h"
dsp/EQ.cpp | dsp includes nothing of ours outside dsp | #include "platform/foundation/Log.h"
Common/AudioEngine/AudioLoop/AudioEngine.cpp | the engine-render layer may not include the content-store layer | #include "Common/Core/CoreData/CDSample.h"
Common/AudioIO/WaveParser.cpp | the engine-render layer includes no interface (platform/ui) | #include "platform/ui/View.h"
Common/Views/Mixer/DVFXSelection.cpp | views include no render-thread code | #include "Common/AudioEngine/AudioLoop/AudioEngine.h"
# A view that knows nothing of the engine includes none of it.
Common/Views/Artwork/DVDrawing.cpp | the widgets layer may not include the live-setup layer | #include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
ipad/Screens/DVRootViewController.cpp | screens include no render-thread code | #include "Common/AudioEngine/GeneralClasses/MixAtomicQueue.h"
# A service shows no view, the content store draws nothing, the dispatcher opens no screen.
Common/Services/SoundPacks/ExpansionManager.cpp | the app-services layer may not include the views layer | #include "Common/Views/Dialogs/DVAlertView.h"
Common/Core/CoreData/CDAsset.cpp | the content-store layer includes no interface (platform/ui) | #include "platform/ui/View.h"
Common/Core/Dispatcher/DVDispatcher.cpp | the app-services layer may not include the views layer | #include "Common/Views/Store/DVExpansionStoreDetails.h"
Common/Core/Dispatcher/DVDispatcher.cpp | the app-services layer may not include the screens layer | #include "ipad/Screens/DVRootViewController.h"
# The live sound setup is read by the documents, never the other way round.
Common/AudioEngine/ChannelClasses/ContentRef.cpp | the live-setup layer may not include the documents layer | #include "Common/ProjectIO/FileHelper.h"
# A notification name is posted, observed and compared through its publisher's constant, never as text.
ipad/Screens/DVRootViewController.cpp | is written as text; post and observe it through the constant | void f() { foundation::NotificationCenter::defaultCenter().post("DVTimelineRebuild"); }
tests/Common/AudioEngine/Session/SessionMgrTest.cpp | use kBPMChanged of Common/AudioEngine/Session/SessionNotifications.h | static const std::string expected = "DVBPMChanged";
EOF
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
