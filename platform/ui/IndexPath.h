#pragma once
// A (section, row) position in a table or collection: ordered by section, then row, and hashable.
#include <compare>
#include <cstddef>
#include <functional>

namespace ui {

struct IndexPath
{
    int section = 0;
    int row = 0;

    auto operator<=>(const IndexPath&) const = default;
    bool operator==(const IndexPath&) const = default;
};

} // namespace ui

template <> struct std::hash<ui::IndexPath>
{
    std::size_t operator()(const ui::IndexPath& p) const noexcept
    {
        return std::hash<long long>()((static_cast<long long>(p.section) << 32) ^
                                      static_cast<unsigned>(p.row));
    }
};
