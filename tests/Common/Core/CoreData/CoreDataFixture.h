/*
 * Gives database tests an open store and short helpers for filling it. SetUp points the shared
 * manager at a new file and keeps its main context, through which the helpers reach the store. The
 * helpers write with a blocking save, so their rows are stored before the test goes on. Libraries
 * must be added before the assets that refer to them.
 */
#pragma once
// The content database test fixture: a fresh store per test, libraries and user roots added on demand.
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace coredatatest {

struct Library
{
    const char* productId;
    const char* relPath;
    DVExpansionSourceType source;
    bool userCreated;
    int sortRank;
    // Defaults to true, so the constants below leave it out; a test sets it to false for a library
    // that is not installed.
    bool installed = true;
};

inline const Library kFactory{"factorylibrary", "Drumvale 2 Library", DVExpansionSourceFactory, false, 2};
inline const Library kFactoryLegacy{"factorylibrarylegacy", "Drumvale Library", DVExpansionSourceFactory,
                                    false, 1};
// Shares its relative path with kUserLegacy, so the two are told apart by product id and source,
// not by folder.
inline const Library kUser{"userlibrary", "User Library", DVExpansionSourceUser, true, 2};
inline const Library kUserLegacy{"userlibrarylegacy", "User Library", DVExpansionSourceAppGroup, true, 1};

class CoreDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Counts across the tests of one process, giving content-1.sqlite, content-2.sqlite and so
        // on. DRUMVALE_ROOT must be set, because a path cannot be built from a null pointer.
        static int counter = 0;
        const auto path = std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / "stores" /
                          ("content-" + std::to_string(++counter) + ".sqlite");
        ASSERT_TRUE(manager().setupCoreDataStackWithStoreURL(path));
        main = manager().getManagedContext();
        ASSERT_TRUE(main);
        ASSERT_EQ(main->concurrency(), data::Context::Concurrency::Main);
    }
    void TearDown() override
    {
        // The fixture lets go of its context before the manager shuts the store down.
        main.reset();
        manager().shutDown();
    }

    static CoreDataManager& manager() { return CoreDataManager::sharedInstance(); }
    // Goes through main, so it is valid only between SetUp and TearDown.
    data::Store& store() { return main->store(); }

    void addLibrary(const Library& l)
    {
        ASSERT_TRUE(store().saveWithBlockAndWait([&](data::Context& c) {
            // Looks for the product id first, so adding the same library again updates its row
            // instead of making a second one.
            auto* e = CDExpansion::expansionByProductId(l.productId, c);
            if (e == nullptr) e = c.insertNewObject<CDExpansion>();
            e->setName(l.productId);
            e->setProduct_id(l.productId);
            e->setRel_path(l.relPath);
            e->setExpansionSourceType(l.source);
            e->setUser_created(l.userCreated);
            e->setSort_rank(l.sortRank);
            e->setInstalled(l.installed);
        }));
    }

    void addRoots()
    {
        ASSERT_TRUE(store().saveWithBlockAndWait([](data::Context& c) {
            // Inserts without looking for existing nodes, so a second call in one test would
            // duplicate the roots.
            for (const char* name : {"Kits", "Instruments", "My Samples", "Unsaved Recordings"}) {
                auto* n = c.insertNewObject<CDUserPathNode>();
                n->setName(name);
                n->setIs_folder(true);
            }
        }));
    }

    // Adds a row of the asset type to the library (by product id) and saves; returns its URI.
    template <typename Asset> std::string addAsset(const char* productId, const std::string& relPath)
    {
        // Filled inside the save block and returned as text, so callers need not hold an object of
        // the saving context.
        std::string uri;
        EXPECT_TRUE(store().saveWithBlockAndWait([&](data::Context& c) {
            auto* a = c.insertNewObject<Asset>();
            a->setRel_path(relPath);
            a->setName("n");
            a->setCdexpansion(CDExpansion::expansionByProductId(productId, c));
            uri = a->uriRepresentation();
        }));
        return uri;
    }

    // Looks in the main context and gives null for an unknown product id.
    CDExpansion* library(const char* productId)
    {
        return CDExpansion::expansionByProductId(productId, *main);
    }

    std::shared_ptr<data::Context> main;
};

} // namespace coredatatest
