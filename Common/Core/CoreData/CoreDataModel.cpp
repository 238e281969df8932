#include "Common/Core/CoreData/CoreDataModel.h"

#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDProject.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"

#include <memory>
#include <string>

namespace {

// Version 1. Links are nullified when their target goes (the operations that delete rows delete their
// dependants themselves), except a folder's children, which go with it, and tag rows, which go with either
// end. Row ids are AUTOINCREMENT so an id, and with it an object URI, is never given to a second row.
// The kit, instrument and sample tables are one shape: an asset of a library, found by its path in it.
constexpr const char* kSchemaV1Libraries = R"sql(
CREATE TABLE cdexpansion (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT,
    product_id TEXT,
    rel_path TEXT,
    source_type INTEGER,
    installed INTEGER NOT NULL DEFAULT 0,
    is_system INTEGER NOT NULL DEFAULT 0,
    user_created INTEGER NOT NULL DEFAULT 0,
    sort_rank INTEGER NOT NULL DEFAULT 0,
    install_date REAL
);
CREATE INDEX cdexpansion_product_id ON cdexpansion (product_id);
CREATE INDEX cdexpansion_source_rel_path ON cdexpansion (source_type, rel_path);

CREATE TABLE cdgenre (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT,
    supergenre INTEGER REFERENCES cdgenre (id) ON DELETE SET NULL
);
CREATE INDEX cdgenre_supergenre_name ON cdgenre (supergenre, name COLLATE NOCASE);

)sql";

// An asset table, written once for the kit, instrument and sample tables: `@` stands for the table's name.
constexpr const char* kSchemaV1AssetTable = R"sql(CREATE TABLE @ (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT,
    rel_path TEXT,
    is_favorite INTEGER NOT NULL DEFAULT 0,
    load_count INTEGER NOT NULL DEFAULT 0,
    load_date REAL,
    cdexpansion INTEGER REFERENCES cdexpansion (id) ON DELETE SET NULL,
    cdgenre INTEGER REFERENCES cdgenre (id) ON DELETE SET NULL
);
CREATE UNIQUE INDEX @_rel_path_cdexpansion ON @ (rel_path, cdexpansion);
CREATE INDEX @_cdexpansion ON @ (cdexpansion);
CREATE INDEX @_cdgenre ON @ (cdgenre);

)sql";

std::string assetTable(const std::string& table)
{
    std::string sql;
    for (const char* c = kSchemaV1AssetTable; *c != '\0'; ++c) {
        if (*c == '@')
            sql += table;
        else
            sql += *c;
    }
    return sql;
}

constexpr const char* kSchemaV1Nodes = R"sql(CREATE TABLE cdproject (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT,
    rel_path TEXT,
    cdexpansion INTEGER REFERENCES cdexpansion (id) ON DELETE SET NULL
);
CREATE UNIQUE INDEX cdproject_rel_path_cdexpansion ON cdproject (rel_path, cdexpansion);
CREATE INDEX cdproject_cdexpansion ON cdproject (cdexpansion);

CREATE TABLE cduserpathnode (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT,
    is_folder INTEGER NOT NULL DEFAULT 0,
    parent INTEGER REFERENCES cduserpathnode (id) ON DELETE CASCADE,
    cdkit INTEGER REFERENCES cdkit (id) ON DELETE SET NULL,
    cdinstrument INTEGER REFERENCES cdinstrument (id) ON DELETE SET NULL,
    cdsample INTEGER REFERENCES cdsample (id) ON DELETE SET NULL
);
CREATE INDEX cduserpathnode_parent_name ON cduserpathnode (parent, name);
CREATE INDEX cduserpathnode_name ON cduserpathnode (name);
CREATE INDEX cduserpathnode_cdkit ON cduserpathnode (cdkit);
CREATE INDEX cduserpathnode_cdinstrument ON cduserpathnode (cdinstrument);
CREATE INDEX cduserpathnode_cdsample ON cduserpathnode (cdsample);

CREATE TABLE cduserpathnode_cdexpansionfilter (
    node INTEGER NOT NULL REFERENCES cduserpathnode (id) ON DELETE CASCADE,
    expansion INTEGER NOT NULL REFERENCES cdexpansion (id) ON DELETE CASCADE,
    PRIMARY KEY (node, expansion)
) WITHOUT ROWID;
CREATE INDEX cduserpathnode_cdexpansionfilter_expansion ON cduserpathnode_cdexpansionfilter (expansion);
)sql";

std::string schemaV1()
{
    return kSchemaV1Libraries + assetTable("cdkit") + assetTable("cdinstrument") + assetTable("cdsample") +
           kSchemaV1Nodes;
}

// Version 2. The browsers' favourite lists and their "is there any favourite" question read only the few
// marked rows.
constexpr const char* kSchemaV2 = R"sql(
CREATE INDEX cdkit_favorite ON cdkit (cdexpansion) WHERE is_favorite = 1;
CREATE INDEX cdinstrument_favorite ON cdinstrument (cdexpansion) WHERE is_favorite = 1;
CREATE INDEX cdsample_favorite ON cdsample (cdexpansion) WHERE is_favorite = 1;
)sql";

template <typename T> data::EntityDescription entity(const char* table)
{
    return data::EntityDescription{std::string(T::kEntityName), table,
                                   [](data::Context& context, const data::ObjectId& id) {
                                       return std::unique_ptr<data::Object>(new T(context, id));
                                   }};
}

} // namespace

namespace CoreDataModel {

data::Model model()
{
    data::Model m;
    m.migrations = {schemaV1(), kSchemaV2};
    m.entities = {
        entity<CDExpansion>("cdexpansion"),
        entity<CDKit>("cdkit"),
        entity<CDInstrument>("cdinstrument"),
        entity<CDSample>("cdsample"),
        entity<CDGenre>("cdgenre"),
        entity<CDProject>("cdproject"),
        entity<CDUserPathNode>("cduserpathnode"),
    };
    return m;
}

} // namespace CoreDataModel
