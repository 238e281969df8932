#pragma once
// The shape that kits, instruments and samples share: one file of a library, found through the library's
// root folder and the file's relative path, hung into a genre (factory and pack content) or a folder node
// (user content).

#include "platform/data/Context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CDExpansion;
class CDGenre;
class CDUserPathNode;

class CDAsset : public data::Object
{
public:
    std::string name() const;
    void setName(std::string_view value);
    std::string rel_path() const;
    void setRel_path(std::string_view value);
    bool is_favorite() const;
    void setIs_favorite(bool value);
    std::int64_t load_count() const;
    void setLoad_count(std::int64_t value);
    // Seconds since 1970, nothing when never loaded.
    std::optional<double> load_date() const;
    void setLoad_date(std::optional<double> secondsSince1970);

    CDExpansion* cdexpansion() const;
    void setCdexpansion(CDExpansion* expansion);
    CDGenre* cdgenre() const;
    void setCdgenre(CDGenre* genre);
    // The file node of a user library row (the node holds the link).
    CDUserPathNode* cduserpathnode() const;
    void setCduserpathnode(CDUserPathNode* node);

    // The library's root folder joined with rel_path; empty without a library or root.
    std::string absolutePath() const;

    // Table and link column of this entity ("cdkit", ...), fixed identifiers of the model.
    const char* table() const { return m_table; }

protected:
    struct Columns;
    CDAsset(data::Context& context, const data::ObjectId& id, const char* table);

private:
    const Columns& columns() const;
    const char* m_table;
};
