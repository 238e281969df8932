/*
 * Builds small trees of table nodes by hand and checks what adding, sorting, looking up and
 * selecting do to them. A level holds its rows either directly or in titled sections, and adding a
 * row records its place and parent in the row itself. Lookups then find a node by index path,
 * title, identifier or marker. The identifiers are made up by a helper, so no data store is
 * needed.
 */
#include "Common/Data/DVPlainTableCellData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The address of a static variable stands in for the store. It is the same on every call, so two
// identifiers made for the same row compare equal.
data::ObjectId id(std::int64_t row)
{
    static const int storeTag = 0;
    return data::ObjectId{1, row, reinterpret_cast<const data::Store*>(&storeTag)};
}

DVNodePtr row(const std::string& title, std::optional<data::ObjectId> identifier = std::nullopt,
              bool folder = false)
{
    DVNodePtr n = DVPlainTableCellData::createWithTitle(title);
    n->setMetadataID(identifier);
    n->setIsFolder(folder);
    return n;
}

// The level must already have a node list, because the pointer is dereferenced unchecked.
std::vector<std::string> titles(const DVNodePtr& level)
{
    std::vector<std::string> out;
    for (const DVNodePtr& n : *level->nodes()) out.push_back(n->title());
    return out;
}

} // namespace

TEST(PlainTableNode, FreshNodeHasNoSelectionAndFindsNothing)
{
    DVNodePtr level = DVPlainTableCellData::create();
    EXPECT_EQ(level->selectedSection(), -1);
    EXPECT_EQ(level->selectedRow(), -1);
    EXPECT_FALSE(level->isContainSection());
    // Before the first addition the lists are null and not empty. The lookups below must cope with
    // that and report "not found".
    EXPECT_EQ(level->nodes(), nullptr);
    EXPECT_EQ(level->section(), nullptr);
    EXPECT_EQ(level->nodeByIndexPath({0, 0}), nullptr);
    EXPECT_EQ(level->nodeByTitle(""), nullptr);
    EXPECT_EQ(level->nodeByMetadataID(id(1)), nullptr);
    EXPECT_EQ(level->nodeByMetadata(std::make_shared<const std::string>("All")), nullptr);
    EXPECT_FALSE(level->nodeIndexPathForMetadataID(id(1)).has_value());
}

// Rows record their own place when added; folders keep "none"; sections open by exact title.
TEST(PlainTableNode, BuildingRecordsPlacesAndSections)
{
    DVNodePtr flat = DVPlainTableCellData::create();
    flat->addCategoryNode(row("Folder", id(1), true));
    flat->addCategoryNode(row("Item", id(2)));
    // The folder records no place but still takes up row 0, so the item after it gets row 1.
    EXPECT_EQ((*flat->nodes())[0]->selectedRow(), -1);
    EXPECT_EQ((*flat->nodes())[0]->selectedSection(), -1);
    EXPECT_EQ((*flat->nodes())[1]->selectedRow(), 1);
    EXPECT_EQ((*flat->nodes())[1]->selectedSection(), 0);
    EXPECT_EQ((*flat->nodes())[1]->parentNode(), flat.get());

    DVNodePtr level = DVPlainTableCellData::create();
    DVNodePtr a = row("a", id(10)), b = row("b", id(11)), c = row("c", id(12));
    // Set before the row is added: the section opened for this row is expected to show the same
    // category.
    a->setItemCategory(2);
    // The first row with a new title opens its section, and later rows with that title join it.
    level->addNode(a, "Factory");
    level->addNode(b, "Factory");
    level->addNode(c, "factory"); // exact equality: another section
    ASSERT_EQ(level->section()->size(), 2u);
    EXPECT_TRUE(level->isContainSection());
    EXPECT_EQ((*level->section())[0]->itemCategory(), 2);
    struct Expect
    {
        DVNodePtr node;
        std::int64_t section, row;
    };
    for (const Expect& e : {Expect{a, 0, 0}, Expect{b, 0, 1}, Expect{c, 1, 0}}) {
        SCOPED_TRACE(e.node->title());
        EXPECT_EQ(e.node->selectedSection(), e.section);
        EXPECT_EQ(e.node->selectedRow(), e.row);
        EXPECT_EQ(e.node->parentNode(), level.get());
        EXPECT_EQ(e.node->parentSection(), (*level->section())[static_cast<std::size_t>(e.section)].get());
        // An index path names the row first and the section second, so c, the first row of the
        // second section, is found at {0, 1}.
        EXPECT_EQ(level->nodeByIndexPath({e.row, e.section}), e.node);
        EXPECT_EQ(level->nodeIndexPathForMetadataID(e.node->metadataID()), (DVIndexPath{e.row, e.section}));
    }
    level->addSection(DVPlainTableCellData::createWithTitle("Empty"));
    // Section 2 exists but holds no rows. The next line asks for a row past the end of a filled
    // section, and both must give null.
    EXPECT_EQ(level->nodeByIndexPath({0, 2}), nullptr);
    EXPECT_EQ(level->nodeByIndexPath({5, 0}), nullptr);
}

TEST(PlainTableNode, SortIsCaseSensitiveAndKeepsRecordedPlaces)
{
    DVNodePtr level = DVPlainTableCellData::create();
    level->addCategoryNode(row("alpha", id(1)));
    level->addCategoryNode(row("Zeta", id(2)));
    level->addCategoryNode(row("Beta", id(3)));
    level->sortNodes();
    // Capital letters sort before small ones, so "alpha" comes after "Zeta".
    EXPECT_EQ(titles(level), (std::vector<std::string>{"Beta", "Zeta", "alpha"}));
    // "alpha" now stands at index 2 but still reports row 0, the place where it was added. After a
    // sort the recorded row is no longer a position in the list.
    EXPECT_EQ(level->nodeByTitle("alpha")->selectedRow(), 0);
}

// Identifier lookups: the level itself first, sections before their rows, absent ids never match;
// marker lookups go by identity of the shared value, not its text.
TEST(PlainTableNode, LookupsByIdentifierAndMarker)
{
    // Two separate objects with equal text, so a lookup that compared the text would find the
    // wrong one acceptable.
    const DVMetadata all = std::make_shared<const std::string>("All");
    const DVMetadata sameText = std::make_shared<const std::string>("All");

    DVNodePtr level = row("Genre", id(7), true);
    DVNodePtr anonymous = row("no id");
    level->addCategoryNode(anonymous);
    DVNodePtr pseudo = row("All Kits", std::nullopt, true);
    pseudo->setMetadata(all);
    level->addCategoryNode(pseudo);
    level->addCategoryNode(row("Kit", id(8)));

    EXPECT_EQ(level->nodeByMetadataID(id(7)), level);
    // The level contains a row without an identifier, yet asking for no identifier must not match
    // it.
    EXPECT_EQ(level->nodeByMetadataID(std::nullopt), nullptr);
    EXPECT_EQ(level->nodeByMetadataID(id(8))->title(), "Kit");
    EXPECT_EQ(level->nodeIndexPathForMetadataID(id(8)), (DVIndexPath{2, 0}));
    EXPECT_EQ(level->nodeByMetadata(all), pseudo);
    EXPECT_EQ(level->nodeByMetadata(sameText), nullptr);
    EXPECT_EQ(level->nodeIndexPathForMetadata(all), (DVIndexPath{1, 0}));
    // The row is in the level, but its place is looked up by identifier and it has none.
    EXPECT_FALSE(level->nodeIndexPath(*anonymous).has_value());

    DVNodePtr sectioned = DVPlainTableCellData::create();
    DVNodePtr section = DVPlainTableCellData::createWithTitle("Library");
    section->setMetadataID(id(20));
    sectioned->addSection(section);
    // The row goes into the section after the section has joined the level, and it must still be
    // found from the level.
    section->addSectionItem(row("x", id(21)), 0);
    EXPECT_EQ(sectioned->nodeByMetadataID(id(20)), section);
    EXPECT_EQ(sectioned->nodeByMetadataID(id(21))->title(), "x");

    EXPECT_TRUE(level->markSelection(id(8)));
    EXPECT_EQ(level->selectedRow(), 2);
    // A failed selection reports false and leaves the earlier one, row 2, in place.
    EXPECT_FALSE(level->markSelection(id(99)));
    EXPECT_EQ(level->selectedRow(), 2);
}
