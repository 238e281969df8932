#pragma once
// Layouts built in code under the names the screens ask for. A builder is a function that creates the owner's
// views into its root view, assigns outlets, wires actions and sets attributes; variants ("", "5", "6",
// "6Plus", "Pro") are metric tables fed to one builder and registered under the name plus the suffix:
//
//   ui::layouts().add<KeysPage, KeysMetrics>("DVKeysViewController",
//       {{"", kKeys320}, {"6", kKeys375}, {"Pro", kKeysPro}}, &buildKeysPage, {"playButton"});
//   // in the builder: ctx.outlet("playButton", owner.playButton, ui::make<ui::Button>(frame));
//
// Each build records an outlet manifest (what was assigned, and whether it was set), so one test can build
// every registered layout and check the outlets each lists. A name the registry lacks is a LayoutError
// naming it. Main thread only.
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace ui {

class LayoutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The metrics of the profile's variant in a screen's table ("" first: the tablet's and the fallback), for
// a layout registered under one name whose numbers differ per device:
//   const auto m = ui::variantMetrics<Metrics>(ctx.profile(), {{"", kTablet}, {"5", kPhone}, {"6", kPhone}});
template <class M>
M variantMetrics(const DeviceProfile& profile, const std::vector<std::pair<std::string, M>>& table)
{
    std::vector<std::string> allowed;
    for (const auto& entry : table) allowed.push_back(entry.first);
    const std::string suffix = variantSuffix(profile, allowed);
    for (const auto& entry : table)
        if (entry.first == suffix) return entry.second;
    throw LayoutError("no metrics for the variant \"" + suffix + "\"");
}

// The usual table of a screen whose numbers differ only between the tablets (the large one too) and the
// phones: the tablet's entry under "", the phones' under each phone suffix.
template <class M> std::vector<std::pair<std::string, M>> tabletAndPhones(const M& tablet, const M& phone)
{
    return {{"", tablet}, {"5", phone}, {"6", phone}, {"6Plus", phone}};
}

class LayoutContext
{
public:
    LayoutContext(std::string name, View& root, const DeviceProfile& profile)
        : m_name(std::move(name)), m_root(root), m_profile(profile)
    {}

    const std::string& name() const { return m_name; }
    View& root() { return m_root; }
    const DeviceProfile& profile() const { return m_profile; }

    // Assigns a retained outlet, records it, and returns the view for further setup.
    template <class T> T& outlet(const std::string& outletName, Ref<T>& slot, Ref<T> value)
    {
        slot = std::move(value);
        record(outletName, slot != nullptr);
        return *slot;
    }
    // A non-retained outlet (the view is owned by the tree).
    template <class T> void weakOutlet(const std::string& outletName, T*& slot, T* value)
    {
        slot = value;
        record(outletName, slot != nullptr);
    }
    // An outlet collection, in index order.
    template <class T>
    void outletCollection(const std::string& outletName, std::vector<Ref<T>>& slot,
                          std::vector<Ref<T>> values)
    {
        slot = std::move(values);
        bool all = !slot.empty();
        for (auto& v : slot) all = all && v != nullptr;
        record(outletName, all);
    }

    // Outlets assigned by the build: name -> set.
    const std::map<std::string, bool>& manifest() const { return m_manifest; }

private:
    void record(const std::string& outletName, bool set) { m_manifest[outletName] = set; }

    std::string m_name;
    View& m_root;
    const DeviceProfile& m_profile;
    std::map<std::string, bool> m_manifest;
};

// The outcome of building a layout for the contract test.
struct LayoutReport
{
    std::string name;
    std::vector<std::string> requiredOutlets;
    std::map<std::string, bool> manifest;
    // Image names the build asked for that the resources lack.
    std::vector<std::string> missingImages;
    // Views not shown whole: the top-level view larger than the screen, a visible subview outside the top
    // view's bounds (a scroll view's content is not followed), and what findCutControls finds (controls a
    // clipping panel cuts, texts cut with an ellipsis). Described as "<class or label> <frame>[: why]".
    std::vector<std::string> outside;
    // Required outlets that were not assigned a view.
    std::vector<std::string> missing() const;
    // True when every outlet is set, no image is missing and everything lies inside the screen.
    bool ok() const { return missing().empty() && missingImages.empty() && outside.empty(); }
};

class LayoutRegistry
{
public:
    using ControllerBuild = std::function<void(LayoutContext&, ViewController&)>;
    using Factory = std::function<Ref<ViewController>(const std::string& name)>;

    // A controller layout without variants. `factory` makes a controller for instantiate() and the layout
    // check when the class cannot be made from the name alone (its model objects, sample texts).
    template <class C>
    void add(const std::string& name, void (*build)(LayoutContext&, C&),
             std::vector<std::string> outlets = {}, Factory factory = {})
    {
        addEntry(typeid(C), name, outlets, factory ? std::move(factory) : makeFactory<C>(),
                 [build](LayoutContext& ctx, ViewController& vc) { build(ctx, cast<C>(vc, ctx.name())); });
    }
    // A controller layout per variant: the builder gets the variant's metrics.
    template <class C, class M>
    void add(const std::string& name, std::vector<std::pair<std::string, M>> variants,
             void (*build)(LayoutContext&, C&, const M&), std::vector<std::string> outlets = {})
    {
        // A plain pair, not a structured binding: clang 14 cannot capture a binding in a lambda.
        for (const auto& variant : variants) {
            const M& metrics = variant.second;
            addEntry(typeid(C), name + variant.first, outlets, makeFactory<C>(),
                     [build, metrics](LayoutContext& ctx, ViewController& vc) {
                         build(ctx, cast<C>(vc, ctx.name()), metrics);
                     });
        }
    }
    // A controller layout under `name` plus each of `suffixes`, whose numbers follow the device it is built
    // on whichever of its names was asked for (views that line up with ones the device sizes): every build
    // gets the profile's entry of `metrics`, which may hold entries that have no name of their own.
    // `factory` as for add().
    template <class C, class M>
    void addFollowingDevice(const std::string& name, const std::vector<std::string>& suffixes,
                            std::vector<std::pair<std::string, M>> metrics,
                            void (*build)(LayoutContext&, C&, const M&),
                            std::vector<std::string> outlets = {}, Factory factory = {})
    {
        for (const std::string& suffix : suffixes)
            addEntry(typeid(C), name + suffix, outlets, factory ? factory : makeFactory<C>(),
                     [build, metrics](LayoutContext& ctx, ViewController& vc) {
                         build(ctx, cast<C>(vc, ctx.name()), variantMetrics<M>(ctx.profile(), metrics));
                     });
    }
    // A cell or other view loaded by name: the builder makes the view (the first top-level object).
    template <class V>
    void addCell(const std::string& name, Ref<V> (*build)(LayoutContext&),
                 std::vector<std::string> outlets = {})
    {
        CellEntry e{outlets, [build](LayoutContext& ctx) -> Ref<View> { return build(ctx); }};
        m_cells[name] = std::move(e);
    }

    bool has(const std::string& name) const
    {
        return m_controllers.count(name) != 0 || m_cells.count(name) != 0;
    }
    // Every registered controller and cell name, sorted.
    std::vector<std::string> names() const;

    // Builds `name` into the controller's root view ("" = the default of the controller's class, or nothing
    // when the class has none). Throws LayoutError for an unknown name or a controller of the wrong class.
    LayoutContext buildController(const std::string& name, ViewController& controller);
    // A new controller of the registered class, built from `name`.
    Ref<ViewController> instantiate(const std::string& name);
    // A new view from a cell layout; throws LayoutError for an unknown name.
    Ref<View> loadCell(const std::string& name);
    // Builds `name` (controller or cell) under the current device profile and reports its outlets, the
    // images it could not find and the views outside the screen.
    LayoutReport check(const std::string& name);

private:
    struct ControllerEntry
    {
        std::type_index type;
        std::vector<std::string> outlets;
        Factory factory;
        ControllerBuild build;
    };
    struct CellEntry
    {
        std::vector<std::string> outlets;
        std::function<Ref<View>(LayoutContext&)> build;
    };

    template <class C> static C& cast(ViewController& vc, const std::string& name)
    {
        auto* c = dynamic_cast<C*>(&vc);
        if (!c) throw LayoutError("layout \"" + name + "\" is built for another controller class");
        return *c;
    }
    template <class C> static Factory makeFactory()
    {
        if constexpr (std::is_constructible_v<C, std::string>)
            return [](const std::string& name) -> Ref<ViewController> { return std::make_shared<C>(name); };
        else if constexpr (std::is_default_constructible_v<C>)
            return [](const std::string&) -> Ref<ViewController> { return std::make_shared<C>(); };
        else
            return [](const std::string& name) -> Ref<ViewController> {
                throw LayoutError("layout \"" + name +
                                  "\" was registered without a factory for its controller");
            };
    }
    LayoutReport checkBuild(const std::string& name);
    void addEntry(std::type_index type, const std::string& name, std::vector<std::string> outlets,
                  Factory factory, ControllerBuild build);

    std::map<std::string, ControllerEntry> m_controllers;
    std::map<std::string, CellEntry> m_cells;
    std::map<std::type_index, std::string> m_defaults;
};

// The program's registry.
LayoutRegistry& layouts();

} // namespace ui
