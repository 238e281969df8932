#include "Common/Views/Dialogs/DVSelectFolderViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Additional/ViewAttributes+DVAdditional.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Views/Dialogs/DVIconTextCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"

#include <algorithm>

namespace {

constexpr double kFolderPanelWidth = 480, kFolderPanelHeight = 520;
constexpr double kFolderHeadHeight = 50, kFolderButtonHeight = 54;

} // namespace

DVSelectFolderViewController::DVSelectFolderViewController(std::string header, CDUserPathNode& rootNode,
                                                           CDExpansion& expansion)
    : ui::ViewController(kLayoutName), m_headerTitle(std::move(header)), m_rootNode(rootNode),
      m_expansion(expansion)
{}

DVSelectFolderViewController::~DVSelectFolderViewController()
{
    if (m_tableView) {
        m_tableView->dataSource = nullptr;
        m_tableView->setDelegate(nullptr);
    }
}

void DVSelectFolderViewController::loadView()
{
    auto root = ui::make<ui::View>(ui::Rect(0, 0, kFolderPanelWidth, kFolderPanelHeight));
    root->setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    m_headTitle = ui::make<ui::Label>(ui::Rect(0, 0, kFolderPanelWidth, kFolderHeadHeight));
    m_headTitle->setTextAlignment(ui::TextAlignment::Center);
    m_headTitle->setTextColor(UIColorDVAdditional::textViewHeaderColor());
    m_headTitle->setFont(ui::Font::named("HelveticaNeue", 18));
    m_headTitle->setText(m_headerTitle);
    root->addSubview(m_headTitle);

    m_tableView =
        ui::make<ui::TableView>(ui::Rect(0, kFolderHeadHeight, kFolderPanelWidth,
                                         kFolderPanelHeight - kFolderHeadHeight - kFolderButtonHeight));
    m_tableView->registerCell(DVIconTextCell::kIdentifier,
                              [](const std::string& id) { return ui::make<DVIconTextCell>(id); });
    m_tableView->dataSource = this;
    m_tableView->setDelegate(this);
    root->addSubview(m_tableView);

    const double y = kFolderPanelHeight - kFolderButtonHeight;
    m_cancelButton = ui::make<ui::Button>(ui::Rect(0, y, kFolderPanelWidth / 2, kFolderButtonHeight));
    m_okButton =
        ui::make<ui::Button>(ui::Rect(kFolderPanelWidth / 2, y, kFolderPanelWidth / 2, kFolderButtonHeight));
    using UIButtonDVAdditional::setDialogStyle;
    if (UIDevicePlatform::isPhone()) {
        m_cancelButton->setTitle("Cancel", ui::kStateNormal);
        setDialogStyle(*m_okButton, "DialogRectBtn", "OK", 4, "");
        m_okButton->setTitleFont(ui::Font::named("HelveticaNeue", 14));
    } else {
        setDialogStyle(*m_cancelButton, "DialogLeftBtn", "Cancel", 6, "Light");
        setDialogStyle(*m_okButton, "DialogRightBtn", "OK", 2, "Bold");
    }
    m_cancelButton->accessibilityLabel = "Cancel";
    m_okButton->accessibilityLabel = "OK";
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto wire = [weak](ui::Button& button, void (DVSelectFolderViewController::*method)()) {
        button.addTarget(
            [weak, method](ui::Control&, const ui::Event*) {
                if (auto self = std::static_pointer_cast<DVSelectFolderViewController>(weak.lock()))
                    (self.get()->*method)();
            },
            ui::kTouchUpInside);
    };
    wire(*m_cancelButton, &DVSelectFolderViewController::clickCancel);
    wire(*m_okButton, &DVSelectFolderViewController::clickOk);
    root->addSubview(m_cancelButton);
    root->addSubview(m_okButton);
    setView(root);

    m_rootNodeIndentOffset = getNodeDepth(m_rootNode);
    initFoldersList();
    m_tableView->reloadData();
    setCurrentSelection(0);
}

void DVSelectFolderViewController::setCurrentSelection(int row)
{
    m_currentSelection = row >= 0 && row < int(m_availableFolders.size()) ? row : -1;
    if (m_tableView && m_currentSelection >= 0)
        m_tableView->selectRow(ui::IndexPath{0, m_currentSelection}, false, ui::ScrollPosition::Top);
}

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
    for (CDUserPathNode* child : getChildren(node)) {
        list.push_back(child);
        addChildren(*child, level + 1, list);
    }
}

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
    for (const CDUserPathNode* p = node.parent(); p && depth < CDUserPathNode::kMaxDepth; p = p->parent())
        ++depth;
    return depth;
}

std::string DVSelectFolderViewController::getNameForNode(const CDUserPathNode& node) const
{
    const ConstStrings& s = ConstStrings::sharedString();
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
    if (m_delegate) m_delegate->selectFolderShouldClose();
    foundation::NotificationCenter::defaultCenter().post(kReloadSoundBrowserNotification, nullptr);
}

int DVSelectFolderViewController::numberOfRows(ui::TableView&, int)
{
    return int(m_availableFolders.size());
}

ui::Ref<ui::TableViewCell> DVSelectFolderViewController::cellForRow(ui::TableView& table, ui::IndexPath path)
{
    auto cell =
        std::dynamic_pointer_cast<DVIconTextCell>(table.dequeueReusableCell(DVIconTextCell::kIdentifier));
    if (!cell) cell = ui::make<DVIconTextCell>();
    const CDUserPathNode& node = *m_availableFolders[std::size_t(path.row)];
    cell->setBackgroundView(ui::make<ui::View>(cell->bounds()));
    cell->icon().setImage(ui::Image::named(kFolderIcon));
    cell->title().setText(getNameForNode(node));
    cell->setOffset(double(getNodeDepth(node) - m_rootNodeIndentOffset) * kIndentPerLevel);
    return cell;
}

std::optional<double> DVSelectFolderViewController::heightForRow(ui::TableView&, ui::IndexPath)
{
    return UITableViewDVAdditional::heightForRow();
}

std::optional<double> DVSelectFolderViewController::heightForHeader(ui::TableView& table, int section)
{
    return DVTableViewHeader::heightForLeftHeaderInSection(section, false, table);
}

ui::Ref<ui::View> DVSelectFolderViewController::viewForHeader(ui::TableView& table, int section)
{
    return DVTableViewHeader::viewForLeftHeaderInSection(section, false, table, "Choose Folder");
}

void DVSelectFolderViewController::didSelectRow(ui::TableView&, ui::IndexPath path)
{
    m_currentSelection = path.row;
}
