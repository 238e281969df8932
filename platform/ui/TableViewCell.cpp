/*
 * Builds a row out of stacked layers: background at the back, selected background just under the
 * content view, then the separator and delete button, which are made when first needed. State
 * setters record a flag and switch the affected views at once, while frames are assigned in
 * layoutSubviews, so adding or showing a layer requests a layout. Since a cell serves many rows in
 * turn, prepareForReuse returns highlight, selection, delete button and alpha to their defaults.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/Animation.h"
#include "platform/ui/UiConstants.h"

namespace ui {

// The base class is built first, so bounds() already reflects the frame when the content view is
// made.
TableViewCell::TableViewCell(std::string reuseIdentifier, Rect frame)
    : View(frame), m_reuseIdentifier(std::move(reuseIdentifier)), m_content(make<View>(bounds()))
{
    addSubview(m_content);
}

void TableViewCell::prepareForReuse()
{
    setHighlighted(false, false);
    setSelected(false, false);
    // Hides the button but leaves its old action attached; the next show replaces it.
    showDeleteConfirmation(false);
    setAlpha(1);
}

Label& TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = make<Label>(m_content->bounds().insetBy(kTableCellTextInset, 0));
        // Lets the label follow the content view, which layoutSubviews resizes, without being laid
        // out there.
        m_textLabel->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
        m_content->addSubview(m_textLabel);
    }
    return *m_textLabel;
}

void TableViewCell::setBackgroundView(Ref<View> view)
{
    if (m_background) m_background->removeFromSuperview();
    m_background = std::move(view);
    if (m_background) insertSubview(m_background, 0);
    updateBackgrounds();
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(Ref<View> view)
{
    if (m_selectedBackground) m_selectedBackground->removeFromSuperview();
    m_selectedBackground = std::move(view);
    // Placed directly below the content, which keeps it above the plain background at index 0.
    if (m_selectedBackground) insertSubview(m_selectedBackground, *m_content, Order::Below);
    // A view set on a cell that is already selected must show at once, and on any other it must
    // start hidden.
    updateBackgrounds();
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool animated)
{
    (void)animated;
    if (selected == m_selected) return;
    m_selected = selected;
    updateBackgrounds();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated)
{
    (void)animated;
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    if (m_textLabel) m_textLabel->setHighlighted(highlighted || m_selected);
    updateBackgrounds();
}

void TableViewCell::updateBackgrounds()
{
    // Either state lights the row, so ending a highlight on a selected row keeps its selected
    // background.
    const bool lit = m_selected || m_highlighted;
    if (m_selectedBackground) m_selectedBackground->setHidden(!lit);
    if (m_textLabel) m_textLabel->setHighlighted(lit);
}

void TableViewCell::setEditing(bool editing, bool animated)
{
    (void)animated;
    m_editing = editing;
    // Leaving edit mode closes an open delete button; entering it does not open one.
    if (!editing) showDeleteConfirmation(false);
}

void TableViewCell::showDeleteConfirmation(bool show, std::function<void()> onDelete)
{
    if (!show) {
        if (m_deleteButton) m_deleteButton->setHidden(true);
        return;
    }
    if (!m_deleteButton) {
        m_deleteButton = make<Button>();
        m_deleteButton->setTitle(std::string("Delete"), kStateNormal);
        m_deleteButton->setTitleColor(Color::white(), kStateNormal);
        m_deleteButton->setBackgroundColor(Color::from255(230, 50, 40));
        m_deleteButton->accessibilityLabel = "Delete";
        addSubview(m_deleteButton);
    }
    // The button is kept between uses, so earlier actions are removed first. Otherwise one tap
    // could also run the action of a row the cell served before.
    m_deleteButton->removeAllTargets();
    if (onDelete)
        m_deleteButton->addTarget([onDelete = std::move(onDelete)](Control&, const Event*) { onDelete(); },
                                  kTouchUpInside);
    m_deleteButton->setHidden(false);
    bringSubviewToFront(*m_deleteButton);
    setNeedsLayout();
}

void TableViewCell::setSeparator(std::optional<Color> color, EdgeInsets inset, double thickness)
{
    // drawsSeparator is read only here, so changing it takes effect the next time the table sets
    // the separator.
    if (!color || !drawsSeparator) {
        if (m_separator) m_separator->setHidden(true);
        return;
    }
    if (!m_separator) {
        m_separator = make<View>();
        // Touches on the line pass to the views beneath it.
        m_separator->setHitMode(HitMode::Never);
        addSubview(m_separator);
    }
    if (m_separator->backgroundColor() != color) m_separator->setBackgroundColor(color);
    m_separator->setHidden(false);
    m_separatorInset = inset;
    m_separatorThickness = thickness;
    setNeedsLayout();
}

void TableViewCell::layoutSubviews()
{
    const Rect b = bounds();
    // With a 320 by 44 cell, a left inset of 15 and a thickness of 0.5, the line is at x 15, y
    // 43.5 and is 305 wide.
    if (m_separator)
        m_separator->setFrame({m_separatorInset.left, b.height() - m_separatorThickness,
                               b.width() - m_separatorInset.left - m_separatorInset.right,
                               m_separatorThickness});
    m_content->setFrame(b);
    if (m_background) m_background->setFrame(b);
    if (m_selectedBackground) m_selectedBackground->setFrame(b);
    // The button covers the right end of the row at full height; the content view keeps its full
    // width beneath it.
    if (m_deleteButton)
        m_deleteButton->setFrame(
            Rect(b.width() - kTableDeleteButtonWidth, 0, kTableDeleteButtonWidth, b.height()));
}

} // namespace ui
