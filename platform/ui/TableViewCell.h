#pragma once
// A table row's view: a content view the screens fill, background and selected-background views, selected
// and highlighted state (animated or not), the editing and delete-confirmation states the table sets, and
// the reuse identifier under which the table keeps it for later rows. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace ui {

class TableViewCell : public View
{
public:
    explicit TableViewCell(std::string reuseIdentifier = {}, Rect frame = {});

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Called by the table before a dequeued cell serves another row; overrides call the base.
    virtual void prepareForReuse();

    View& contentView() { return *m_content; }
    // A plain text label in the content view, made on first use (cells built per row without reuse).
    Label& textLabel();
    const Ref<View>& backgroundView() const { return m_background; }
    void setBackgroundView(Ref<View> view);
    const Ref<View>& selectedBackgroundView() const { return m_selectedBackground; }
    void setSelectedBackgroundView(Ref<View> view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated);

    // Edit mode and the delete button of a swipe or of edit mode; the table drives both.
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated);
    bool showsDeleteConfirmation() const { return m_deleteButton && !m_deleteButton->isHidden(); }
    void showDeleteConfirmation(bool show, std::function<void()> onDelete = {});
    Button* deleteButton() const { return m_deleteButton.get(); }

    // The hairline under the row (the table sets it); no colour, no line. A row whose background draws its
    // own edges (a part of a rounded group) turns it off for good: the table's line would cross its corners.
    void setSeparator(std::optional<Color> color, EdgeInsets inset, double thickness);
    bool drawsSeparator = true;
    View* separatorView() const { return m_separator.get(); }

    void layoutSubviews() override;

private:
    void updateBackgrounds();

    std::string m_reuseIdentifier;
    Ref<View> m_content;
    Ref<Label> m_textLabel;
    Ref<View> m_background;
    Ref<View> m_selectedBackground;
    Ref<Button> m_deleteButton;
    Ref<View> m_separator;
    EdgeInsets m_separatorInset;
    double m_separatorThickness = 1;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
};

} // namespace ui
