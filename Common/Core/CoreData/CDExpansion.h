#pragma once
// One library of the content database: a factory library, the user library, the first generation's user
// library, or an installed sound pack. Its assets' relative paths are relative to the root folder of its
// source type.

#include "platform/data/Context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDKit;
class CDInstrument;
class CDSample;
class CDUserPathNode;

// Which root folder a library's paths are relative to.
enum DVExpansionSourceType : std::uint32_t {
    DVExpansionSourceFactory = 0,  // the application bundle
    DVExpansionSourceUser = 1,     // the user content root
    DVExpansionSourceAppGroup = 2, // the first generation's folder in the shared container
};

class CDExpansion : public data::Object
{
public:
    static constexpr std::string_view kEntityName = "CDExpansion";
    CDExpansion(data::Context& context, const data::ObjectId& id) : data::Object(context, id) {}

    std::string name() const;
    void setName(std::string_view value);
    std::string product_id() const;
    void setProduct_id(std::string_view value);
    std::string rel_path() const;
    void setRel_path(std::string_view value);
    std::uint32_t source_type() const;
    void setSource_type(std::uint32_t value);
    bool installed() const;
    void setInstalled(bool value);
    bool is_system() const;
    void setIs_system(bool value);
    bool user_created() const;
    void setUser_created(bool value);
    std::int32_t sort_rank() const;
    void setSort_rank(std::int32_t value);
    // Seconds since 1970, nothing when never registered.
    std::optional<double> install_date() const;
    void setInstall_date(std::optional<double> secondsSince1970);

    std::vector<CDKit*> cdkit() const;
    std::vector<CDInstrument*> cdinstrument() const;
    std::vector<CDSample*> cdsample() const;
    // The folder nodes tagged with this library.
    std::vector<CDUserPathNode*> cduserpathnode() const;

    int expansionSourceType() const { return static_cast<int>(source_type()); }
    void setExpansionSourceType(int sourceType) { setSource_type(static_cast<std::uint32_t>(sourceType)); }
    // The root folder of this library's source type (not joined with rel_path); nothing when that root
    // is absent (no shared container) or the type is unknown.
    std::optional<std::string> absoluteRootPath() const;
    // Root folder by source type; any other value fails "unsupported expansion source type".
    static std::optional<std::string> absoluteRootPathForSource(int sourceType);
    // The first library whose product_id equals the id, or nullptr.
    static CDExpansion* expansionByProductId(std::string_view productId, data::Context& context);
    // Library list order: sort_rank descending, then name ascending.
    static std::vector<data::SortDescriptor> defaultSortDescriptors();
};
