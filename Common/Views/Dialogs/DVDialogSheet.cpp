/*
 * Makes the root view a dialog is laid out in and fits a header title beside the button at its
 * left.
 */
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

void DVDialogSheet::placeHeaderTitle(ui::Label& title, const ui::View& leftButton, double width)
{
    const ui::Rect button = leftButton.frame();
    const double clear = button.maxX();
    // With a width of 320 and a button from 10 to 60, a text of up to 200 is centred on the
    // screen. A longer one gets 320 - 60 - 10 = 250, ending as far from the right edge as the
    // button starts from the left.
    const double centred = width - 2 * clear;
    const double textWidth = title.sizeThatFits({}).width;
    const double titleWidth = textWidth <= centred ? centred : width - clear - button.x();
    title.setFrame(ui::Rect(clear, title.frame().y(), titleWidth, title.frame().height()));
}
