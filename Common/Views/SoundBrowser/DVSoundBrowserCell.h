#pragma once
// The row of the sound browser's lists: a category or folder icon, the node's title, a favourite star for
// factory sounds, a function image at the right end (folder arrow, check mark or playing mark), an
// "edited" label and an activated background. The list controller configures it entirely through setData
// and the four mark setters; the row reports only the favourite toggle back. Main thread only.
#include "Common/Data/DVPlainTableCellData.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstant.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/TableViewCell.h"

#include <string>

class DVSoundBrowserCellDelegate
{
public:
    virtual ~DVSoundBrowserCellDelegate() = default;
    // The node's isFavorite has just been flipped by the row's star.
    virtual void favoriteButtonChangedWithData(const DVNodePtr& data) = 0;
};

class DVSoundBrowserCell : public ui::TableViewCell
{
public:
    static constexpr const char* kLayoutName = "DVSoundBrowserCell";
    static constexpr const char* kReuseIdentifier = "SoundBrowser";
    static constexpr double kTitleKern = 0.32;
    // The wanted one of a pair of placements and the one that yields.
    static constexpr double kPriorityWanted = 999;
    static constexpr double kPriorityYielding = 500;

    // Registers the layouts "DVSoundBrowserCell" and "DVItunesTrackCell" once.
    static void registerLayouts();

    explicit DVSoundBrowserCell(std::string reuseIdentifier = kReuseIdentifier);

    const DVNodePtr& data() const { return m_data; }
    virtual void setData(const DVNodePtr& data);

    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool checked);
    bool isPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool playing);
    bool isActivated() const { return m_isActivated; }
    void setIsActivated(bool activated);
    bool isEdited() const { return m_isEdited; }
    void setIsEdited(bool edited);

    // The star takes the node's isFavorite.
    void setIsFavorite();
    // The star's action: flips the node's isFavorite and reports the node.
    void clickFavorite();

    DVSoundBrowserCellDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVSoundBrowserCellDelegate* delegate) { m_delegate = delegate; } // not owned

    using ui::TableViewCell::setHighlighted;
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    void setHighlighted(bool highlighted, bool animated) override;
    void layoutSubviews() override;

    ui::ImageView& bkgImageView() { return *m_bkgImageView; }
    ui::Label& titleLabel() { return *m_titleLabel; }
    ui::ImageView& icoImageView() { return *m_icoImageView; }
    ui::ImageView& functionImageView() { return *m_functionImageView; }
    ui::Button& btnFavorite() { return *m_btnFavorite; }
    ui::Label& isEditedLabel() { return *m_isEditedLabel; }
    // Placements, each a distance from the row's right edge to the centre of what it places, except the
    // edited one: the gap from the function image's centre to the edited label's left edge.
    ui::LayoutConstant& imageViewNormalConstraint() { return m_imageViewNormalConstraint; }
    ui::LayoutConstant& imageViewEditedConstraint() { return m_imageViewEditedConstraint; }
    ui::LayoutConstant& editedLabelFactoryConstraint() { return m_editedLabelFactoryConstraint; }
    ui::LayoutConstant& editedLabelUserContraint() { return m_editedLabelUserContraint; }
    double defaultConstant() const { return m_defaultConstant; }
    double folderConstant() const { return m_folderConstant; }

protected:
    // Records the outlets, sizes the row for the device and reads the placements as the layout left them.
    void awakeFromLayout(ui::LayoutContext& ctx);
    // The title's frame; the media-library row shares the height with the artist.
    virtual ui::Rect titleFrame(double left, double right) const;
    double titleLeft() const;

private:
    static ui::Ref<ui::Image> iconFor(const DVPlainTableCellData& node);

    DVNodePtr m_data;
    bool m_isChecked = false;
    bool m_isPlaying = false;
    bool m_isActivated = false;
    ui::Ref<ui::ImageView> m_bkgImageView;
    ui::Ref<ui::Label> m_titleLabel;
    ui::Ref<ui::ImageView> m_icoImageView;
    ui::Ref<ui::ImageView> m_functionImageView;
    double m_defaultConstant = 0;
    double m_folderConstant = 0;
    double m_highlightWhite = 0.2;                    // the profile's, from the layout
    ui::Color m_activatedColour = ui::Color::clear(); // the profile's, from the layout
    bool m_isEdited = false;
    ui::Ref<ui::Button> m_btnFavorite;
    ui::LayoutConstant m_editedLabelFactoryConstraint;
    ui::LayoutConstant m_editedLabelUserContraint;
    ui::Ref<ui::Label> m_isEditedLabel;
    ui::LayoutConstant m_imageViewNormalConstraint;
    ui::LayoutConstant m_imageViewEditedConstraint;
    DVSoundBrowserCellDelegate* m_delegate = nullptr;
};
