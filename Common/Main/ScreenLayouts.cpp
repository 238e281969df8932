/*
 * Registers the program's screen layouts in one call. The list runs once, on the first call to
 * registerScreenLayouts(), and goes straight to the static registration function of one class
 * after another, plus two free functions that belong to the phone and the tablet. Names, outlets
 * and builders stay with those classes, as LevelMeterView::registerLayout() shows for a layout of
 * its own; this code holds nothing but the list. The calls take no arguments and pass nothing on
 * to one another.
 */
#include "Common/Main/ScreenLayouts.h"

#include "Common/Main/DebugView.h"
#include "Common/Views/Controls/DVMainMenuCell.h"
#include "Common/Views/Controls/DVPatternEditButton.h"
#include "Common/Views/Controls/ScaleChord/DVScaleChordViewController.h"
#include "Common/Views/Controls/Tempo/BpmPicker.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVInputDialogViewController.h"
#include "Common/Views/Dialogs/DVProgressOverlayViewController.h"
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"
#include "Common/Views/Export/DVExportAudioViewController.h"
#include "Common/Views/Export/DVExportToSoundCloudViewController.h"
#include "Common/Views/Export/DVExportToStompdeckViewController.h"
#include "Common/Views/Export/DVSoundCloudBaseViewController.h"
#include "Common/Views/GroupButtonsPanel/DVGroupButtonsPanelViewController.h"
#include "Common/Views/Import/DVImportFromDocumentViewController.h"
#include "Common/Views/Input/InputNavigation/DVInputNavigationViewController.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Pads/DVPadsShortcutViewController.h"
#include "Common/Views/Input/Pads/DVPadsStepViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"
#include "Common/Views/Input/Velocity/DVArpSettingsViewController.h"
#include "Common/Views/Input/Velocity/DVRadioButtonGroupViewController.h"
#include "Common/Views/Input/Velocity/DVVelocityComplexViewController.h"
#include "Common/Views/Input/Velocity/DVVelocityViewController.h"
#include "Common/Views/MenuPages/DVAboutViewController.h"
#include "Common/Views/MenuPages/DVHelpViewController.h"
#include "Common/Views/MenuPages/DVNewFeaturesViewController.h"
#include "Common/Views/Mixer/DVFXFaderViewController.h"
#include "Common/Views/Mixer/DVFXSelection.h"
#include "Common/Views/Mixer/DVFXViewController.h"
#include "Common/Views/Performance/DVAbletonLinkViewController.h"
#include "Common/Views/Performance/DVColorPickerViewController.h"
#include "Common/Views/Performance/DVHistoryViewController.h"
#include "Common/Views/Performance/DVModeSelectViewController.h"
#include "Common/Views/Performance/DVPadColorViewController.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/Performance/DVPatternLengthViewController.h"
#include "Common/Views/Performance/DVTempoViewController.h"
#include "Common/Views/Projects/DVProjectBrowserViewController.h"
#include "Common/Views/Projects/DVUnsavedWorkViewController.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "Common/Views/Sample/DVSampleEditViewController.h"
#include "Common/Views/Sample/DVSampleRecordViewController.h"
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "Common/Views/SoundBrowser/DVPlainTableViewController.h"
#include "Common/Views/SoundBrowserScreen/DVAudioClipboardPasteViewController.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "Common/Views/Store/DVExpansionStoreCells.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/Store/DVExpansionStoreViewController.h"
#include "Common/Views/Waveform/DVWaveformPreviewStripViewController.h"
#include "Common/Views/Waveform/WaveformView.h"
#include "ipad/Screens/DVLeftControlPanelViewController.h"
#include "ipad/Screens/DVMenuViewController.h"
#include "ipad/Screens/DVMixerViewController.h"
#include "ipad/Screens/DVPerformanceRightPanelViewController.h"
#include "ipad/Screens/DVPerformanceViewController.h"
#include "ipad/Screens/DVRootViewController.h"
#include "ipad/Screens/DVScreens.h"
#include "ipad/Screens/DVTopToolbarViewController.h"
#include "iphone/Views/DVBottomToolbarIPhoneViewController.h"
#include "iphone/Views/DVTopToolbarIPhoneViewController.h"
#include "iphone/Views/MainView.h"
#include "iphone/Views/RootViewController.h"

// A class added to this list needs its header above as well as its call below. The other way is
// the one LevelMeterView takes, registering from its own constructor.
void registerScreenLayouts()
{
    // The initialiser of a local static runs on the first call only, and later calls skip the
    // whole list. If an entry throws, the static stays uninitialised and the next call starts
    // again from the top, so the earlier entries run a second time. No entry may call
    // registerScreenLayouts() itself, because re-entering the initialiser of the same static is
    // undefined behaviour.
    static const bool registered = [] {
        // No included header bears this class's name, so look for its declaration inside one of
        // the others; the same goes for DVExpansionStoreCatalogCell below.
        DVTwoButtonsDialogViewController::registerLayout();
        DVProgressOverlayViewController::registerLayout();
        DVInputDialogViewController::registerLayout();
        DVSelectFolderViewController::registerLayout();
        DVImportFromDocumentViewController::registerLayout();
        DVExpansionStoreViewController::registerLayout();
        DVExpansionStoreDetails::registerLayout();
        // The function is registerLayouts() here, in the plural, as it is for DVMainMenuCell and
        // DVRadioButtonGroupViewController; the other classes in the list have registerLayout().
        DVExpansionStoreCatalogCell::registerLayouts();
        DVMainMenuCell::registerLayouts();
        DVPatternEditButton::registerLayout();
        DVScaleChordViewController::registerLayout();
        // The list is not limited to whole screens: controls and cells have entries of their own
        // beside the view controllers.
        BpmPicker::registerLayout();
        DVPadsStepViewController::registerLayout();
        DVPadsShortcutViewController::registerLayout();
        DVPadsViewController::registerLayout();
        DVKeysScrollViewController::registerLayout();
        DVRadioButtonGroupViewController::registerLayouts();
        DVArpSettingsViewController::registerLayout();
        DVVelocityViewController::registerLayout();
        DVVelocityComplexViewController::registerLayout();
        DVFXSelection::registerLayout();
        DVFXViewController::registerLayout();
        DVFXFaderViewController::registerLayout();
        WaveformView::registerLayout();
        DVWaveformPreviewStripViewController::registerLayout();
        DVPlainTableViewController::registerLayout();
        DVSoundBrowserViewController::registerLayout();
        DVAudioClipboardPasteViewController::registerLayout();
        DVSceneTimelineViewController::registerLayout();
        DVHelpViewController::registerLayout();
        DVAboutViewController::registerLayout();
        DVNewFeaturesViewController::registerLayout();
        DVColorPickerViewController::registerLayout();
        DVPadColorViewController::registerLayout();
        DVTempoViewController::registerLayout();
        DVAbletonLinkViewController::registerLayout();
        DVModeSelectViewController::registerLayout();
        DVPatternLengthViewController::registerLayout();
        DVHistoryViewController::registerLayout();
        DVPatternEditMenuViewController::registerLayout();
        DVSampleStartStopEditingViewController::registerLayout();
        DVSampleRecordViewController::registerLayout();
        DVSampleEditViewController::registerLayout();
        DVSampleEditRootViewController::registerLayout();
        DVGroupButtonsPanelViewController::registerLayout();
        DVStreamingViewController::registerLayout();
        DVExportAudioViewController::registerLayout();
        DVUnsavedWorkViewController::registerLayout();
        DVProjectBrowserViewController::registerLayout();
        DVPerformanceViewController::registerLayout();
        DVMixerViewController::registerLayout();
        // The developer overlay is registered along with the ordinary screens, whether or not it
        // is ever toggled. The four level meters it holds have no entry here, since their
        // constructor sees to that.
        DebugView::registerLayout();
        DVMenuViewController::registerLayout();
        // A free function, not a member of one class. It runs without a test of the device, so the
        // phone's layouts are registered on a tablet profile too.
        registerPhoneScreenLayouts();
        MainView::registerLayout();
        DVExportToStompdeckViewController::registerLayout();
        DVExportToSoundCloudViewController::registerLayout();
        DVSoundCloudBaseViewController::registerLayout();
        DVInputNavigationViewController::registerLayout();
        DVPerformanceRightPanelViewController::registerLayout();
        DVTopToolbarViewController::registerLayout();
        DVLeftControlPanelViewController::registerLayout();
        // This is the root from the ipad folder. RootViewController, near the end of the list, is
        // a different class from the iphone folder and the one QuickActions works with.
        DVRootViewController::registerLayout();
        // The tablet's counterpart of registerPhoneScreenLayouts(), equally unconditional: the
        // choice between phone and tablet is made at run time, in makeDeviceAppDelegate(), and not
        // by what is registered.
        registerTabletScreenLayouts();
        DVTopToolbarIPhoneViewController::registerLayout();
        DVBottomToolbarIPhoneViewController::registerLayout();
        RootViewController::registerLayout();
        // The value carries no result. It is there because the static needs something to be
        // initialised with, and the cast to void after the lambda keeps the compiler from warning
        // about an unused variable.
        return true;
    }();
    (void)registered;
}
