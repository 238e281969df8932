#pragma once
// The sample screen of the selected pad (or of the keys channel in keys mode): two tabs, record and edit,
// over the record page or the edit page; it slides the pad colour panel in and out and opens the start/stop
// editor for both pages. Which page opens: the edit page without an input, or with a sound when the last
// page was edit; else the record page. Main thread only.
#include "Common/Views/Performance/DVPadColorViewController.h"
#include "Common/Views/Sample/DVSampleEditViewController.h"
#include "Common/Views/Sample/DVSamplePanelChannel.h"
#include "Common/Views/Sample/DVSampleRecordViewController.h"
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The sample screen's pages, as the shell remembers the last one.
enum DVSamplerPage : int { DVSamplerPageRecord = 0, DVSamplerPageEdit = 1 };

class DVSampleEditRootViewController : public ui::ViewController,
                                       public DVSampleRecordDelegate,
                                       public DVSampleEditDelegate,
                                       public DVPadColorDelegate,
                                       public DVSampleStartStopEditingViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVSampleEditRootViewController";
    static constexpr double kColorSlideSeconds = 0.25;
    static constexpr const char* kNoInputTitle = "Info";
    static constexpr const char* kNoInputMessage =
        "No Microphone Available in your device. Connect a Headset to your device to use this Mode.";
    static constexpr const char* kNoInputButton = "Dismiss";

    // `shell` (not owned): the application around the screen; the screen hands it to the panels it makes.
    explicit DVSampleEditRootViewController(DVAppShell& shell);
    ~DVSampleEditRootViewController() override;
    static void registerLayout();

    // ---- tabs and pages ----
    void clickRecord() { clickRecordFromUser(true); }
    void clickRecordFromUser(bool user);
    void clickEdit();
    void refresh();
    void stopRecord();

    // ---- editor and colour panel ----
    void showStartStopEditingView();
    void showColorPicker();
    void hideColorPicker();

    void shouldShowSampleEditingBySampleRecord() override { showStartStopEditingView(); }
    void shouldShowSampleEditingBySampleEdit() override { showStartStopEditingView(); }
    void shouldShowPadColorPicker() override { showColorPicker(); }
    void padColorPickerShouldClose() override { hideColorPicker(); }
    void didFinishEditFile(const std::optional<std::string>& name) override;

    DVSampleRecordViewController* sampleRecordView() const { return m_sampleRecordView.get(); }
    DVSampleEditViewController* sampleEditView() const { return m_sampleEditView.get(); }
    DVPadColorViewController* changeColorController() const { return m_changeColorController.get(); }
    DVSampleStartStopEditingViewController* startStopEditView() const
    {
        return m_startStopEditView.lock().get();
    }
    ui::Button* recordButton() const { return m_recordButton.get(); }
    ui::Button* editButton() const { return m_editButton.get(); }
    int lastSamplerState() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    explicit DVSampleEditRootViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, DVSampleEditRootViewController& owner);
    void setLastSamplerState(int page);
    void releaseSampleEdit();
    void releaseSampleRecord();
    void placePanel(ui::ViewController& panel, double y);

    DVAppShell& appShell() const { return requireAppShell(m_shell, "the sample screen"); }

    DVAppShell* m_shell = nullptr;
    ui::Ref<DVSampleRecordViewController> m_sampleRecordView;
    ui::Ref<DVSampleEditViewController> m_sampleEditView;
    ui::Ref<DVPadColorViewController> m_changeColorController;
    // Not owned: the editor keeps itself alive while it is shown.
    std::weak_ptr<DVSampleStartStopEditingViewController> m_startStopEditView;
    std::vector<foundation::ObserverToken> m_observers;
    ui::Ref<ui::Button> m_recordButton, m_editButton;
    // From the build's variant: where the panels start below the tabs, and the tabs' artwork.
    double m_recordTop = 0, m_editTop = 0;
    std::array<const char*, 4> m_tabArt{};
};
