/*
 * Shows a folder tree as a flat table and reports the picked folder to a delegate. Building the
 * layout flattens the tree into m_availableFolders, loads the table and selects the first row;
 * from then on a row number is an index into that vector, and m_currentSelection is what OK and
 * New Folder act on. A folder made through the New Folder dialog comes back as a delegate call,
 * which rebuilds the vector, reloads the table and selects the new entry. OK and Cancel only tell
 * the delegate, which has to take the chooser away.
 */
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/ViewAttributes+DVAdditional.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Controls/Cells/DVIconTextCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"

#include <algorithm>

namespace {

constexpr double kFolderHeadHeight = 50, kFolderButtonHeight = 54, kFolderPhoneButtonInset = 6;
constexpr double kFolderCreateWidth = 110;

} // namespace

DVSelectFolderViewController::DVSelectFolderViewController(std::string header, CDUserPathNode& rootNode,
                                                           CDExpansion& expansion)
    : ui::ViewController(kLayoutName), m_headerTitle(std::move(header)), m_rootNode(rootNode),
      m_expansion(expansion)
{
    // Asked for on every construction but done once, so the layout is known by the time the
    // finished controller loads its view.
    registerLayout();
}

DVSelectFolderViewController::~DVSelectFolderViewController()
{
    // The dialog is shared and may outlive this object, so its back pointer is cut. That comes
    // before close(), so that closing cannot report into a chooser that is being destroyed.
    if (m_createFolder) {
        m_createFolder->setDelegate(nullptr);
        m_createFolder->close();
    }
    // The view tree also holds the table, which may therefore live longer than the controller it
    // asks for rows.
    if (m_tableView) {
        m_tableView->dataSource = nullptr;
        m_tableView->setDelegate(nullptr);
    }
}

void DVSelectFolderViewController::registerLayout()
{
    // The static's initialiser runs once per program. The factory below is for later use: running
    // it in here would re-enter this initialisation through the constructor.
    static const bool registered = [] {
        ui::layouts().add<DVSelectFolderViewController>(
            kLayoutName, &DVSelectFolderViewController::build,
            {"headTitle", "tableView", "okButton", "cancelButton", "createFolderButton"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                // The layout check shows the chooser over the user library's samples, as the importer does.
                CoreDataManager& data = CoreDataManager::sharedInstance();
                data::Context* context = data.contextForCurrentThread();
                // Without a context the library stays null and ends in the same LayoutError as a
                // missing library or root.
                CDExpansion* library =
                    context ? CDExpansion::expansionByProductId("userlibrary", *context) : nullptr;
                CDUserPathNode* root = data.userSamplesRoot();
                if (!library || !root) throw ui::LayoutError("the folder chooser needs the user library");
                return ui::make<DVSelectFolderViewController>("Import Audio", *root, *library);
            });
        return true;
    }();
    (void)registered;
}

void DVSelectFolderViewController::build(ui::LayoutContext& ctx, DVSelectFolderViewController& owner)
{
    // A box on the tablet; the whole screen on a phone, its parts following the screen's size.
    const auto [sheet, m] = DVDialogSheet::build(ctx, ui::tabletAndPhones(kPadMetrics, kPhoneMetrics));
    const double width = sheet.size.width, height = sheet.size.height;
    const ui::Ref<ui::View>& root = sheet.root;
    // Kept in the controller because the row and header callbacks get no layout context; both must
    // be set before the table asks for its first cells.
    owner.m_headerMetrics = DVTableViewHeader::metrics(ctx.profile());
    owner.m_rowHighlightColour = UIColorDVAdditional::cellBackgroundHighlighted(ctx.profile());
    auto& head = ctx.outlet("headTitle", owner.m_headTitle,
                            ui::make<ui::Label>(ui::Rect(0, 0, width, kFolderHeadHeight)));
    head.setTextAlignment(ui::TextAlignment::Center);
    head.setTextColor(UIColorDVAdditional::textViewHeaderColor());
    head.setFont(ui::Font::named("HelveticaNeue", 18));
    head.setText(owner.m_headerTitle);
    head.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_headTitle);

    // The table takes what the head and the bottom row leave: on the 520-high tablet box 520 - 50
    // - 54 = 416, from y = 50 to y = 466.
    auto& table =
        ctx.outlet("tableView", owner.m_tableView,
                   ui::make<ui::TableView>(ui::Rect(0, kFolderHeadHeight, width,
                                                    height - kFolderHeadHeight - kFolderButtonHeight)));
    table.registerCell(DVIconTextCell::kIdentifier,
                       [](const std::string& id) { return ui::make<DVIconTextCell>(id); });
    table.dataSource = &owner;
    table.setDelegate(&owner);
    table.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    UITableViewDVAdditional::useDarkPanelSeparators(table, 0);
    root->addSubview(owner.m_tableView);

    const double y = height - kFolderButtonHeight;
    // The phone's three buttons share the bottom row; the tablet's New Folder sits at the head's right.
    const double cancelWidth = m.rectButtons ? width / 3 : width / 2;
    auto& cancel = ctx.outlet("cancelButton", owner.m_cancelButton,
                              ui::make<ui::Button>(ui::Rect(0, y, cancelWidth, kFolderButtonHeight)));
    auto& ok =
        ctx.outlet("okButton", owner.m_okButton,
                   ui::make<ui::Button>(ui::Rect(width - cancelWidth, y, cancelWidth, kFolderButtonHeight)));
    auto& create = ctx.outlet(
        "createFolderButton", owner.m_createFolderButton,
        ui::make<ui::Button>(
            m.rectButtons ? ui::Rect(cancelWidth, y, width - 2 * cancelWidth, kFolderButtonHeight)
                          : ui::Rect(width - kFolderCreateWidth, 0, kFolderCreateWidth, kFolderHeadHeight)));
    auto plainTitle = [](ui::Button& button, const char* title) {
        button.setTitle(title, ui::kStateNormal);
        button.setTitleFont(ui::Font::named("HelveticaNeue", 14));
        button.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
        button.setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
    };
    using UIButtonDVAdditional::setDialogStyle;
    if (m.rectButtons) {
        // The phone's Cancel is a plain title; OK and New Folder are framed buttons inset from their cells.
        plainTitle(cancel, "Cancel");
        for (ui::Button* framed : {&ok, &create})
            framed->setFrame(framed->frame().insetBy(kFolderPhoneButtonInset, kFolderPhoneButtonInset));
        setDialogStyle(ok, "DialogRectBtn", "OK", 4, "");
        // Set after the style call, so the size of 14 holds whatever font the style has chosen.
        ok.setTitleFont(ui::Font::named("HelveticaNeue", 14));
        setDialogStyle(create, "DialogRectBtn", "New Folder", 4, "");
        create.setTitleFont(ui::Font::named("HelveticaNeue", 14));
        create.setAutoresizingMask(ui::kFlexibleTopMargin | ui::kFlexibleWidth | ui::kFlexibleLeftMargin |
                                   ui::kFlexibleRightMargin);
    } else {
        plainTitle(create, "New Folder");
        // Only the left margin gives way, so the button keeps its width and its distance from the
        // right edge.
        create.setAutoresizingMask(ui::kFlexibleLeftMargin);
        setDialogStyle(cancel, "DialogLeftBtn", "Cancel", 6, "Light");
        setDialogStyle(ok, "DialogRightBtn", "OK", 2, "Bold");
    }
    cancel.accessibilityLabel = "Cancel";
    ok.accessibilityLabel = "OK";
    create.accessibilityLabel = "New Folder";
    create.addTarget(ui::action(&owner, &DVSelectFolderViewController::clickCreateFolder),
                     ui::kTouchUpInside);
    // Must follow the title label, which spans the full width: on the tablet the button lies over
    // the label's right end.
    root->addSubview(owner.m_createFolderButton);
    cancel.setAutoresizingMask(ui::kFlexibleTopMargin | ui::kFlexibleWidth | ui::kFlexibleRightMargin);
    ok.setAutoresizingMask(ui::kFlexibleTopMargin | ui::kFlexibleWidth | ui::kFlexibleLeftMargin);
    cancel.addTarget(ui::action(&owner, &DVSelectFolderViewController::clickCancel), ui::kTouchUpInside);
    ok.addTarget(ui::action(&owner, &DVSelectFolderViewController::clickOk), ui::kTouchUpInside);
    root->addSubview(owner.m_cancelButton);
    root->addSubview(owner.m_okButton);
    owner.setView(root);

    // The order matters: cellForRow reads both the indent offset and the folder list, so they are
    // ready before the reload, and a row can be selected only once the table has it. Row 0 is the
    // root, which is listed in any case, so OK has an answer from the start.
    owner.m_rootNodeIndentOffset = owner.getNodeDepth(owner.m_rootNode);
    owner.initFoldersList();
    table.reloadData();
    owner.setCurrentSelection(0);
}

void DVSelectFolderViewController::setCurrentSelection(int row)
{
    // A row outside the list becomes -1, which makes OK and New Folder do nothing: with three
    // folders, 2 is kept while 3 and -5 both give -1.
    m_currentSelection = row >= 0 && row < int(m_availableFolders.size()) ? row : -1;
    if (m_tableView && m_currentSelection >= 0)
        m_tableView->selectRow(ui::IndexPath{0, m_currentSelection}, false, ui::ScrollPosition::Top);
}

void DVSelectFolderViewController::clickCreateFolder()
{
    if (!isViewLoaded() || view().isHidden()) return;
    if (m_currentSelection < 0 || m_currentSelection >= int(m_availableFolders.size())) return;
    if (m_createFolder) m_createFolder->close();
    m_createFolder = std::make_shared<DVCreateFolderDialog>();
    m_createFolder->setDelegate(this);
    // The dialog starts from the selected folder, not from m_rootNode, and gets the same library
    // that filters the list.
    m_createFolder->showWithRootNode(*m_availableFolders[std::size_t(m_currentSelection)], m_expansion);
}

// The new folder may land anywhere in the sorted list and shift the rows after it, so the old row
// number is worthless: the list is rebuilt and the selection looked up again.
void DVSelectFolderViewController::folderDidCreateNode(CDUserPathNode& node)
{
    initFoldersList();
    // Compared by object ID, so the match does not depend on both sides holding the same C++
    // object. A node the filter leaves out is not found, and the selection becomes -1.
    const auto found =
        std::find_if(m_availableFolders.begin(), m_availableFolders.end(),
                     [&](const CDUserPathNode* n) { return n->objectID() == node.objectID(); });
    m_currentSelection = found == m_availableFolders.end() ? -1 : int(found - m_availableFolders.begin());
    if (m_tableView) {
        // Reload before selecting, since the table still has the row count of the old list.
        m_tableView->reloadData();
        if (m_currentSelection >= 0)
            m_tableView->selectRow(ui::IndexPath{0, m_currentSelection}, false, ui::ScrollPosition::Middle);
    }
    // Released after the report returns: the dialog is still on the call stack.
    auto dialog = std::move(m_createFolder);
    (void)dialog;
}

// Nothing was added, so the list and the selection stay; emptying m_createFolder makes
// createFolder() return null again.
void DVSelectFolderViewController::folderCreateDidCancel()
{
    auto dialog = std::move(m_createFolder);
    (void)dialog;
}

// Refills the vector only. A caller must then reload the table and set the selection anew, because
// both still refer to the old rows.
void DVSelectFolderViewController::initFoldersList()
{
    m_availableFolders.clear();
    m_availableFolders.push_back(&m_rootNode);
    addChildren(m_rootNode, 0, m_availableFolders);
}

void DVSelectFolderViewController::addChildren(CDUserPathNode& node, int level,
                                               std::vector<CDUserPathNode*>& list) const
{
    // The depth bound keeps a damaged store with a cycle from recursing forever. The level is counted
    // down the walk itself, so a cycle among the children ends here whatever the parent links say.
    if (level >= CDUserPathNode::kMaxDepth) return;
    // Each child goes in ahead of its own subtree, so the list reads like an opened tree: root, A,
    // A's children, then B.
    for (CDUserPathNode* child : getChildren(node)) {
        list.push_back(child);
        addChildren(*child, level + 1, list);
    }
}

// A folder that lacks the library's tag is dropped together with everything below it, since
// addChildren descends only into what is returned here. Folders of equal name keep the order in
// which children() gives them.
std::vector<CDUserPathNode*> DVSelectFolderViewController::getChildren(CDUserPathNode& node) const
{
    std::vector<CDUserPathNode*> folders;
    for (CDUserPathNode* child : node.children())
        if (child->is_folder() && child->cdexpansionfilterContains(&m_expansion)) folders.push_back(child);
    std::stable_sort(folders.begin(), folders.end(),
                     [](const CDUserPathNode* a, const CDUserPathNode* b) { return a->name() < b->name(); });
    return folders;
}

int DVSelectFolderViewController::getNodeDepth(const CDUserPathNode& node) const
{
    int depth = 0;
    // Counts the parents up to the top: 0 for a node without a parent, 2 for its grandchild. The
    // bound ends the walk if the parent links form a loop.
    for (const CDUserPathNode* p = node.parent(); p && depth < CDUserPathNode::kMaxDepth; p = p->parent())
        ++depth;
    return depth;
}

std::string DVSelectFolderViewController::getNameForNode(const CDUserPathNode& node) const
{
    const ConstStrings& s = ConstStrings::sharedString();
    // Only a node without a parent gets the display name; a deeper folder that happens to have the
    // same stored name shows it unchanged.
    if (!node.parent() && node.name() == s.userSampleFolderName()) return s.sampleFolderName();
    return node.name();
}

void DVSelectFolderViewController::clickOk()
{
    if (!isViewLoaded() || view().isHidden()) return;
    if (m_currentSelection < 0 || m_currentSelection >= int(m_availableFolders.size())) return;
    if (m_delegate)
        m_delegate->selectFolderSelectedNode(*m_availableFolders[std::size_t(m_currentSelection)]);
}

void DVSelectFolderViewController::clickCancel()
{
    if (!isViewLoaded() || view().isHidden()) return;
    // The owner removes the chooser on this answer, so nothing after the call may touch a member;
    // the post needs only a class constant.
    if (m_delegate) m_delegate->selectFolderShouldClose();
    foundation::NotificationCenter::defaultCenter().post(kReloadSoundBrowserNotification, nullptr);
}

int DVSelectFolderViewController::numberOfRows(ui::TableView&, int)
{
    return int(m_availableFolders.size());
}

ui::Ref<ui::TableViewCell> DVSelectFolderViewController::cellForRow(ui::TableView& table, ui::IndexPath path)
{
    // The cast gives null both for an empty reuse queue and for a cell of another class, and a new
    // cell is made in either case.
    auto cell =
        std::dynamic_pointer_cast<DVIconTextCell>(table.dequeueReusableCell(DVIconTextCell::kIdentifier));
    if (!cell) cell = ui::make<DVIconTextCell>();
    cell->setHighlightedColor(m_rowHighlightColour);
    // The row is not checked here, which is why each rebuild of the list must be followed by a
    // reload.
    const CDUserPathNode& node = *m_availableFolders[std::size_t(path.row)];
    cell->setBackgroundView(ui::make<ui::View>(cell->bounds()));
    cell->icon().setImage(ui::Image::named(kFolderIcon));
    cell->title().setText(getNameForNode(node));
    // Depth is taken relative to the root, so the root sits at 0 wherever it lies in the tree:
    // with the root at depth 1, a folder at depth 3 is moved in by (3 - 1) * 25 = 50.
    cell->setOffset(double(getNodeDepth(node) - m_rootNodeIndentOffset) * kIndentPerLevel);
    return cell;
}

std::optional<double> DVSelectFolderViewController::heightForRow(ui::TableView&, ui::IndexPath)
{
    return UITableViewDVAdditional::heightForRow();
}

std::optional<double> DVSelectFolderViewController::heightForHeader(ui::TableView& table, int section)
{
    // The section and the flag must stay the same as in viewForHeader, so that the height fits the
    // header shown.
    return DVTableViewHeader::heightForLeftHeaderInSection(section, false, table);
}

ui::Ref<ui::View> DVSelectFolderViewController::viewForHeader(ui::TableView& table, int section)
{
    return DVTableViewHeader::viewForLeftHeaderInSection(m_headerMetrics, section, false, table,
                                                         "Choose Folder");
}

void DVSelectFolderViewController::didSelectRow(ui::TableView&, ui::IndexPath path)
{
    // Set directly, because the table already shows the touched row; setCurrentSelection would
    // scroll it to the top.
    m_currentSelection = path.row;
}
