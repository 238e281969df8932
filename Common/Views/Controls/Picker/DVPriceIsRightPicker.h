#pragma once
// The wheel picker: a vertical list of text rows the user flicks or taps. It always comes to rest with one
// row centred in its visible rows and reports that row twice: "will end selecting" as soon as the target
// row is known, "did end selecting" once the wheel rests on it. Rows are stacked from y 0 in steps of
// cellHeight, with half the visible rows of blank padding above and below, so content offset
// row × cellHeight centres data row `row`. The picker is its own scroll delegate. Main thread only.
#include "Common/Views/Controls/Picker/DVPriceIsRightPickerCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <string>

class DVPriceIsRightPicker;

class DVPriceIsRightPickerDatasource
{
public:
    virtual ~DVPriceIsRightPickerDatasource() = default;
    virtual int numberOfRowsInPicker(DVPriceIsRightPicker& picker) = 0;
    virtual std::string textForRow(DVPriceIsRightPicker& picker, int row) = 0;
    // Optional: the picker shows 5 rows when the source does not say.
    virtual int numberOfVisibleRows(DVPriceIsRightPicker& picker)
    {
        (void)picker;
        return kDefaultVisibleRows;
    }
    static constexpr int kDefaultVisibleRows = 5;
};

class DVPriceIsRightPickerDelegate
{
public:
    virtual ~DVPriceIsRightPickerDelegate() = default;
    virtual void willEndSelecting(DVPriceIsRightPicker& picker, int row) = 0;
    virtual void didEndSelecting(DVPriceIsRightPicker& picker, int row) = 0;
};

class DVPriceIsRightPicker : public ui::ScrollView, private ui::ScrollViewDelegate
{
public:
    static constexpr double kDisabledAlpha = 0.3;

    explicit DVPriceIsRightPicker(ui::Rect frame = {});
    ~DVPriceIsRightPicker() override;

    void awakeFromNib();
    void setFrame(ui::Rect frame) override;

    void reloadData();
    void setSelectedIndex(int row) { setSelectedIndex(row, false); }
    void setSelectedIndex(int row, bool animated);
    void scrollToIndex(int row, bool animated) { setSelectedIndex(row, animated); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    void setDisabledOverlayImageName(const std::string& name);
    void updateSelectedCells();

    int numberOfRows();
    std::string textForRow(int row);
    int numberOfVisibleRows();

    int cellHeight() const { return m_cellHeight; }
    int selectedIndex() const { return m_selectedIndex; }
    int previousIndex() const { return m_previousIndex; }
    int nextPosition() const { return m_nextPosition; }
    int cellCount() const { return m_cellCount; }
    DVPriceIsRightPickerDelegate* pirdelegate() const { return m_pirdelegate; }
    void setPirdelegate(DVPriceIsRightPickerDelegate* d) { m_pirdelegate = d; }
    DVPriceIsRightPickerDatasource* pirdatasource() const { return m_pirdatasource; }
    void setPirdatasource(DVPriceIsRightPickerDatasource* d) { m_pirdatasource = d; }
    const ui::Ref<ui::ImageView>& disabledOverlay() const { return m_disabledOverlay; }
    // The cell of a data row, null for a row not placed.
    DVPriceIsRightPickerCell* cellForRow(int row) const;

    void cellPressed(ui::Control& cell);
    // Settles on the row nearest the content offset (after a drag without deceleration or at the end of one).
    void centerOnClosestPage();

    // The scroll delegate's reports (public so owners and tests can drive a rest where they need it).
    void scrollViewDidEndDragging(ui::ScrollView& view, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& view) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& view) override;

private:
    void setup();
    void computeCellHeight();
    void addBlankCell();
    void addCellForIndex(int row);
    void addRow(const ui::Ref<DVPriceIsRightPickerCell>& cell);
    void addBlankCellsForTopOrBottom();
    void removeAllCells();
    void setEmptyState();
    ui::Rect overlayFrame(ui::Size size) const;
    int clampedRow(int row);

    bool m_enabled = true;
    int m_cellHeight = 0;
    int m_selectedIndex = 0;
    int m_previousIndex = -1;
    int m_nextPosition = 0;
    int m_cellCount = 0;
    DVPriceIsRightPickerDelegate* m_pirdelegate = nullptr;
    DVPriceIsRightPickerDatasource* m_pirdatasource = nullptr;
    ui::Ref<ui::ImageView> m_disabledOverlay;
    std::vector<ui::Ref<DVPriceIsRightPickerCell>> m_cells;
};
