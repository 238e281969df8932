#include "Common/Views/Dialogs/DVDialogSheet.h"

#include "Common/Additional/UIColor+DVAdditional.h"

DVDialogSheet DVDialogSheet::frame(const ui::DeviceProfile& profile, ui::Size size, bool followsContainer)
{
    DVDialogSheet sheet;
    sheet.fillsScreen = size.width == kFillsScreen.width && size.height == kFillsScreen.height;
    sheet.size = sheet.fillsScreen ? profile.bounds().size : size;
    sheet.root = ui::make<ui::View>(ui::Rect({0, 0}, sheet.size));
    sheet.root->setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    if (sheet.fillsScreen || followsContainer)
        sheet.root->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    return sheet;
}
