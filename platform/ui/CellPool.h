#pragma once
// The cells a scrolling list keeps for later rows or items, by reuse identifier, and the factories that
// make new ones: the table and the collection view share it. Main thread only.
#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

template <class Cell> class CellPool
{
public:
    using Factory = std::function<Ref<Cell>(const std::string& identifier)>;

    void registerFactory(const std::string& identifier, Factory factory)
    {
        m_factories[identifier] = std::move(factory);
    }

    // A kept cell of the identifier, prepared for reuse; nullptr when none waits.
    Ref<Cell> reuse(const std::string& identifier)
    {
        auto it = m_cells.find(identifier);
        if (it == m_cells.end() || it->second.empty()) return nullptr;
        Ref<Cell> cell = std::move(it->second.back());
        it->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }

    // A new cell from the identifier's factory; a plain cell where none is registered.
    Ref<Cell> create(const std::string& identifier) const
    {
        auto f = m_factories.find(identifier);
        return f != m_factories.end() ? f->second(identifier) : make<Cell>(identifier);
    }

    // Takes a cell off screen and keeps it.
    void keep(Ref<Cell> cell)
    {
        cell->removeFromSuperview();
        auto& cells = m_cells[cell->reuseIdentifier()];
        cells.push_back(std::move(cell));
    }

    std::size_t size() const
    {
        std::size_t n = 0;
        for (const auto& [identifier, cells] : m_cells) n += cells.size();
        return n;
    }

private:
    std::unordered_map<std::string, std::vector<Ref<Cell>>> m_cells;
    std::unordered_map<std::string, Factory> m_factories;
};

} // namespace ui
