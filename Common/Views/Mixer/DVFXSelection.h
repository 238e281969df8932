#pragma once
// The list from which the user picks the effect of an effect unit: a title, a back button and one checked
// row per effect. Everything it shows comes from its delegate, read when the delegate is set, and every pick
// goes back to it. The mixer slides it in over the panels and releases it when it closes. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <string>
#include <vector>

class DVFXSelection;

class DVFXSelectionDelegate
{
public:
    virtual ~DVFXSelectionDelegate() = default;
    virtual void shouldCloseFXSelection(DVFXSelection& list) = 0;
    virtual void didSelectFxAtIndex(std::int64_t index) = 0;
    virtual std::vector<std::string> fxListForSelection(DVFXSelection& list) = 0;
    virtual std::int64_t selectedFxIndex() = 0;
};

class DVFXSelection : public ui::ViewController,
                      private ui::TableViewDataSource,
                      private ui::TableViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVFXSelection";

    DVFXSelection();
    ~DVFXSelection() override;

    DVFXSelectionDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVFXSelectionDelegate* delegate); // not owned
    const std::string& fxTitle() const { return m_fxTitle; }
    void setFxTitle(const std::string& title);
    void backButtonPressed();
    void releaseUI();

    std::int64_t selectedItemIndex() const { return m_selectedItemIndex; }
    const std::vector<std::string>& effectList() const { return m_effectList; }
    ui::TableView* tableView() const { return m_tableView.get(); }
    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::Button* backButton() const { return m_backButton.get(); }

    void viewDidLoad() override;

    // Registers the layout "DVFXSelection" (done by the constructor).
    static void registerLayout();

private:
    static void build(ui::LayoutContext& ctx, DVFXSelection& owner);

    int numberOfRows(ui::TableView&, int) override;
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override;
    std::optional<double> heightForRow(ui::TableView&, ui::IndexPath) override;
    void didSelectRow(ui::TableView& table, ui::IndexPath path) override;

    ui::Ref<ui::TableView> m_tableView;
    std::vector<std::string> m_effectList;
    std::int64_t m_selectedItemIndex = -1;
    DVFXSelectionDelegate* m_delegate = nullptr;
    std::string m_fxTitle;
    ui::Ref<ui::ImageView> m_bkgImageView;
    ui::Ref<ui::Label> m_titleLabel;
    ui::Ref<ui::Button> m_backButton;
};
